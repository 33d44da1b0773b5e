// The message boxes as the program shows them: wide enough for the whole caption in the title bar a
// window manager draws, no "!" or "?" alone on a line, the text drawn as it stands (never as markup), and
// Escape and the close box answer as the box's way out.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "ui/application_look.h"
#include "ui/modal.h"
#include "ui/qt_services.h"
#include "tests/ui/virtual_screens.h"

namespace {

// The headless platform's screen and one twice as wide beside it: half of the first is narrower than a
// box's line cap, half of the second wider.
constexpr const char* kScreens = R"({"screens": [
    {"name": "narrow", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "wide", "x": 800, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = QApplication::applicationName();
        QApplication::setApplicationName("Tolvaren");
    }
    void TearDown() override {
        SetModalRunner({});
        QApplication::setApplicationName(name_);
    }

    static QLabel* TextOf(QMessageBox& box) { return box.findChild<QLabel*>("qt_msgbox_label"); }

private:
    QString name_;
};

// The lines `text` falls into at `width`, as a label with word wrap lays it out.
QStringList Lines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// A window manager cuts a title that does not fit its bar with "…": the box is as wide as its title's
// text in a bold title font and the frame's icon and three buttons, each a square as high as the bar.
TEST_F(MessageBoxTest, TheBoxIsWideEnoughForItsWholeTitle) {
    const struct {
        const char *text, *caption;
    } cases[] = {
        {"Range Error!!", ""},  // the program's name
        {"No File Name!!", ""},
        {"0000000A", "CheckSum"},
        {"Not found any WEB name in URL Listing File.", "Connect to WEB"},
        {"!", "A caption a good deal longer than the text of its box"},
    };
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int frame = 4 * (title.height() + 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto box = MakeMessageBox(c.text, c.caption, MsgIcon::None, MsgButtons::Ok, nullptr);
        box->show();
        QApplication::processEvents();
        const QImage drawn = box->grab().toImage();
        EXPECT_GE(drawn.width(), title.horizontalAdvance(box->windowTitle()) + frame);
        EXPECT_EQ(box->windowTitle(), *c.caption ? c.caption : "Tolvaren");
        // The text and the OK button are drawn whole inside it.
        QLabel* label = TextOf(*box);
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(c.text));
        const QRect ok(box->button(QMessageBox::Ok)->mapTo(box.get(), QPoint(0, 0)), box->button(QMessageBox::Ok)->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), drawn.size()).contains(ok));
        box->hide();
    }
}

// At any width a label may wrap to, a closing "!" or "?" stays on the line of the word it ends.
TEST_F(MessageBoxTest, AMarkNeverStandsAloneOnALine) {
    const char* const texts[] = {
        "Format Error !",
        "Can't open file_buffer !!",
        "Not Found File ! ",
        "Are you sure to close file ?",
        "INI:Program_pulse_unit Error !",
        "Range Error!!",
        "Cannot delete file /tmp/x/temp0.bin : Permission denied !",
        "Cannot open file /home/op/images/K9F1G08U0E_production_image_v2.bin : No such file or directory !",
        "Image file too large !! /home/op/tolvaren/FPGA/MAIN.FPG",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto box = MakeMessageBox(text, "ERROR !", MsgIcon::None, MsgButtons::Ok, nullptr);
        box->show();
        QApplication::processEvents();
        QLabel* label = TextOf(*box);
        const QString shown = label->text();
        EXPECT_EQ(QString(shown).replace(QChar(0x00A0), ' ').toStdString(), text) << "the message's own words";
        const QFontMetrics metrics(label->font());
        int widestWord = 0;
        for (const QString& word : QString(text).split(' ')) widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
        std::vector<int> widths{label->width()};
        for (int width = widestWord; width <= metrics.horizontalAdvance(text); ++width) widths.push_back(width);
        auto loneMark = [&](int width) {
            for (const QString& line : Lines(shown, label->font(), width)) {
                const QString words = line.trimmed();
                if (!words.isEmpty() && std::all_of(words.begin(), words.end(), [](QChar c) { return c == '!' || c == '?'; }))
                    return true;
            }
            return false;
        };
        const auto first = std::find_if(widths.begin(), widths.end(), loneMark);
        EXPECT_TRUE(first == widths.end())
            << "at " << *first << " px: " << Lines(shown, label->font(), *first).join(" | ").toStdString();
        box->hide();
    }
}

// A long text, a name of a file without a space in it included, wraps within the screen and is drawn
// whole: its last character shows (a box with another last character looks different) and the box is no
// wider than the screen.
TEST_F(MessageBoxTest, ALongTextWrapsWithinTheScreenAndShowsWhole) {
    const QString name = QString("K9F1G08U0E_FPGA_production_image_for_the_second_line_of_the_bench_")
                             .repeated(3)
                             .left(152) + ".FPG";
    ASSERT_EQ(name.size(), 156);
    const QString words = QString("The chip file names an image that the program folder does not hold, ").repeated(6);
    const struct {
        QString text, caption;
    } cases[] = {
        {"No found " + name, "ERROR"},
        {"Cannot open file /home/op/images/" + name + " : No such file or directory !", "ERROR"},
        {words + "Error !", "ERROR"},
        {"Range Error!!", "A caption wider than the screen: " + name},  // the title bar shows what fits
    };
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    for (const auto& [text, caption] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The text, and the same text with another last character (the mark's word for a closing mark).
        QString other = text;
        const qsizetype last = text.endsWith('!') ? text.size() - 3 : text.size() - 1;
        other[last] = text[last] == 'G' ? QChar('Q') : QChar('G');
        QImage drawn[2];
        for (int i = 0; i < 2; ++i) {
            const auto box = MakeMessageBox((i == 0 ? text : other).toStdString(), caption.toStdString(),
                                            MsgIcon::Error, MsgButtons::Ok, nullptr);
            box->show();
            QApplication::processEvents();
            EXPECT_LE(box->frameGeometry().width(), screen.width()) << "the box fits the screen";
            EXPECT_EQ(QString(TextOf(*box)->text()).remove(QChar(0x200B)).replace(QChar(0x00A0), ' '),
                      i == 0 ? text : other)
                << "the message's own characters";
            drawn[i] = box->grab().toImage();
            box->hide();
        }
        ASSERT_EQ(drawn[0].size(), drawn[1].size());
        EXPECT_NE(drawn[0], drawn[1]) << "the last character is not drawn inside the box";
    }
}

// The widest line of `text` at `width`, as a label with word wrap lays it out.
qreal WidestLine(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

// A word longer than a line wraps at the narrower of half the screen and the line cap of 500 pixels: at
// 400 pixels on the screen 800 pixels wide, at 500 on the one 1600 pixels wide. The longest word that
// fits stays whole; one character more and it breaks, and no line of the box is wider than the limit.
TEST_F(MessageBoxTest, ALongWordWrapsAtHalfTheScreenOrTheLineCapWhicheverIsNarrower) {
    const struct {
        const char* screen;
        int widest;
    } screens[] = {{"narrow", 400}, {"wide", 500}};
    const QString letters = QString("K9F1G08U0E_FPGA_production_image_").repeated(4);
    for (const auto& [name, widest] : screens) {
        SCOPED_TRACE(name);
        QScreen* screen = ScreenNamed(name);
        ASSERT_NE(screen, nullptr) << "the test's screens are missing";
        QWidget owner;  // the window the box belongs to, on that screen
        owner.setGeometry(QRect(QPoint(0, 0), QSize(200, 100)).translated(screen->availableGeometry().topLeft() + QPoint(40, 40)));
        owner.show();
        QApplication::processEvents();
        ASSERT_EQ(owner.screen(), screen);
        const QFontMetrics metrics(MakeMessageBox("", "", MsgIcon::Error, MsgButtons::Ok, &owner)->font());
        qsizetype fits = 1;
        while (metrics.horizontalAdvance(letters.left(fits + 1)) <= widest) ++fits;
        ASSERT_LT(fits, letters.size());
        for (const qsizetype length : {fits, fits + 1}) {
            const QString word = letters.left(length);
            SCOPED_TRACE(metrics.horizontalAdvance(word));
            const auto box = MakeMessageBox(("No found " + word).toStdString(), "ERROR", MsgIcon::Error, MsgButtons::Ok, &owner);
            box->show();
            QApplication::processEvents();
            const QLabel* label = TextOf(*box);
            EXPECT_EQ(label->text().contains(QChar(0x200B)), length > fits) << "the word breaks only when it is wider";
            EXPECT_LE(WidestLine(label->text(), label->font(), label->width()), widest);
            box->hide();
        }
    }
}

// The operator selects the text with the mouse and copies it with Ctrl+C, as a name is taken from a box to
// look for its file: the copy is the message's own characters, without the break points that lay it out.
// (The selection a middle click pastes needs an X server: box_on_top_test pastes it there.)
TEST_F(MessageBoxTest, ACopiedLongNameIsTheNameAsWritten) {
    const QString name = QString("K9F1G08U0E_FPGA_production_image_").repeated(5) + ".FPG";
    const auto box = MakeMessageBox(("No found " + name).toStdString(), "ERROR", MsgIcon::Error, MsgButtons::Ok, nullptr);
    box->show();
    QApplication::processEvents();
    QLabel* label = TextOf(*box);
    ASSERT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    ASSERT_TRUE(label->text().contains(QChar(0x200B))) << "the name is laid out with break points";
    // A drag from the first character to past the last selects the whole text.
    const QPoint from = label->contentsRect().topLeft() + QPoint(1, 4);
    const QPoint to = label->contentsRect().bottomRight() - QPoint(1, 1);
    QMouseEvent press(QEvent::MouseButtonPress, from, label->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QMouseEvent move(QEvent::MouseMove, to, label->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, label->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
    ASSERT_TRUE(label->hasSelectedText());
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    // The click gave the text the keyboard (a window system does that for a click in an active window);
    // Ctrl+C goes where the keyboard is.
    box->activateWindow();
    label->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), label);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &copy);
    QApplication::processEvents();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(name)) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QChar(0x200B)));
}

// A text that looks like markup (a name read from a file) is drawn as it stands.
TEST_F(MessageBoxTest, TheTextIsDrawnAsItStands) {
    const std::string text = "No found <b>MAIN</b><img src=x.png>.FPG";
    const auto box = MakeMessageBox(text, "", MsgIcon::Error, MsgButtons::Ok, nullptr);
    box->show();
    QApplication::processEvents();
    QLabel* label = TextOf(*box);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().toStdString(), text);
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(QString::fromStdString(text)));
}

// Escape and the close box (or Alt+F4) give the box's way out: OK alone, else No or Cancel.
TEST_F(MessageBoxTest, EscapeAndTheCloseBoxAnswerTheWayOut) {
    const std::function<void(QMessageBox&)> escape = [](QMessageBox& box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
    };
    const std::function<void(QMessageBox&)> closeBox = [](QMessageBox& box) { box.close(); };
    const struct {
        MsgButtons buttons;
        const std::function<void(QMessageBox&)>& act;
        MsgAnswer answer;
    } cases[] = {
        {MsgButtons::Ok, escape, MsgAnswer::Ok},          {MsgButtons::Ok, closeBox, MsgAnswer::Ok},
        {MsgButtons::YesNo, escape, MsgAnswer::No},       {MsgButtons::YesNo, closeBox, MsgAnswer::No},
        {MsgButtons::OkCancel, escape, MsgAnswer::Cancel}, {MsgButtons::RetryCancel, closeBox, MsgAnswer::Cancel},
    };
    QtMessageService service;
    for (const auto& c : cases) {
        bool shown = false;
        SetModalRunner([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            c.act(static_cast<QMessageBox&>(dialog));
            shown = true;
            EXPECT_FALSE(dialog.isVisible()) << "the box went";
            return dialog.result();
        });
        EXPECT_EQ(service.Show("Do you want to exit ?", "Exit:", MsgIcon::Question, c.buttons), c.answer);
        EXPECT_TRUE(shown);
    }
}

// Draws the screen with message boxes whose titles are longer than their texts, for a look under a
// window manager (the title bar is the window manager's); not part of the test run.
TEST_F(MessageBoxTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    QWidget owner;
    owner.setWindowTitle("Tolvaren");
    owner.resize(640, 400);
    owner.show();
    const std::string longName =
        "No found " + QString("K9F1G08U0E_FPGA_production_image_for_the_second_line_of_the_bench_").repeated(3).left(152).toStdString() +
        ".FPG";
    const struct {
        std::string text;
        const char *caption, *file;
    } boxes[] = {
        {"Range Error!!", "", "wm_range_error.png"},
        {"No File Name!!", "", "wm_no_file_name.png"},
        {"Cannot delete file /tmp/tolvaren/temp/temp0.bin : Permission denied !", "ERROR !", "wm_wrapped_mark.png"},
        {longName, "", "wm_long_name.png"},
    };
    QtMessageService service;
    for (const auto& b : boxes) {
        SetModalRunner([&](QDialog& dialog) {
            dialog.show();
            QElapsedTimer waited;  // lets the window manager map and draw the box
            waited.start();
            while (waited.elapsed() < 1000) {
                QApplication::processEvents();
                QThread::msleep(20);
            }
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString(out) + "/" + b.file));
            dialog.hide();
            return int(QMessageBox::Ok);
        });
        owner.activateWindow();
        QApplication::setActiveWindow(&owner);
        service.Show(b.text, b.caption, MsgIcon::None, MsgButtons::Ok);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no window system: see ui_test_main.cpp
    QTemporaryDir own;
    UseVirtualScreens(own, kScreens);
    QApplication app(argc, argv);
    ApplyApplicationLook();
    return RUN_ALL_TESTS();
}
