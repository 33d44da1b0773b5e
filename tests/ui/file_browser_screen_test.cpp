// The file browsers of the load and save dialogs on screens narrower than a browser that shows its
// columns whole: the browser stays on its dialog's screen, frame and all, and its columns stay in reach.
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/ui/buffer_tool_fixture.h"
#include "tests/ui/virtual_screens.h"
#include "ui/application_look.h"
#include "ui/load_dialog.h"
#include "ui/save_dialog.h"

namespace {

// Two screens side by side, each narrower than the browser wants to be (about 720 pixels with the look's
// font): the first at the origin, the second beside it and also lower than the browser opens.
constexpr const char* kScreens = R"({"screens": [
    {"name": "small", "x": 0, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "narrow", "x": 640, "y": 0, "width": 560, "height": 400, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

using FileBrowserOnASmallScreen = BufferToolTest;

TEST_F(FileBrowserOnASmallScreen, StaysOnItsDialogsScreenWithItsColumnsInReach) {
    const QString file = QString::fromStdString((Dir() / "K9F1G08U0E_full_image.txt").string());
    std::ofstream(file.toStdString(), std::ios::binary) << std::string(1'234'567, 'x');
    TLoadDlg load(Settings());
    TLoadSaveDlg save(Host());
    // Where the operator left the dialog on its screen.
    enum class Place { Middle, LeftEdge, RightEdge };
    const struct {
        const char* screen;
        Place place;
        const char* what;
    } cases[] = {
        {"small", Place::Middle, "in the middle of the first screen"},
        {"small", Place::RightEdge, "against the first screen's right edge"},
        {"narrow", Place::LeftEdge, "against the second screen's left edge"},
        {"narrow", Place::RightEdge, "against the second screen's right edge"},
    };
    for (QDialog* dialog : {static_cast<QDialog*>(&load), static_cast<QDialog*>(&save)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(dialog->windowTitle().toStdString() + ", " + c.what);
            QScreen* screen = ScreenNamed(c.screen);
            ASSERT_NE(screen, nullptr) << "the test's screens are missing";
            const QRect room = screen->availableGeometry();
            dialog->show();
            QApplication::processEvents();
            const int width = dialog->frameGeometry().width();
            const int x = c.place == Place::LeftEdge    ? room.left()
                          : c.place == Place::RightEdge ? room.right() + 1 - width
                                                        : room.center().x() - width / 2;
            dialog->move(x, room.top() + 20);
            QApplication::processEvents();
            ASSERT_TRUE(room.contains(dialog->frameGeometry()));

            bool browsed = false;
            SetModalRunner([&](QDialog& shown) {
                browsed = true;
                auto& chooser = static_cast<QFileDialog&>(shown);
                chooser.setDirectory(QString::fromStdString(Dir().string()));
                auto* model = chooser.findChild<QFileSystemModel*>();
                auto* details = chooser.findChild<QTreeView*>("treeView");
                EXPECT_TRUE(model && details);
                if (!model || !details) return int(QDialog::Rejected);
                chooser.show();
                // The folder is read in the background: wait until the file's row and its details arrived.
                const auto arrived = [&] { return !model->index(file, 3).data().toString().isEmpty(); };
                for (int i = 0; i < 500 && !arrived(); ++i) {
                    QApplication::processEvents();
                    QThread::msleep(5);
                }
                EXPECT_TRUE(arrived());
                QApplication::processEvents();  // the columns follow what arrived

                // The whole browser on the dialog's screen, and as wide as that screen lets it be.
                EXPECT_EQ(chooser.screen(), screen);
                EXPECT_TRUE(room.contains(chooser.frameGeometry()))
                    << chooser.frameGeometry().x() << "," << chooser.frameGeometry().y() << " "
                    << chooser.frameGeometry().width() << "x" << chooser.frameGeometry().height();
                EXPECT_EQ(chooser.frameGeometry().width(), room.width());
                // Size, type and date whole; every column in view or scrolled into it; a name column left.
                const QHeaderView* header = details->header();
                const int reach = details->viewport()->width() + details->horizontalScrollBar()->maximum();
                EXPECT_GE(header->sectionSize(0), header->minimumSectionSize());
                for (int column = 0; column < 4; ++column) {
                    const QModelIndex cell = model->index(file, column);
                    SCOPED_TRACE(cell.data().toString().toStdString());
                    if (column > 0) {
                        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
                        EXPECT_GE(header->sectionSize(column), details->sizeHintForIndex(cell).width());
                    }
                    EXPECT_LE(header->sectionPosition(column) + header->sectionSize(column), reach);
                }
                // The date is drawn where the list shows it: its cell holds ink, not only background.
                const QRect date = details->visualRect(model->index(file, 3));
                EXPECT_TRUE(details->viewport()->rect().contains(date));
                const QImage drawn = details->viewport()->grab(date).toImage();
                bool inked = false;
                for (int y = 0; y < drawn.height() && !inked; ++y)
                    for (int x = 0; x < drawn.width() && !inked; ++x) inked = drawn.pixel(x, y) != drawn.pixel(0, 0);
                EXPECT_TRUE(inked);
                chooser.reject();
                return chooser.result();
            });
            auto* browse = dialog->findChild<QPushButton*>("BitBtn1");
            ASSERT_NE(browse, nullptr);
            browse->click();
            SetModalRunner({});
            EXPECT_TRUE(browsed);
            dialog->hide();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no window system: see ui_test_main.cpp
    QTemporaryDir own;
    UseVirtualScreens(own, kScreens);
    // Browsers as on a fresh machine: Qt's own settings, where a browser keeps its last column layout,
    // are the test's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own.filePath("qt"));
    QApplication app(argc, argv);
    ApplyApplicationLook();
    return RUN_ALL_TESTS();
}
