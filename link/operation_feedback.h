#pragma once
// How every device operation ends where the operator sees and hears it: the fail tail and the two
// sounds, over a small view of the main window's status pictures, step pictures and progress bars.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

struct MainWindowState;

enum class StatusPicture { Pass, Wait, Fail };
enum class StepButton { Erase, Check, Program, Verify, Read, Confirm, Security, Test };
enum class StepPicture { Normal, Wait, Pass, Fail };
enum class ProgressBarId { ProgressBar2, ProgressBar21 };

// The step whose picture stack is named `stack` ("erace", "check", "prog", "verify", "read", "confirm",
// "secur"), or none.
std::optional<StepButton> StepOfStack(std::string_view stack);

// What the operations may change on the main window. The window implements it with its widgets; calls
// may come from the socket watcher's thread, so the window marshals them to its own.
class OperationView {
public:
    virtual ~OperationView() = default;
    virtual void SetPictureVisible(StatusPicture picture, bool visible) = 0;
    virtual void SetStepPicture(StepButton step, StepPicture picture) = 0;
    virtual void SetProgressVisible(ProgressBarId bar, bool visible) = 0;
    virtual void SetProgressPosition(ProgressBarId bar, int position) = 0;
    virtual int ProgressMaximum(ProgressBarId bar) const = 0;
    virtual void SetStatusCaption(const std::string& text) = 0;
    // First line of the chip list box ("First Setup" until a chip was chosen).
    virtual std::string SelectedTypeFirstLine() const = 0;
};

// The view in use; the default one remembers like the recorder and shows nothing.
OperationView& Feedback();
void SetOperationView(OperationView* view);  // nullptr restores the default; caller keeps ownership

// Remembers what the operator would see, in order (tests, and the default view).
class RecordingOperationView : public OperationView {
public:
    std::map<StatusPicture, bool> pictureVisible{{StatusPicture::Pass, true},
                                                 {StatusPicture::Wait, false},
                                                 {StatusPicture::Fail, false}};
    std::map<StepButton, StepPicture> stepPicture;
    std::map<ProgressBarId, bool> progressVisible{{ProgressBarId::ProgressBar2, true},
                                                  {ProgressBarId::ProgressBar21, true}};
    std::map<ProgressBarId, int> progressPosition{{ProgressBarId::ProgressBar2, 0},
                                                  {ProgressBarId::ProgressBar21, 0}};
    std::string caption;
    std::string selectedTypeLine = "HYNIX";
    std::vector<std::string> events;  // "Pass hide", "ProgressBar2 100", "Erase Fail", "caption X", ...

    void SetPictureVisible(StatusPicture picture, bool visible) override;
    void SetStepPicture(StepButton step, StepPicture picture) override;
    void SetProgressVisible(ProgressBarId bar, bool visible) override;
    void SetProgressPosition(ProgressBarId bar, int position) override;
    int ProgressMaximum(ProgressBarId) const override { return kProgressMaximum; }
    void SetStatusCaption(const std::string& text) override;
    std::string SelectedTypeFirstLine() const override { return selectedTypeLine; }

    static constexpr int kProgressMaximum = 100;
};

// Installs a recorder for the lifetime of a scope (tests).
using ScopedOperationView = ScopedService<OperationView, RecordingOperationView, SetOperationView>;

// The fail tail: Pass and Wait hidden, ProgressBar21 hidden, ProgressBar2 full, fail sound when SoundOn is 1.
void OperationFailed(const MainWindowState& state);
// mode 0: one error beep; any other mode: a default beep, 50 ms, two more. A failed error beep or pass
// sound shows "Sound Command Fail !!" once per run; Easy mode's beeps fail silently.
void PlayFailSound(std::uint8_t mode);
void PlayPassSound();
