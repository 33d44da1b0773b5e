// The progress window made at start-up shows each load's work, and the program's windows keep being
// painted while a load runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QMessageBox>
#include <QPainter>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <gtest/gtest.h>

#include "tests/ui/operator_fixture.h"
#include "ui/progress_window.h"
#include "ui/qt_services.h"

namespace fs = std::filesystem;

namespace {

// The captions the progress window is shown under, in order.
class ShowingsRecorder : public QObject {
public:
    explicit ShowingsRecorder(QWidget& window) : window_(window) { window.installEventFilter(this); }
    std::vector<std::string> captions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) captions.push_back(window_.windowTitle().toStdString());
        return false;
    }

private:
    QWidget& window_;
};

// A window that asks to be painted again each time it is painted: it is painted whenever the program
// lets paint events through (at most at the screen's refresh rate).
class PaintProbe : public QWidget {
public:
    PaintProbe() {
        resize(60, 40);
        show();
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), paints % 2 ? Qt::darkGreen : Qt::darkBlue);
        ++paints;
        update();
    }
};

// Lets a window manager map and draw what was just shown.
void Settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

class LoadProgressTest : public OperatorTest {
protected:
    // Loads the chosen file again from the Copy page with the program's own message service, handing
    // each box it shows to `atBox` before OK is pressed.
    void LoadAgainWithTheProgramsBoxes(Application& application, const OperatorChoices& choices,
                                       const std::function<void(QMessageBox&)>& atBox) {
        QtMessageService boxes;
        SetMessageService(&boxes);
        SetModalRunner([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                atBox(*box);
                box->button(QMessageBox::Ok)->click();
            } else {
                AnswerChipOrFile(application, choices, dialog);
            }
            dialog.hide();
            return dialog.result();
        });
        Press(application.MainForm().Panel7);
        SetMessageService(&messages);
    }
};

TEST_F(LoadProgressTest, TheProgressWindowShowsEachLoadAndTheWindowsStayPainted) {
    Application application;
    application.Show();
    ASSERT_EQ(ProgressWindow, &application.ProgressWindow()) << "made at start-up";
    ShowingsRecorder showings(application.ProgressWindow());
    application.ProgressWindow().SetPaintInterval(0);  // at every report
    PaintProbe probe;
    QApplication::processEvents();

    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary};
    const auto data = RandomBytes(32 * 131072 + 77, 3);
    int before = probe.paints;
    ChooseAndLoad(application, choices, data);
    EXPECT_EQ(application.MainForm().FileBlockEdit->text(), "33");
    EXPECT_EQ(showings.captions, (std::vector<std::string>{"Copy Data", "Get Sum"}));
    EXPECT_GT(probe.paints - before, 0) << "painted while the load ran";

    showings.captions.clear();
    choices.file = dir / "image.hex";
    choices.format = FileFormat::IntelHex;
    WriteIntelHex(choices.file, data, 32);
    before = probe.paints;
    Press(application.MainForm().Panel7);
    EXPECT_EQ(application.MainForm().SumEdit->text().toStdString(), SumText(std::accumulate(data.begin(), data.end(), uint64_t{0})));
    // The decoder keeps the caption of the window's last use.
    EXPECT_EQ(showings.captions, (std::vector<std::string>{"Get Sum", "Copy Data", "Get Sum"}));
    EXPECT_GT(probe.paints - before, 0) << "painted while the load ran";
    EXPECT_FALSE(application.ProgressWindow().isVisible()) << "closed at the end";
}

// The boxes of a load are shown by the program's own message service: the progress window, which stays
// on top of every window, is never up over them (it hid the CheckSum box's OK after every load).
TEST_F(LoadProgressTest, TheCheckSumBoxAfterALoadIsNotCoveredByTheProgressWindow) {
    Application application;
    application.Show();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary};
    ChooseAndLoad(application, choices, RandomBytes(3 * 131072, 5));

    struct Shown {
        std::string caption, text;
        bool progressUp;
    };
    std::vector<Shown> shown;
    LoadAgainWithTheProgramsBoxes(application, choices, [&shown](QMessageBox& box) {
        shown.push_back({box.windowTitle().toStdString(), box.text().toStdString(), ProgressWindow->isVisible()});
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "CheckSum");
    EXPECT_EQ(shown[0].text, application.MainForm().SumEdit->text().toStdString());
    EXPECT_FALSE(shown[0].progressUp) << "the progress window lies over the box";
    EXPECT_FALSE(ProgressWindow->isVisible()) << "closed at the end";
}

// Draws the screen with the progress window, then with the CheckSum box after a load, for a look under
// a window manager (the box's title bar is the window manager's); not part of the test run.
TEST_F(LoadProgressTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    Application application;
    application.Show();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary};
    ChooseAndLoad(application, choices, RandomBytes(3 * 131072, 5));
    // The progress window as a load shows it, over the main window.
    ::Progress& progress = application.ProgressWindow();
    progress.SetMax(8);
    progress.SetCaption("Get Sum");
    progress.Show();
    progress.SetPosition(5);
    Settle();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString(out) + "/wm_progress_window.png"));
    progress.Close();

    LoadAgainWithTheProgramsBoxes(application, choices, [out](QMessageBox&) {
        Settle();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString(out) + "/wm_checksum_after_load.png"));
    });
}

}  // namespace
