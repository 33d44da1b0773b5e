#pragma once
// One look for the whole program, set once at start-up: the graphite colours of the main window's skin
// for every window, dialog, message box and file browser. Tests and screenshot programs call it too, so
// they see what the operator sees.
#include <QColor>
#include <QString>

class QFileDialog;
class QLineEdit;

void ApplyApplicationLook();

// Colours the text of an edit so that it shows over the skin's style sheet, which would otherwise win
// over any palette colour set from code (the range corrections' red and blue, the sum's red). An invalid
// colour gives the edit back its ordinary ink.
void SetTextColour(QLineEdit* edit, const QColor& colour);

// A text for a place that takes rich text when a text merely looks like it (hints): shown as it stands,
// so a name read from a file, such as "<b>x</b>" or "<img src=...>", is never drawn as markup.
QString PlainHint(const QString& text);

// A file browser whose details list shows its Size, Type and Date columns whole, each sized to what it
// shows as the folder's files arrive, the names taking the room that is left; the browser opens wide
// enough for both, as far as the screen of the window that opens it allows, and wholly on that screen.
void ShowWholeFileColumns(QFileDialog& chooser);
