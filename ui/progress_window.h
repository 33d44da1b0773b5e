#pragma once
// The small always-on-top window with one bar that the buffer tools show while they work; it repaints
// at once on every change, and while it is told of progress it keeps every window of the program
// painted (paint events only: no clicks or keys reach the program meanwhile). It draws its own border
// and caption bar, so no window manager adds a close, minimise or maximise button (some add them to
// every title bar they draw, whatever the window asks), and only the work that showed it closes it:
// Escape, Alt+F4 and any other close request leave it up.
#include <QDialog>
#include <QElapsedTimer>

#include "buffer/progress.h"

class QLabel;
class QProgressBar;

class TProgressWindow : public QDialog, public ::Progress {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 240;
    static constexpr int kClientHeight = 32;
    static constexpr int kCaptionHeight = 20;
    static constexpr int kFinishPauseMs = 100;
    static constexpr int kPaintIntervalMs = 25;  // well inside the 100 ms a window may go unpainted

    explicit TProgressWindow(QWidget* parent = nullptr);

    QLabel* Caption = nullptr;  // the window's title, in its own caption bar
    QWidget* Client = nullptr;  // the client area below it, kClientWidth x kClientHeight
    QProgressBar* Progress = nullptr;

    // The buffer side's progress interface; counts past the bar's int range are scaled down.
    void SetCaption(const std::string& caption) override;
    void SetMax(uint64_t max) override;
    void SetPosition(uint64_t position) override;
    void Step() override;
    void Finish() override;
    void Show() override;
    void Close() override;
    void KeepAlive() override;

    void reject() override {}  // Escape

    // How often the other windows are repainted during long work; tests use 0 (at every report).
    void SetPaintInterval(int ms) { paintIntervalMs_ = ms; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CenterOnDesktop();
    int Scaled(uint64_t count) const;
    uint64_t scale_ = 1;
    int paintIntervalMs_ = kPaintIntervalMs;
    QElapsedTimer sincePaint_;
};

// The process-wide window, made at start-up.
extern TProgressWindow* ProgressWindow;

// Keeps the process-wide window out of the way of a message box for a scope: hidden while the box is
// up (it stays on top of every window and would cover it), shown again after when it was up before.
class ProgressWindowAside {
public:
    ProgressWindowAside();
    ~ProgressWindowAside();
    ProgressWindowAside(const ProgressWindowAside&) = delete;
    ProgressWindowAside& operator=(const ProgressWindowAside&) = delete;

private:
    TProgressWindow* hidden_ = nullptr;
};

void SetProgressWindowPosition(TProgressWindow* window, int position);
// One on, never past Max - 1: only FinishProgressWindow fills the bar.
void StepProgressWindow(TProgressWindow* window);
// Full bar, then a short pause so it can be seen.
void FinishProgressWindow(TProgressWindow* window);
