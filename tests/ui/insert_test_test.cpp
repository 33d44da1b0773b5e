/*
 * Checks the pin scan window: each answer button sets its own flag and ends a modal showing with
 * its own result, and the status routines set the text and lamp. It also covers pin marks 1 to 48,
 * hex digit values, and placement over the main window through the host callbacks or over the
 * parent. AnswerModal drives a modal showing by queuing a button click that runs inside
 * ShowModal's event loop.
 */
#include "ui/insert_test.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "ui/picture_stack.h"

namespace {

// Presses a button once the modal showing runs; a watchdog ends a showing nobody answered.
int AnswerModal(TPin_Scan_Message& window, QPushButton* button) {
    // A zero-delay timer fires only once the event loop runs, so the click lands inside the modal
    // showing rather than before it.
    QTimer::singleShot(0, button, [button] { button->click(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 5 s a showing that nobody answered ends with -1, so the test fails instead of hanging.
    // The watchdog stops when the function returns.
    QObject::connect(&watchdog, &QTimer::timeout, &window, [&window] { window.done(-1); });
    watchdog.start(5000);
    window.ShowModal();
    return window.result();
}

TEST(InsertTestWindow, EachAnswerSetsOnlyItsFlagAndEndsTheModalShowing) {
    struct Case {
        const char* name;
        // A pointer to member picks the button on the one window that all passes reuse.
        QPushButton* TPin_Scan_Message::*button;
        int retry, ignore, cancel, result;
    };
    // Retry ends the showing with 4, Ignore with 5 and Cancel with 3, and each sets only its own
    // flag.
    const Case cases[] = {
        {"Retry", &TPin_Scan_Message::P_Retry, 1, 0, 0, 4},
        {"Ignore", &TPin_Scan_Message::p_Ignore, 0, 1, 0, 5},
        {"Cancel", &TPin_Scan_Message::P_Close, 0, 0, 1, 3},
    };
    TPin_Scan_Message window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left over from an earlier answer: the showing must clear them.
        window.RetryChosen = window.IgnoreChosen = window.CancelChosen = 1;
        EXPECT_EQ(AnswerModal(window, window.*c.button), c.result);
        EXPECT_EQ(window.RetryChosen, c.retry);
        EXPECT_EQ(window.IgnoreChosen, c.ignore);
        EXPECT_EQ(window.CancelChosen, c.cancel);
        EXPECT_FALSE(window.isVisible());
    }
}

// Shown without modality, Ignore sets its flag but the window stays visible.
TEST(InsertTestWindow, WithoutModalityTheAnswersOnlySetFlags) {
    TPin_Scan_Message window;
    window.show();
    window.p_Ignore->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.IgnoreChosen, 1);
    // The check asking for a modal showing only updates the window that already shows.
    window.ShowInsertStatus(2);
    window.ShowModal();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.MessageText(), "Please Check IC !");
    window.hide();
    window.show();  // the next showing starts without an answer
    EXPECT_EQ(window.IgnoreChosen, 0);
}

TEST(InsertTestWindow, StatusRoutinesSetTextAndLamp) {
    using Lamp = TPin_Scan_Message::Lamp;
    struct Case {
        const char* text;
        Lamp lamp;
        void (*apply)(TPin_Scan_Message&);
    };
    // In this order: a yellow status after a red one must uncover yellow again.
    const Case cases[] = {
        {"Please Check IC !", Lamp::Red, [](TPin_Scan_Message& w) { w.ShowInsertStatus(2); }},
        {"Please Insert IC!", Lamp::Yellow, [](TPin_Scan_Message& w) { w.ShowInsertStatus(1); }},
        {"Please Check IC!", Lamp::Red, [](TPin_Scan_Message& w) { w.ShowCheckIc(); }},
        {"Please Replace IC !", Lamp::Yellow, [](TPin_Scan_Message& w) { w.ShowReplaceIc(); }},
    };
    // A new window shows its default text with the yellow lamp. No status routine here shows the
    // green lamp.
    TPin_Scan_Message window;
    EXPECT_EQ(window.MessageText(), QString::fromUtf8("請放入 IC !"));
    EXPECT_EQ(window.LampShown(), Lamp::Yellow);
    EXPECT_FALSE(window.Green->Visible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.apply(window);
        EXPECT_EQ(window.MessageText().toStdString(), c.text);
        EXPECT_EQ(window.LampShown(), c.lamp);
        EXPECT_FALSE(window.Green->Visible());
    }
}

TEST(InsertTestWindow, PinMarksAreOnlyShownByANonZeroValueAndHiddenAllAtOnce) {
    TPin_Scan_Message window;
    window.ShowPinMark(1, 1);
    window.ShowPinMark(1, 48);
    window.ShowPinMark(0, 1);   // a zero value never hides a mark
    window.ShowPinMark(0, 2);
    window.ShowPinMark(1, 0);   // pins outside 1..48 change nothing
    window.ShowPinMark(1, 49);
    // Only pins 1 and 48 are marked: the zero values and the out-of-range pins changed nothing.
    for (int pin = 1; pin <= 48; ++pin) EXPECT_EQ(window.Panel2->PinMarkShown(pin), pin == 1 || pin == 48) << pin;
    window.HidePinMarks();
    for (int pin = 1; pin <= 48; ++pin) EXPECT_FALSE(window.Panel2->PinMarkShown(pin)) << pin;
    // Pin 48 sits at the top right, opposite pin 1; pin 24 at the bottom left, opposite pin 25.
    EXPECT_EQ(TSocketView::PinMarkRect(48).top(), TSocketView::PinMarkRect(1).top());
    EXPECT_EQ(TSocketView::PinMarkRect(25).top(), TSocketView::PinMarkRect(24).top());
    // Pin 1 lies left of pin 48 on the same top row.
    EXPECT_LT(TSocketView::PinMarkRect(1).left(), TSocketView::PinMarkRect(48).left());
}

TEST(InsertTestWindow, MaskDigitValue) {
    // Any character that is not a hex digit, NUL included, counts as 0. Both letter cases count.
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                          {'f', 15}, {'G', 0}, {'x', 0}, {'\0', 0}};
    for (auto [c, value] : cases) EXPECT_EQ(TPin_Scan_Message::MaskDigitValue(c), value) << c;
}

TEST(InsertTestWindow, ShowingCoversTheMainWindowAndClosingRestoresItsFlag) {
    struct Main {
        int flag = 0;
        int covers = 0;
        int uncovers = 0;
    };
    // Runs with both starting flags, so the flag restored at hiding is seen to be the one held
    // before showing.
    for (int startFlag : {0, 1}) {
        Main main;
        main.flag = startFlag;
        InsertTestHost host;
        host.MainWindowRect = [] { return QRect(100, 50, 643, 442); };
        host.CoverMainWindow = [&main] { ++main.covers; };
        host.UncoverMainWindow = [&main] { ++main.uncovers; };
        host.PinScanStatusFlag = [&main] { return main.flag; };
        host.SetPinScanStatusFlag = [&main](int f) { main.flag = f; };
        TPin_Scan_Message window(nullptr, host);
        window.show();
        // The main window's top left (100, 50) plus the offset (220, 100) gives (320, 150).
        EXPECT_EQ(window.pos(), QPoint(320, 150));
        EXPECT_EQ(main.flag, 1);  // the window answers for the socket while it shows
        EXPECT_EQ(main.covers, 1);
        window.hide();
        EXPECT_EQ(main.flag, startFlag);
        EXPECT_EQ(main.uncovers, 1);
        // A modal showing covers and uncovers the main window once more, ends with Cancel's 3, and
        // again restores the flag.
        EXPECT_EQ(AnswerModal(window, window.P_Close), 3);
        EXPECT_EQ(main.flag, startFlag);
        EXPECT_EQ(main.covers, 2);
        EXPECT_EQ(main.uncovers, 2);
    }
}

TEST(InsertTestWindow, WithoutAPlacementHandlerItSitsOverItsParentWindow) {
    QWidget main;
    main.setGeometry(100, 50, 643, 442);
    TPin_Scan_Message window(&main);
    window.show();
    // Without a host, the window sits at the same (220, 100) offset from its parent's top left.
    EXPECT_EQ(window.pos(), main.geometry().topLeft() + QPoint(220, 100));
}

}  // namespace

namespace {

// Draws the window for tools/screenshots_copy.sh; not part of the test run.
TEST(InsertTestWindow, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    TPin_Scan_Message window;
    window.show();
    window.HidePinMarks();
    // These pins get marks after all are hidden, and status 2 shows the red lamp for the picture.
    for (int pin : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}) {
        window.ShowPinMark(pin);
    }
    window.ShowInsertStatus(2);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QString(out) + "/insert_test.png"));
}

}  // namespace
