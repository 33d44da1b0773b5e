// The windows the main window opens over itself (load dialog, Scan Device, Insert Test) are drawn
// with their own look, not the main window's dark-skin colours: every caption an operator must read
// stands out from the background it is drawn on.
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/ui/operator_fixture.h"
#include "ui/block_dialog.h"
#include "ui/fill_data_dialog.h"
#include "ui/get_sum_dialog.h"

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

// The contrast between a drawn caption's background (its most common colour) and its strongest ink.
double CaptionContrast(const QImage& picture) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [colour, n] : counts) best = std::max(best, Contrast(colour, background));
    return best;
}

using WindowLegibilityTest = OperatorTest;

TEST_F(WindowLegibilityTest, CaptionsOfTheCopyPageWindowsStandOut) {
    Application application;
    application.Show();
    struct Window {
        const char* name;
        QWidget* widget;
    } windows[] = {{"load dialog", &application.LoadDialog()},
                   {"Scan Device", application.MainForm().ScanDeviceForm()},
                   {"Insert Test", &application.InsertTest()},
                   {"Fill Data", &application.FillTool()},
                   {"Get Check Sum", &application.SumTool()},
                   {"Block Process", &application.BlockTool()}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.widget, nullptr);
        w.widget->show();
        QApplication::processEvents();
        const QImage whole = w.widget->grab().toImage();
        int captions = 0;
        for (QLabel* label : w.widget->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->isEnabled() || label->text().trimmed().isEmpty()) continue;
            const QRect at(label->mapTo(w.widget, QPoint(0, 0)), label->size());
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(CaptionContrast(whole.copy(at)), 3.0);
            ++captions;
        }
        EXPECT_GT(captions, 0);
        w.widget->hide();
    }
}

}  // namespace
