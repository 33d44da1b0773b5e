/*
 * Drives the progress dialog: 64-bit counts are scaled into the bar's int range, each change
 * repaints the bar at once, and KeepAlive pumps paint events at most once per interval.
 * ProgressWindowAside hides the global window for a scope and shows it again only if the global
 * still names that window.
 */
#include "ui/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <climits>

TProgressWindow* ProgressWindow = nullptr;

TProgressWindow::TProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("ProgressWindow");
    setFixedSize(kClientWidth, kCaptionHeight + kClientHeight);
    Caption = new QLabel(this);
    Caption->setObjectName("Caption");
    Caption->setGeometry(0, 0, kClientWidth, kCaptionHeight);
    Caption->setAlignment(Qt::AlignCenter);
    Caption->setTextFormat(Qt::PlainText);
    QFont bold = Caption->font();
    bold.setBold(true);
    Caption->setFont(bold);
    Caption->setAutoFillBackground(true);
    Caption->setBackgroundRole(QPalette::Button);
    Caption->setForegroundRole(QPalette::ButtonText);
    Client = new QWidget(this);
    Client->setObjectName("Client");
    Client->setGeometry(0, kCaptionHeight, kClientWidth, kClientHeight);
    setWindowTitle("Progress");
    Progress = new QProgressBar(Client);
    Progress->setObjectName("Progress");
    Progress->setGeometry(8, 8, 225, 17);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    CenterOnDesktop();
}

void TProgressWindow::CenterOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desk = screen->geometry();
    move(desk.left() + (desk.width() - width()) / 2, desk.top() + (desk.height() - height()) / 2);
}

// Divides by scale_ and clamps to INT_MAX; scale_ is never 0, since it starts at 1 and SetMax sets
// it to at least 1.
int TProgressWindow::Scaled(uint64_t count) const { return static_cast<int>(std::min<uint64_t>(count / scale_, INT_MAX)); }

void TProgressWindow::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TProgressWindow::SetMax(uint64_t max) {
    // For max = 5,000,000,000 and INT_MAX = 2,147,483,647, scale_ = 2 + 1 = 3, so the bar's
    // maximum becomes 1,666,666,666; for any max up to INT_MAX, scale_ is 1.
    scale_ = max / INT_MAX + 1;
    Progress->setMaximum(Scaled(max));
}

void TProgressWindow::SetPosition(uint64_t position) {
    // A position past the maximum is clamped to it, so an overshooting report leaves the bar full.
    Progress->setValue(std::min(Scaled(position), Progress->maximum()));
    Progress->repaint();
    KeepAlive();
}

void TProgressWindow::Step() {
    StepProgressWindow(this);
    KeepAlive();
}
void TProgressWindow::Finish() { FinishProgressWindow(this); }
void TProgressWindow::Show() {
    show();
    repaint();
}
void TProgressWindow::Close() { hide(); }

void TProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// The caption bar shows the title however it is set (users also set it directly).
void TProgressWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange && Caption != nullptr) Caption->setText(windowTitle());
    QDialog::changeEvent(event);
}

void TProgressWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    // The rect is shrunk by one so the border lands on the last pixel row and column.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TProgressWindow::KeepAlive() {
    // An invalid timer (the first call) always pumps, and an interval of 0 pumps at every call.
    // User input is excluded, so no click or key is handled while work runs.
    if (sincePaint_.isValid() && sincePaint_.elapsed() < paintIntervalMs_) return;
    sincePaint_.restart();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ProgressWindowAside::ProgressWindowAside() {
    // Does nothing when no window exists or it is hidden, so the destructor shows only what this
    // scope hid.
    if (ProgressWindow == nullptr || !ProgressWindow->isVisible()) return;
    hidden_ = ProgressWindow;
    hidden_->hide();
}

ProgressWindowAside::~ProgressWindowAside() {
    if (hidden_ != nullptr && hidden_ == ProgressWindow) hidden_->Show();
}

void SetProgressWindowPosition(TProgressWindow* window, int position) {
    window->Progress->setValue(position);
    window->Progress->repaint();
}

void StepProgressWindow(TProgressWindow* window) {
    QProgressBar* bar = window->Progress;
    // With range 0–100 the bar stops at 99; with a maximum of 0, max(0, min(1, -1)) keeps it at 0.
    bar->setValue(std::max(bar->minimum(), std::min(bar->value() + 1, bar->maximum() - 1)));
    bar->repaint();
}

void FinishProgressWindow(TProgressWindow* window) {
    window->Progress->setValue(window->Progress->maximum());
    window->Progress->repaint();
    // The pause blocks the calling thread so the full bar stays visible.
    QThread::msleep(TProgressWindow::kFinishPauseMs);
}
