/*
 * Sends end-of-operation feedback through a replaceable OperationView and the sound service.
 * Feedback() returns the installed view, or a recorder when none is installed.
 * RecordingOperationView keeps the latest state of each picture, step and bar in maps, and appends
 * one text event per call using the name helpers. OperationFailed hides the pass and wait
 * pictures, fills ProgressBar2 and may sound a failure. A failed error beep or pass sound is
 * reported in a message box only when TakeSoundFailureReport allows it.
 */
#include "link/operation_feedback.h"

#include <chrono>
#include <thread>

#include "chiplib/main_window_state.h"
#include "platform/message_box.h"

namespace {

constexpr auto kEasyModePause = std::chrono::milliseconds(50);
constexpr const char* kSoundFailed = "Sound Command Fail !!";
constexpr const char* kSoundFailedCaption = "Error";

RecordingOperationView g_defaultView;
// g_view is never null: SetOperationView maps nullptr back to the default recorder.
OperationView* g_view = &g_defaultView;

const char* PictureName(StatusPicture p) {
    switch (p) {
    case StatusPicture::Pass: return "Pass";
    case StatusPicture::Wait: return "Wait";
    case StatusPicture::Fail: return "Fail";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

const char* BarName(ProgressBarId bar) {
    return bar == ProgressBarId::ProgressBar2 ? "ProgressBar2" : "ProgressBar21";
}

const char* StepName(StepButton s) {
    // Indexed by enum value, so this order must match StepButton's eight enumerators, Erase
    // through Test.
    static constexpr const char* kNames[] = {"Erase", "Check", "Program", "Verify",
                                             "Read",  "Confirm", "Security", "Test"};
    return kNames[static_cast<int>(s)];
}

const char* StepPictureName(StepPicture p) {
    // Must follow StepPicture's order: Normal, Wait, Pass, Fail.
    static constexpr const char* kNames[] = {"Normal", "Wait", "Pass", "Fail"};
    return kNames[static_cast<int>(p)];
}

// A sound whose failure the operator is told of, once per run.
void PlayReported(Beep beep) {
    if (!Sounds().Play(beep) && TakeSoundFailureReport()) ShowMessage(kSoundFailed, kSoundFailedCaption, MsgIcon::Error);
}

}  // namespace

std::optional<StepButton> StepOfStack(std::string_view stack) {
    // Matches are exact and case-sensitive, with the stack names spelled as they stand ("erace",
    // "secur"). Test has no stack, so it is never returned.
    static constexpr std::pair<std::string_view, StepButton> kStacks[] = {
        {"erace", StepButton::Erase},   {"check", StepButton::Check}, {"prog", StepButton::Program},
        {"verify", StepButton::Verify}, {"read", StepButton::Read},   {"confirm", StepButton::Confirm},
        {"secur", StepButton::Security}};
    for (const auto& [name, step] : kStacks)
        if (stack == name) return step;
    return std::nullopt;
}

OperationView& Feedback() { return *g_view; }
// The caller keeps ownership of the view, so it must outlive its installation or be replaced
// first.
void SetOperationView(OperationView* view) { g_view = view ? view : &g_defaultView; }

void RecordingOperationView::SetPictureVisible(StatusPicture picture, bool visible) {
    pictureVisible[picture] = visible;
    events.push_back(std::string(PictureName(picture)) + (visible ? " show" : " hide"));
}

void RecordingOperationView::SetStepPicture(StepButton step, StepPicture picture) {
    stepPicture[step] = picture;
    events.push_back(std::string(StepName(step)) + " " + StepPictureName(picture));
}

void RecordingOperationView::SetProgressVisible(ProgressBarId bar, bool visible) {
    progressVisible[bar] = visible;
    events.push_back(std::string(BarName(bar)) + (visible ? " show" : " hide"));
}

void RecordingOperationView::SetProgressPosition(ProgressBarId bar, int position) {
    progressPosition[bar] = position;
    events.push_back(std::string(BarName(bar)) + " " + std::to_string(position));
}

void RecordingOperationView::SetStatusCaption(const std::string& text) {
    caption = text;
    events.push_back("caption " + text);
}

void OperationFailed(const MainWindowState& state) {
    OperationView& view = Feedback();
    view.SetPictureVisible(StatusPicture::Pass, false);
    view.SetPictureVisible(StatusPicture::Wait, false);
    view.SetProgressVisible(ProgressBarId::ProgressBar21, false);
    view.SetProgressVisible(ProgressBarId::ProgressBar2, true);
    // The bar is filled to whatever maximum the view reports; on the recorder that is 100, logged
    // as "ProgressBar2 100".
    view.SetProgressPosition(ProgressBarId::ProgressBar2, view.ProgressMaximum(ProgressBarId::ProgressBar2));
    // Only a SoundOn of exactly 1 sounds; any other value stays silent.
    if (state.SoundOn == 1) PlayFailSound(state.SoundMode);
}

void PlayFailSound(std::uint8_t mode) {
    // Mode 0 plays the error beep through PlayReported, so a failure can raise the message box.
    if (mode == 0) {
        PlayReported(Beep::Error);
        return;
    }
    // Easy mode's beeps are not reported when they fail.
    Sounds().Play(Beep::Default);
    // The pause falls only between the first and second beeps; the second and third play back to
    // back.
    std::this_thread::sleep_for(kEasyModePause);
    Sounds().Play(Beep::Default);
    Sounds().Play(Beep::Default);
}

// Its own sound, not the default beep: the operator tells a pass from a fail by ear.
void PlayPassSound() { PlayReported(Beep::Pass); }
