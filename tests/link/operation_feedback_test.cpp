// The fail tail and the two sounds every operation ends with.
#include <gtest/gtest.h>

#include <chrono>

#include "chiplib/main_window_state.h"
#include "link/operation_feedback.h"
#include "platform/message_box.h"

namespace {

// Only SoundOn equal to 1 makes a sound. SoundMode 0 gives one Error beep, and any other mode, up
// to 255, gives three Default beeps. Whatever the sound, Wait and Pass are hidden, bar 21 is
// hidden and bar 2 stands full at 100, with no message box.
TEST(OperationFailed, HidesPassAndWaitFillsTheBarAndBeepsOnlyWhenSoundIsExactlyOn) {
    struct Case {
        uint8_t soundOn, soundMode;
        std::vector<Beep> beeps;
    };
    const std::vector<Beep> easy = {Beep::Default, Beep::Default, Beep::Default};
    const Case cases[] = {
        {0, 0, {}}, {2, 0, {}}, {0, 1, {}}, {1, 0, {Beep::Error}}, {1, 1, easy}, {1, 255, easy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.soundOn} << "/" << int{c.soundMode});
        ScopedOperationView view;
        ScopedSounds sounds;
        ScopedMessages messages;
        // Wait starts visible, so the check below proves that OperationFailed hides it.
        view.pictureVisible[StatusPicture::Wait] = true;
        MainWindowState state;
        state.SoundOn = c.soundOn;
        state.SoundMode = c.soundMode;
        OperationFailed(state);
        EXPECT_FALSE(view.pictureVisible[StatusPicture::Pass]);
        EXPECT_FALSE(view.pictureVisible[StatusPicture::Wait]);
        EXPECT_FALSE(view.pictureVisible[StatusPicture::Fail]) << "the caller shows Fail when it wants it";
        EXPECT_FALSE(view.progressVisible[ProgressBarId::ProgressBar21]);
        EXPECT_TRUE(view.progressVisible[ProgressBarId::ProgressBar2]);
        EXPECT_EQ(view.progressPosition[ProgressBarId::ProgressBar2], 100);
        EXPECT_EQ(sounds.played, c.beeps);
        EXPECT_TRUE(messages.shown.empty());
    }
}

// A fail sound with mode 7, any non-zero mode, is the easy three-beep sound. The measured time
// shows the pause of at least 50 ms after its first beep.
TEST(Sounds, EasyModePausesAfterTheFirstBeepAndPassHasASoundOfItsOwn) {
    ScopedSounds sounds;
    const auto start = std::chrono::steady_clock::now();
    PlayFailSound(7);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    sounds.played.clear();
    PlayPassSound();
    EXPECT_EQ(sounds.played, std::vector<Beep>{Beep::Pass});
}

// Attempts are recorded even when no sound can play. 3 easy beeps + pass + fail + pass make 6.
TEST(Sounds, ASoundThatCannotPlayIsReportedOncePerRun) {
    ScopedMessages messages;
    {
        ScopedSounds sounds;
        sounds.playable = false;  // no sound output
        PlayFailSound(1);         // Easy mode: never reported
        EXPECT_TRUE(messages.shown.empty());
        PlayPassSound();
        // Of the later failing sounds only one raises the box, and easy mode never does.
        PlayFailSound(0);
        PlayPassSound();
        EXPECT_EQ(sounds.played.size(), 6u);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Sound Command Fail !!");
        EXPECT_EQ(messages.shown[0].caption, "Error");
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    }
    messages.shown.clear();
    // A new ScopedSounds starts a new run, which resets the once-only report.
    ScopedSounds next;  // the next run: a failure is reported again, once
    next.playable = false;
    PlayFailSound(0);
    PlayFailSound(0);
    EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
