// The about box: the programmer's identity with and without a programmer, the reveal sequence, every way
// out resending the programmer's images, and the main window's About while the exit question is open; the
// About and Options pictures after their window closed by the keyboard.
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>

#include <atomic>
#include <thread>

#include "link/usb_transport.h"
#include "tests/ui/operator_fixture.h"
#include "ui/about_box.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own simulated programmer as the device backend. Strict mode is on, so a
// request the simulator refuses becomes a test failure through ADD_FAILURE rather than stopping
// the run.
class AboutBoxTest : public ::testing::Test {
protected:
    AboutBoxTest() {
        sim.SetStrict(true, [](const std::string& violation) { ADD_FAILURE() << violation; });
        SetDeviceBackend(&sim);
    }
    // The link is closed while the simulator is still the backend, and only then is the backend
    // detached. The next test therefore starts with no open link and no leftover simulator.
    ~AboutBoxTest() override {
        UsbCloseDevice();
        SetDeviceBackend(nullptr);
    }
    // Each box gets a callback that only counts into `reloads`. The tests read that count to see
    // how many times the box asked for the programmer's images to be sent again.
    std::unique_ptr<TAboutBox> Box() {
        return std::make_unique<TAboutBox>([this] { ++reloads; });
    }
    // Visibility is judged against the label's own window, so the check works on a box that was
    // never shown on screen.
    static bool Shown(QLabel* label) { return label->isVisibleTo(label->window()); }

    SimProgrammer sim;
    int reloads = 0;
};

// Builds the 22-byte identity answer: the given head bytes come first and the rest stay zero. For
// example, a 10-byte head leaves bytes 10 to 21 at zero. The head must fit in the 22 bytes.
std::array<uint8_t, 22> Identity(std::initializer_list<uint8_t> head) {
    std::array<uint8_t, 22> bytes{};
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

// In the expected texts, byte 2 appears as one hex digit and bytes 3 to 5 as two each, after "2K":
// 0x0A, 01, 02, 03 give "2KA010203". The text from byte 6 on is the firmware, and bytes outside
// printable ASCII (0xFF, 0x80) show as '?'. `F_version` carries the serial and `H_sn` the
// firmware.
TEST_F(AboutBoxTest, ShowsTheSerialNumberAndFirmwareBesideTheirCaptionsOrNotAvailable) {
    struct Case {
        const char* what;
        std::function<void(SimProgrammer&)> setUp;
        const char* serial;
        const char* firmware;
    } cases[] = {
        {"a programmer", [](SimProgrammer& s) { s.SetIdentity(Identity({0, 0x37, 0x0A, 0x01, 0x02, 0x03, 'V', '1', '.', '2'})); },
         "2KA010203", "V1.2"},
        {"a firmware text of raw bytes", [](SimProgrammer& s) { s.SetIdentity(Identity({0, 0, 5, 0, 0, 0, 0xFF, 'A', 0x80, 'B'})); },
         "2K5000000", "?A?B"},
        {"no programmer", [](SimProgrammer& s) { s.SetSlot(0, SlotKind::Empty); }, "Not Available", "Not Available"},
        {"no answer", [](SimProgrammer& s) { s.FailRequest(ReqIdentity); }, "Not Available", "Not Available"},
    };
    // Every case first puts a programmer back in slot 0, so the "no programmer" case empties it
    // only after that. The transcript is cleared before each box is built.
    for (const Case& c : cases) {
        sim.SetSlot(0, SlotKind::Programmer);
        c.setUp(sim);
        sim.ClearTranscript();
        const auto box = Box();
        EXPECT_EQ(box->Label7->text(), "Hardware S/N      :");
        EXPECT_EQ(box->F_version->text(), c.serial) << c.what;
        EXPECT_EQ(box->Label8->text(), "Firmware Version :");
        EXPECT_EQ(box->H_sn->text(), c.firmware) << c.what;
        EXPECT_EQ(box->Label9->text(), "7.20");
        // Building the box alone must not trigger the reload callback.
        EXPECT_EQ(reloads, 0) << "the programmer gets its images back when the box closes";
    }
    // With a programmer present, building a box sends exactly one request: the 22-byte identity
    // read.
    sim.SetSlot(0, SlotKind::Programmer);
    sim.ClearTranscript();
    Box();
    EXPECT_EQ(sim.TranscriptText(), (std::vector<std::string>{"41 (0000, 0000) [22]"}));
}

TEST_F(AboutBoxTest, TheIdentityIsReadInOneTransactionWhateverElseUsesTheLink) {
    // Another thread keeps closing the link, as the socket watcher's reopening would: it must never
    // come between the box's reopening and its identity request.
    std::atomic<bool> stop{false};
    // Keeps closing the link as fast as it can until `stop` is set, so closes land at arbitrary
    // points during the boxes' construction.
    std::thread other([&] {
        while (!stop) {
            UsbCloseDevice();
            std::this_thread::yield();
        }
    });
    int unread = 0;
    // Builds 300 boxes and counts those whose serial is not the simulator's default identity text.
    // Any miss means a close got between reopening the link and reading the identity.
    for (int i = 0; i < 300; ++i) unread += Box()->F_version->text() != "2K50A1B2C";
    stop = true;
    other.join();
    EXPECT_EQ(unread, 0);
}

TEST_F(AboutBoxTest, FifteenArmedDoubleClicksRevealTheMakersInformation) {
    const auto box = Box();
    auto doubleClicks = [&](int n) {
        for (int i = 0; i < n; ++i) box->Image1DblClick();
    };
    // "Revealed" needs both the taller height and `Label6` visible. A box that grew without
    // showing the label does not count.
    auto revealed = [&] { return box->height() == TAboutBox::kRevealedHeight && Shown(box->Label6); };

    // Fifteen double clicks without arming first (`Image2Click`) must reveal nothing.
    doubleClicks(15);
    EXPECT_FALSE(revealed()) << "not armed";
    box->Image2Click();
    doubleClicks(14);
    EXPECT_FALSE(revealed()) << "fourteen";
    doubleClicks(1);
    ASSERT_TRUE(revealed()) << "the fifteenth";
    EXPECT_EQ(box->Panel1->height(), 273);
    for (QLabel* l : {box->Label6, box->Label5, box->Label2, box->Label4, box->tt}) EXPECT_TRUE(Shown(l));
    EXPECT_FALSE(Shown(box->Label3));
    // A reveal clears both the click count and the arming, so the next reveal needs a fresh arm.
    EXPECT_EQ(box->RevealClicks, 0u);
    EXPECT_EQ(box->RevealArmed, 0u);
    // After the reveal, double clicks still count, but without arming they change nothing else.
    doubleClicks(1);
    EXPECT_EQ(box->RevealClicks, 1u) << "a sixteenth, not armed, does nothing more";

    // Each `Label2Click` toggles the credit lines: the first shows `leader`, `enger1` and
    // `enger2`, and the second hides them again.
    box->Label2Click();
    for (QLabel* l : {box->leader, box->enger1, box->enger2}) EXPECT_TRUE(Shown(l));
    box->Label2Click();
    EXPECT_FALSE(Shown(box->leader));

    // `ProgramIconClick` shrinks the box back to 161 pixels of panel, swaps `Label6` back for
    // `Label3`, and clears the count. The serial field and OK button must still lie within those
    // 161 pixels.
    box->ProgramIconClick();
    EXPECT_EQ(box->height(), TAboutBox::kClosedHeight);
    EXPECT_EQ(box->Panel1->height(), 161);
    EXPECT_FALSE(Shown(box->Label6));
    EXPECT_TRUE(Shown(box->Label3));
    EXPECT_EQ(box->RevealClicks, 0u);
    for (QWidget* kept : {static_cast<QWidget*>(box->F_version), static_cast<QWidget*>(box->OKButton)})
        EXPECT_LE(kept->geometry().bottom(), 161) << kept->objectName().toStdString() << " stays in the box";

    // Counting past fifteen unarmed: arming starts the count again.
    doubleClicks(20);
    // The count stands at 20 here, yet exactly fifteen double clicks after arming are needed,
    // which shows that arming resets it.
    box->Image2Click();
    doubleClicks(15);
    EXPECT_TRUE(revealed());
}

// Sends real mouse events to the picture widgets, which must reach the same handlers as the direct
// calls in the test above.
TEST_F(AboutBoxTest, ThePicturesAndTheCreditsLinkTakeTheirClicks) {
    const auto box = Box();
    // Sends one event at local point (3, 3). A release carries no held buttons, and a press or
    // double click carries the left button.
    auto mouse = [](TPictureStack* stack, QEvent::Type type) {
        QMouseEvent event(type, QPointF(3, 3), stack->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(stack, &event);
    };
    mouse(box->Image2Stack, QEvent::MouseButtonPress);
    mouse(box->Image2Stack, QEvent::MouseButtonRelease);
    EXPECT_EQ(box->RevealArmed, 1u);
    mouse(box->Image1Stack, QEvent::MouseButtonDblClick);
    EXPECT_EQ(box->RevealClicks, 1u);
    // A click on the program icon disarms the reveal, which shows up as `RevealArmed` going back
    // to 0.
    mouse(box->ProgramIconStack, QEvent::MouseButtonPress);
    mouse(box->ProgramIconStack, QEvent::MouseButtonRelease);
    EXPECT_EQ(box->RevealArmed, 0u);
    emit box->Label2->linkActivated("#credits");  // the credits line's link
    EXPECT_TRUE(box->leader->isVisibleTo(box.get()));
}

using WayOut = std::pair<const char*, std::function<void(QDialog&)>>;

// The ways out by the keyboard: Enter, Escape, Alt+F4. The mouse stays where it was.
std::vector<WayOut> KeyboardWaysOut() {
    // Builds a way out that sends one key press to the dialog. Alt+F4 is stood in for by calling
    // close().
    auto key = [](int code) {
        return [code](QDialog& d) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
            QApplication::sendEvent(&d, &press);
        };
    };
    return {{"Enter", key(Qt::Key_Return)}, {"Escape", key(Qt::Key_Escape)}, {"Alt+F4", [](QDialog& d) { d.close(); }}};
}

// OK is added in front of the keyboard ways. Every way, Escape and the close box included, must
// hide the box, leave the result Accepted, and run the reload callback exactly once.
TEST_F(AboutBoxTest, EveryWayOutClosesTheBoxAndResendsTheProgrammersImages) {
    std::vector<WayOut> ways = KeyboardWaysOut();
    ways.insert(ways.begin(), {"OK", [](QDialog& b) { static_cast<TAboutBox&>(b).OKButton->click(); }});
    for (const auto& [what, leave] : ways) {
        reloads = 0;
        const auto box = Box();
        box->show();
        leave(*box);
        EXPECT_FALSE(box->isVisible()) << what;
        EXPECT_EQ(box->result(), QDialog::Accepted) << what;
        EXPECT_EQ(reloads, 1) << what;
    }
}

class AboutFromTheMainWindow : public OperatorTest {};

TEST_F(AboutFromTheMainWindow, OpensTheBoxOverTheWindowAndResendsTheSetUpAfterOk) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    int shown = 0;
    std::string serial;
    // Replaces the modal run. Dialogs other than the about box return 0 untouched. The about box
    // is checked to be centred within 2 pixels, measured as the Manhattan length of the offset,
    // and is closed with OK.
    SetModalRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<TAboutBox*>(&dialog);
        if (!box) return 0;
        ++shown;
        serial = box->F_version->text().toStdString();
        EXPECT_LE((box->geometry().center() - form.geometry().center()).manhattanLength(), 2)
            << "centred over the main window";
        box->OKButton->click();
        return box->result();
    });
    // While `Busy` is set, About must not open the box at all.
    form.State.Busy = 1;  // the exit question is open
    form.Help_HintClick();
    EXPECT_EQ(shown, 0);
    form.State.Busy = 0;
    sim->ClearTranscript();
    form.Help_HintClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(serial, "2K50A1B2C");
    const std::vector<std::string> sent = sim->TranscriptText();
    ASSERT_FALSE(sent.empty());
    // The identity read comes first. After OK the set-up is sent again, and the "4C (8000, 8000)"
    // request must be somewhere in the transcript.
    EXPECT_EQ(sent.front(), "41 (0000, 0000) [22]");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "4C (8000, 8000)"), sent.end()) << "the FPGA image sent again";
}

TEST_F(AboutFromTheMainWindow, ThePicturesAnswerTheNextClickAfterTheirWindowClosesByTheKeyboard) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    int shown = 0;
    std::function<void(QDialog&)> leave;
    // The modal run shows the dialog, applies whichever way out the loop has put into `leave`, and
    // returns the dialog's result.
    SetModalRunner([&](QDialog& dialog) {
        ++shown;
        dialog.show();
        leave(dialog);
        return dialog.result();
    });
    // Options leaves out Enter, since Enter there picks a button instead of closing the window.
    const struct {
        const char* what;
        TPictureStack* button;
        TImage* hover;
        std::vector<WayOut> ways;
    } pictures[] = {
        {"About", form.HelpBtn, form.Help_Hint, KeyboardWaysOut()},
        {"Options", form.SetupBtn, form.Setup_Hint, {KeyboardWaysOut()[1], KeyboardWaysOut()[2]}},  // Enter picks a button
    };
    for (const auto& p : pictures) {
        // The mouse rests on the picture all along: only the keyboard closes the window.
        const QPoint centre = p.button->rect().center();
        // Puts the real cursor on the picture's centre for the whole loop, so every reopening
        // happens with the mouse already over it.
        QCursor::setPos(p.button->mapToGlobal(centre));
        for (const auto& [way, how] : p.ways) {
            const std::string what = std::string(p.what) + ", " + way;
            leave = how;
            shown = 0;
            Press(p.button);  // onto the picture, and click
            ASSERT_EQ(shown, 1) << what;
            // What is drawn is the look the mouse over the picture gives, and that look takes the click.
            EXPECT_EQ(p.button->Top(), p.hover) << what;
            const QImage drawn = p.button->grab().toImage();
            // A press and release with no move between them must open the window a second time.
            for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                      std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
                QMouseEvent event(type, QPointF(centre), QPointF(p.button->mapToGlobal(centre)), Qt::LeftButton, held,
                                  Qt::NoModifier);
                QApplication::sendEvent(p.button, &event);  // no move in between
            }
            EXPECT_EQ(shown, 2) << what;
            // A move onto the picture must not change what is drawn: it is already the hover look.
            QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(p.button->mapToGlobal(centre)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(p.button, &move);
            EXPECT_EQ(drawn, p.button->grab().toImage()) << what << ": drawn as when the mouse moves onto it";
        }
    }
}

// Runs only when enabled by hand and the screenshot directory variable is set. It saves the plain
// box and then the fully revealed one, with arming, `kRevealClicks` double clicks and the credits
// shown.
TEST_F(AboutBoxTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    const auto box = Box();
    box->show();
    QApplication::processEvents();
    EXPECT_TRUE(box->grab().save(QString(out) + "/about_box.png"));
    box->Image2Click();
    for (int i = 0; i < TAboutBox::kRevealClicks; ++i) box->Image1DblClick();
    box->Label2Click();
    QApplication::processEvents();
    EXPECT_TRUE(box->grab().save(QString(out) + "/about_box_revealed.png"));
}

}  // namespace
