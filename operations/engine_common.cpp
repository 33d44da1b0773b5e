// Step pictures shared by every engine: one stack per Copy step, named <step>_<state>.
#include <string>

#include "buffer/geometry.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

void DeviceEngines::Show(const char* step, const char* state, bool visible) {
    view_.SetVisible(std::string(step) + "_" + state, visible);
}

void DeviceEngines::Working(const char* step) {
    Show(step, "n", false);
    Show(step, "h", false);
    view_.SetVisible("Pass", false);
    Show(step, "w", true);
    view_.SetVisible("Wait", true);
}

void ShowStepFailed(EngineView& view, std::string_view step) {
    if (!step.empty()) {
        for (const char* s : {"_n", "_h", "_w", "_p"}) view.SetVisible(std::string(step) + s, false);
        view.SetVisible(std::string(step) + "_f", true);
    }
    view.SetVisible("Pass", false);
    view.SetVisible("Wait", false);
    view.SetVisible("Fail", true);
}

void DeviceEngines::Failed(const char* step) { ShowStepFailed(view_, step ? step : ""); }

// The operator reads why a step failed over its fail picture and FAIL: never over its working picture
// or the PASS of an earlier step.
void DeviceEngines::FailedWith(const char* step, const std::string& message) {
    Failed(step);
    if (!message.empty()) ShowMessage(message);
}

void DeviceEngines::Passed(const char* step) {
    for (const char* s : {"n", "h", "w"}) Show(step, s, false);
    Show(step, "p", true);
    view_.SetVisible("Pass", true);
}

SparePolicy DeviceEngines::Policy() const {
    return {state_.SpareCheckPos, state_.SpareEccPos, state_.SpareCheckValue};
}

// A step whose set-up failed never began: its fail picture, never the normal one that invites a retry
// as if nothing had happened.
void DeviceEngines::SetUpFailed(const char* step) {
    view_.OperationFailed();
    Failed(step);
}

void DeviceEngines::UnitStepFailed(const char* step) {
    Show(step, "w", false);
    Show(step, "p", false);
    Show(step, "f", true);
}

void DeviceEngines::UseImageLayout(const BlockLayout& layout) { image_.UseLayout(layout.Stride(), layout.blocksPerFile); }

void DeviceEngines::UseChipImageLayout() {
    BlockLayout layout;
    const bool spare = controls_.ProgramNoGenEccCheckBox;
    if (MakeBlockLayout(chip_.keys, state_.BytesPerWord, spare, spare, layout) == LayoutError::None)
        UseImageLayout(layout);
    else
        image_.UseLayout(ChipGeometry::kFallbackBlockBytes,
                         ChipGeometry::kChunkDataBytes / ChipGeometry::kFallbackBlockBytes);
}

// The start of a 64K-unit step: working picture and the step's voltages; false when another start runs,
// whose pictures these are: a start refused touches none of them (its working picture would outlive it).
// False as well for a chip whose size wraps, refused with its fail picture and message.
bool DeviceEngines::BeginUnitStep(const char* step, const Voltages& voltages, uint32_t busy) {
    if (busy != 0) return false;
    if (RefusedForWrappedSize(step)) return false;
    Show(step, "n", false);
    Show(step, "h", false);
    Show(step, "w", true);
    StoreVoltages(params_, voltages);
    return true;
}

// The 64K-unit engine works from the chip's 32-bit size: from a wrapped one it would do less than the chip
// and could pass. FAIL and the step's fail picture go up before the message; a download whose caller names
// no step puts up FAIL alone.
bool DeviceEngines::RefusedForWrappedSize(const char* step) {
    if (!chip_.IcSizeWraps) return false;
    Failed(step);
    view_.OperationFailed();
    ShowMessage(text::kSizeWraps);
    return true;
}

