#pragma once
// The splash window shown at start-up when the settings ask for it, and the .cue picture format
// (a BMP whose 54-byte header is stored at the end) that the splash and the main window's logo use.
#include <QWidget>
#include <filesystem>

class QLabel;
class QTimer;

// Writes `bitmap` from `cue` (both relative to `folder`): the last 54 bytes first, then the rest.
// Failures are shown as messages ("Can't Open File", "Can't Write File") and leave no bitmap.
// Returns true when the bitmap was written.
bool RestoreCueBitmap(const std::filesystem::path& folder, const std::string& cue, const std::string& bitmap);

class TLogo : public QWidget {
    Q_OBJECT
public:
    // `folder` is the current folder, where the .cue picture and History_1.ini are looked up.
    explicit TLogo(const std::filesystem::path& folder, QWidget* parent = nullptr);

    QWidget* Logo_pan = nullptr;
    QLabel* Logo_phto = nullptr;
    QTimer* Logo_Timer = nullptr;

    void Logo_TimerTimer();
    // The display time in milliseconds; 0 means the splash stays until the program ends.
    int TimerInterval() const;

private:
    void FormCreate(const std::filesystem::path& folder);
};
