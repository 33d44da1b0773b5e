// One look for every window: the dialogs, the message boxes and the file browser are drawn on the dark
// skin of the main window (not the desktop's light default), and every caption an operator must read
// stands out from the background it is drawn on. DISABLED_Screenshot saves what each window looks like.
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "tests/ui/operator_fixture.h"
#include "ui/about_box.h"
#include "ui/block_dialog.h"
#include "ui/fill_data_dialog.h"
#include "ui/get_sum_dialog.h"
#include "ui/progress_window.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"

namespace {

double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb MostCommonColour(const QImage& picture) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The contrast between a drawn caption's background (its most common colour) and its strongest ink.
double CaptionContrast(const QImage& picture) {
    const QRgb background = MostCommonColour(picture);
    double best = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) best = std::max(best, Contrast(picture.pixel(x, y), background));
    return best;
}

constexpr double kDarkest = 0.1;  // the skin's graphite is about 0.02; the desktop's light grey about 0.86

// Every window the operator meets, each shown and drawn in turn.
class WindowLookTest : public OperatorTest {
protected:
    using Visit = std::function<void(const char* name, QWidget& window)>;

    void EveryWindow(Application& application, const Visit& visit) {
        application.Show();
        auto shown = [&](const char* name, QWidget& window) {
            window.show();
            QApplication::processEvents();
            visit(name, window);
            window.hide();
        };
        shown("select_dialog", application.SelectDialog());
        shown("load_dialog", application.LoadDialog());
        shown("scan_device", *application.MainForm().ScanDeviceForm());
        shown("insert_test", application.InsertTest());
        shown("fill_data_dialog", application.FillTool());
        shown("get_sum_dialog", application.SumTool());
        shown("block_dialog", application.BlockTool());
        TLoadSaveDlg save(application.ToolHost(), &application.MainForm());
        shown("save_dialog", save);
        TProgressWindow progress(&application.MainForm());
        progress.SetCaption("Load File");
        shown("progress_window", progress);
        // A message box as the message service builds it.
        const auto question = MakeMessageBox("Do you want to exit ?", "Exit:", MsgIcon::Question, MsgButtons::YesNo,
                                             &application.MainForm());
        shown("message_box", *question);
        // The about box, and an input box as the developer panel asks for a typed value.
        TAboutBox about([] {}, &application.MainForm());
        shown("about_box", about);
        QInputDialog input(&application.MainForm());
        input.setWindowTitle("Input");
        input.setLabelText("Addr");
        input.setTextValue("FPGA起始位址");
        shown("input_box", input);
        // The file browser that the load dialog's browse button opens.
        SetModalRunner([&](QDialog& dialog) {
            shown("file_browser", dialog);
            return int(QDialog::Rejected);
        });
        application.LoadDialog().BrowseFile();
        SetModalRunner({});
    }
};

TEST_F(WindowLookTest, EveryWindowHasTheSkinsLookAndItsCaptionsStandOut) {
    Application application;
    int windows = 0;
    EveryWindow(application, [&](const char* name, QWidget& window) {
        SCOPED_TRACE(name);
        ++windows;
        const QImage whole = window.grab().toImage();
        EXPECT_LT(Luminance(MostCommonColour(whole)), kDarkest);
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->isEnabled() || label->text().trimmed().isEmpty()) continue;
            const QRect at(label->mapTo(&window, QPoint(0, 0)), label->size());
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(CaptionContrast(whole.copy(at)), 3.0);
        }
    });
    EXPECT_EQ(windows, 13);
}

TEST_F(WindowLookTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    Application application;
    EveryWindow(application, [&](const char* name, QWidget& window) {
        EXPECT_TRUE(window.grab().save(QString("%1/offscreen_%2.png").arg(out, name)));
    });
    EXPECT_TRUE(application.MainForm().grab().save(QString(out) + "/offscreen_main_window.png"));
}

}  // namespace
