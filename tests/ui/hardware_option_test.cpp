// The options dialog on the whole program: what each way out stores and brings back, the sound settings,
// and the self test on the simulated programmer with its labels, a failed routine and no programmer.
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "link/usb_transport.h"
#include "platform/profile.h"
#include "tests/ui/autorun_fixture.h"
#include "ui/hardware_option.h"

namespace {

class OptionsTest : public AutoRunTest {
protected:
    // Reads a key from the Option section of History_1.ini in the fixture's folder. An absent key
    // reads as "none", so a stored value and an untouched setting can be told apart.
    std::string Option(const char* key) {
        return ReadProfileString(dir / "History_1.ini", "Option", key, "none");
    }
};

// Runs every way out against the same starting state. Only Exit writes sound_setup, sound_mode and
// the hot key back, yet each way restores the operator's chip and unloads the self-test chip.
TEST_F(OptionsTest, OnlyExitStoresTheSoundAndHotKeyAndEveryWayOutBringsTheChipBack) {
    const std::string operatorsChip = form->Chip.IcFileName;
    // name labels the pass in failure output, leave closes the dialog, and stores says whether
    // that way is expected to write the settings.
    struct Way {
        const char* name;
        std::function<void(THardWare_Option&)> leave;
        bool stores;
    } ways[] = {
        {"Exit", [](THardWare_Option& d) { d.Hard_Cancel->click(); }, true},
        {"Cancel on the self-test page", [](THardWare_Option& d) { d.Shelf_Cancel->click(); }, false},
        {"Escape",
         [](THardWare_Option& d) {
             // The Escape press is sent straight to the dialog, so its key handling runs
             // synchronously before the checks that follow.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         },
         false},
        {"the close box", [](THardWare_Option& d) { d.close(); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Reset on every pass: an earlier Exit wrote "0" and "1", and without this rewrite a later
        // non-storing way would seem to have stored.
        ASSERT_TRUE(WriteProfileString(dir / "History_1.ini", "Option", "sound_setup", "1"));
        ASSERT_TRUE(WriteProfileString(dir / "History_1.ini", "Option", "sound_mode", "0"));
        form->State.SoundOn = 1;
        form->State.SoundMode = 0;
        form->State.HotKeyActive = 1;
        THardWare_Option dialog(*form, form);
        dialog.show();
        EXPECT_TRUE(dialog.play_sound->isChecked());
        dialog.Self_OK->click();  // the self test puts its own chip definition in place
        // The flag must be 1 here, so the 0 checked after leaving shows that this way out unloaded
        // the self-test chip.
        ASSERT_EQ(form->State.SelfTestChipLoaded, 1u);
        // Button id 1 of the effect group sets SoundMode to 1 at once, which is why the mode reads
        // 1 after every way out.
        dialog.sound_effectItems->button(1)->click();
        dialog.No_sound->click();
        dialog.hot_key_function->setChecked(false);
        way.leave(dialog);
        EXPECT_FALSE(dialog.isVisible());
        // operatorsChip was taken before the loop, so each way must put back the chip that the
        // self test replaced.
        EXPECT_EQ(form->Chip.IcFileName, operatorsChip);
        EXPECT_EQ(form->State.SelfTestChipLoaded, 0u);
        EXPECT_EQ(form->State.SoundMode, 1);  // the mode changes at its click
        // For Exit, No_sound gives sound_setup "0" and the clicked mode gives sound_mode "1". The
        // other ways leave the "1" and "0" written at the top of the pass.
        EXPECT_EQ(Option("sound_setup"), way.stores ? "0" : "1");
        EXPECT_EQ(Option("sound_mode"), way.stores ? "1" : "0");
        EXPECT_EQ(form->State.SoundOn, way.stores ? 0 : 1);
        EXPECT_EQ(form->State.HotKeyActive, way.stores ? 0 : 1);
    }
}

TEST_F(OptionsTest, SoundButtonsFollowThePlaySoundChoice) {
    // With sound off, the dialog opens on No_sound with the test buttons disabled. Clicking
    // play_sound enables them.
    form->State.SoundOn = 0;
    THardWare_Option dialog(*form, form);
    dialog.show();
    EXPECT_TRUE(dialog.No_sound->isChecked());
    EXPECT_FALSE(dialog.pass_test->isEnabled());
    EXPECT_FALSE(dialog.sound_effect->isEnabled());
    dialog.play_sound->click();
    EXPECT_FALSE(dialog.No_sound->isChecked());
    EXPECT_TRUE(dialog.fail_test->isEnabled());
    // Cleared so that only the two test buttons' sounds are compared, in click order.
    sounds.played.clear();
    dialog.pass_test->click();
    dialog.fail_test->click();
    EXPECT_EQ(sounds.played, (std::vector<Beep>{Beep::Pass, Beep::Error}));
    // Hard_OK fills in the simulated programmer's name and version.
    dialog.Hard_OK->click();
    EXPECT_EQ(dialog.hard_name->text().toStdString(), "QX-37");
    EXPECT_EQ(dialog.soft_version->text().toStdString(), "7.20");
}

TEST_F(OptionsTest, SelfTestShowsEveryRecordAndAFailedOneByItsCodes) {
    // Record 1 of the simulated self test fails with these six codes, which the Pull-High label
    // must show.
    sim->SetSelfTestFailure(1, {0x00, 0x05, 0x0C, 0x3F, 0x80, 0xFF});
    // Set to 7 so the "0" expected after the run shows that the self test reset the count.
    form->CountLabel->setText("7");
    THardWare_Option dialog(*form, form);
    dialog.show();
    messages.shown.clear();
    dialog.Self_OK->click();
    ASSERT_EQ(Texts().size(), 1u);
    // The one message is the warning shown before the run, matched by prefix: rfind at position 0
    // returns 0 only for a prefix.
    EXPECT_EQ(Texts()[0].rfind("WARNING!!\n\nBefore Self-Test ...", 0), 0u);
    EXPECT_EQ(dialog.StaticText19->text().toStdString(), "Completed!");
    EXPECT_EQ(dialog.StaticText1->text().toStdString(), "Selftest Ver 1.0");
    EXPECT_EQ(dialog.StaticText2->text().toStdString(), "Pull-High:00 05 C 3F 80 FF ");
    EXPECT_EQ(dialog.StaticText18->text().toStdString(), "Vcc C    :-Pass-");
    EXPECT_EQ(form->CountLabel->text().toStdString(), "0");
    ASSERT_EQ(dialog.Error_Message->count(), 1);
    EXPECT_EQ(dialog.Error_Message->item(0)->text(), QString::fromUtf8("使用者停止"));
    // After the cycle Timer1 is stopped, and its interval stays 1200 ms.
    EXPECT_FALSE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.Timer1->interval(), 1200);
    dialog.Hard_Cancel->click();
}

TEST_F(OptionsTest, AFailedRoutineNeverReadsCompletedAndATickNeverStartsASecondCycle) {
    // The simulated programmer answers status 0x100 with 0x01, which the dialog must report as a
    // failed routine.
    sim->OverrideStatus(0x100, {0x01});
    THardWare_Option dialog(*form, form);
    dialog.show();
    int routines = 0;
    // Counts only the routine's transfer and, while it runs, calls the tick by hand. routines
    // staying 1 shows the tick started no second cycle.
    sim->SetTransferObserver([&](const SimTransfer& t) {
        if (t.Text() != "49 (1000, 0100)") return;
        ++routines;
        dialog.Timer1Timer();  // a tick that reached the dialog while the cycle runs
    });
    dialog.Self_OK->click();
    // Cleared so the transfers made by Cancel no longer call the tick.
    sim->SetTransferObserver({});
    EXPECT_EQ(routines, 1);
    EXPECT_EQ(dialog.StaticText19->text().toStdString(), "Self Test Failed!");
    EXPECT_EQ(dialog.StaticText2->text().toStdString(), "Pull-High    :");  // the labels keep their captions
    dialog.Hard_Cancel->click();
}

TEST_F(OptionsTest, WithoutAProgrammerExecuteTellsAndTestsNothing) {
    // Closing the device and unplugging the simulator leave no programmer, so Execute shows only
    // the demo message and loads no self-test chip.
    UsbCloseDevice();
    sim->Unplug();
    THardWare_Option dialog(*form, form);
    dialog.show();
    messages.shown.clear();
    dialog.Self_OK->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{form->State.DemoMessage});
    EXPECT_EQ(dialog.StaticText19->text().toStdString(), "READY!!");
    EXPECT_EQ(form->State.SelfTestChipLoaded, 0u);
    dialog.Hard_OK->click();
    // Without a programmer, Hard_OK reports "Not Available".
    EXPECT_EQ(dialog.hard_name->text().toStdString(), "Not Available");
    dialog.Hard_Cancel->click();
}

}  // namespace

namespace {

// Draws both pages of the dialog, the self test after a run with one failed record, for
// tools/screenshots_autorun.sh; not part of the test run.
TEST_F(OptionsTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    // Without the folder variable the test skips. Being DISABLED_, it runs only when disabled
    // tests are asked for.
    if (!out) GTEST_SKIP();
    THardWare_Option dialog(*form, form);
    ShowHardwareInfo(dialog);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString(out) + "/options_system.png"));
    // Record 3 fails here, so the picture shows a failed record.
    sim->SetSelfTestFailure(3, {0x00, 0x05, 0x0C, 0x3F, 0x80, 0xFF});
    // Page 1 is the self-test page. It is selected before the run so the second grab shows the
    // run's labels.
    dialog.PageControl1->setCurrentIndex(1);
    dialog.Self_OK->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString(out) + "/options_self_test.png"));
    dialog.Hard_Cancel->click();
}

}  // namespace
