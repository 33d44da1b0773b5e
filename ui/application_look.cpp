#include "ui/application_look.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QTextDocument>

namespace {

// The skin's colours (see the main window's and the selection dialog's style sheets).
const QColor kWindow(0x22, 0x28, 0x30);
const QColor kInk(0xC9, 0xD3, 0xDD);
const QColor kBrightInk(0xE8, 0xEE, 0xF4);
const QColor kField(0x10, 0x15, 0x1B);
const QColor kReadOnlyField(0x18, 0x1E, 0x25);
const QColor kButton(0x30, 0x38, 0x43);
const QColor kBorder(0x46, 0x51, 0x5E);
const QColor kAccent(0x3D, 0x9B, 0xFF);
const QColor kDimInk(0x5B, 0x63, 0x6D);

QPalette SkinPalette() {
    QPalette p;
    p.setColor(QPalette::Window, kWindow);
    p.setColor(QPalette::WindowText, kInk);
    p.setColor(QPalette::Base, kField);
    p.setColor(QPalette::AlternateBase, kReadOnlyField);
    p.setColor(QPalette::Text, kBrightInk);
    p.setColor(QPalette::PlaceholderText, kDimInk);
    p.setColor(QPalette::Button, kButton);
    p.setColor(QPalette::ButtonText, kBrightInk);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kAccent);
    p.setColor(QPalette::ToolTipBase, kReadOnlyField);
    p.setColor(QPalette::ToolTipText, kBrightInk);
    p.setColor(QPalette::Light, kBorder);
    p.setColor(QPalette::Midlight, kButton.lighter(115));
    p.setColor(QPalette::Mid, kReadOnlyField);
    p.setColor(QPalette::Dark, kField);
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kDimInk);
    p.setColor(QPalette::Disabled, QPalette::Base, kReadOnlyField);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kBorder);
    return p;
}

}  // namespace

void ApplyApplicationLook() {
    // Fusion draws every control from the palette alone, the same on every desktop.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(SkinPalette());
    // The desktop's own file browser would bring its own colours.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void SetTextColour(QLineEdit* edit, const QColor& colour) {
    if (!colour.isValid()) {  // back to the look's own ink
        edit->setStyleSheet(QString());
        edit->setPalette(QPalette());
        return;
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
    edit->setStyleSheet(QString("color: %1;").arg(colour.name()));
}

QString PlainHint(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}
