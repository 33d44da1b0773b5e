#include "ui/progress_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QGuiApplication>
#include <QProgressBar>
#include <QKeyEvent>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

TEST(ProgressWindow, LaysOutOneBarCentredOnTheDesktop) {
    TProgressWindow window;
    EXPECT_EQ(window.windowTitle(), "Progress");
    EXPECT_EQ(window.Client->size(), QSize(240, 32));
    EXPECT_EQ(window.Client->geometry().bottom(), window.height() - 1) << "the client area under the caption bar";
    EXPECT_EQ(window.Progress->parentWidget(), window.Client);
    EXPECT_EQ(window.Progress->geometry(), QRect(8, 8, 225, 17));
    EXPECT_EQ(window.Progress->minimum(), 0);
    EXPECT_EQ(window.Progress->maximum(), 100);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.pos(), QPoint(desk.left() + (desk.width() - window.width()) / 2,
                                   desk.top() + (desk.height() - window.height()) / 2));
}

// No button to close, minimise or maximise it: the window manager draws no frame at all (some draw all
// three on every title bar they make, whatever a window's flags ask), and the window's own caption bar
// shows the caption its user gives it, whole.
TEST(ProgressWindow, ItsOwnCaptionBarShowsTheCaptionAndNoButtons) {
    TProgressWindow window;
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                  Qt::WindowSystemMenuHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(window.windowFlags() & button);
    EXPECT_TRUE(window.findChildren<QAbstractButton*>().isEmpty());
    ::Progress& progress = window;
    for (const char* caption : {"Get Sum", "Save Data...", "Block Process", "Fill Data..."}) {
        SCOPED_TRACE(caption);
        progress.SetCaption(caption);
        progress.Show();
        QApplication::processEvents();
        EXPECT_EQ(window.Caption->text(), caption);
        EXPECT_TRUE(window.Caption->isVisible());
        EXPECT_GE(window.Caption->width(), QFontMetrics(window.Caption->font()).horizontalAdvance(caption));
        // The caption bar is drawn in its own colour, above the client area.
        const QImage drawn = window.grab().toImage();
        EXPECT_NE(drawn.pixel(window.width() / 2, 2), drawn.pixel(window.width() / 2, window.Client->y() + 2));
        progress.Close();
    }
    window.setWindowTitle("<b>Copy Data</b>");  // set directly, as some users do
    EXPECT_EQ(window.Caption->text(), "<b>Copy Data</b>");
    EXPECT_EQ(window.Caption->textFormat(), Qt::PlainText);
}

TEST(ProgressWindow, SteppingStopsOneShortOfFullAndFinishFillsIt) {
    TProgressWindow window;
    SetProgressWindowPosition(&window, 98);
    StepProgressWindow(&window);
    StepProgressWindow(&window);
    EXPECT_EQ(window.Progress->value(), 99);
    FinishProgressWindow(&window);
    EXPECT_EQ(window.Progress->value(), 100);
}

TEST(ProgressWindow, CountStyleUseThroughTheProgressInterface) {
    TProgressWindow window;
    ::Progress& progress = window;
    struct Case {
        uint64_t max, position;
        int barMax, barValue;
    };
    const Case cases[] = {
        {10, 3, 10, 3},
        {10, 12, 10, 10},                                  // never past the end
        {0x300000000ull, 0x180000000ull, 0, 0},  // past the bar's int range
    };
    for (const auto& c : cases) {
        progress.SetMax(c.max);
        progress.SetPosition(c.position);
        if (c.max <= 0x7FFFFFFF) {
            EXPECT_EQ(window.Progress->maximum(), c.barMax);
            EXPECT_EQ(window.Progress->value(), c.barValue);
        } else {
            // Counts past the bar's range keep their proportion.
            EXPECT_NEAR(double(window.Progress->value()) / window.Progress->maximum(), 0.5, 1e-6);
        }
    }
    progress.SetCaption("Copy Data");
    progress.Show();
    EXPECT_EQ(window.windowTitle(), "Copy Data");
    EXPECT_TRUE(window.isVisible());
    progress.Close();
    EXPECT_FALSE(window.isVisible());
}

// While the work runs, nothing but the work closes the window: not Escape, not the close that the
// window manager sends for Alt+F4 or a close box, not a close request from elsewhere.
TEST(ProgressWindow, OnlyTheWorkThatShowedItClosesIt) {
    TProgressWindow window;
    ::Progress& progress = window;
    const struct {
        const char* name;
        std::function<void()> attempt;
    } attempts[] = {
        {"Escape", [&window] {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&window, &press);
         }},
        {"Alt+F4 or the close box", [&window] { window.close(); }},
        {"a close event", [&window] {
             QCloseEvent event;
             QApplication::sendEvent(&window, &event);
         }},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.name);
        progress.Show();
        QApplication::processEvents();
        a.attempt();
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isHidden());
        progress.Close();
        EXPECT_FALSE(window.isVisible()) << "the work closes it";
    }
}

// Draws the window for tools/screenshots_copy.sh; not part of the test run.
TEST(ProgressWindow, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    TProgressWindow window;
    ::Progress& progress = window;
    progress.SetMax(8);
    progress.SetCaption("Copy Data");
    progress.Show();
    progress.SetPosition(5);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QString(out) + "/progress_window.png"));
}

}  // namespace
