// Read-back compare in 64K-address units: the programmer reads the chip, the host compares with the image.
#include <algorithm>
#include <cstring>
#include <vector>

#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

namespace {
// A unit is 64 KB of host buffer, filled by up to two window reads per transfer.
constexpr uint32_t kUnitBytes = 0x10000;
constexpr uint32_t kPiece = 0x8000;
// When a failed status carries status code 0 together with this system code, the "already
// protected" messages are chosen.
constexpr uint8_t kProtectedSystemCode = 4;
}  // namespace

// kind decides the messages, the pass sound and the flags set. step names the picture stack.
// imageStart is the image address the compared area starts at, and routine is the programmer
// routine run for each transfer.
struct DeviceEngines::ReadBackPlan : ReadBackPlanSizes {
    CompareKind kind = CompareKind::Main;
    const char* step = "confirm";
    BusWidth width = BusWidth::Bits8;
    uint64_t imageStart = 0;
    uint16_t routine = OpRead;
};

namespace {

// The main array's compare: S bytes from the start, UnitCount as the programmer takes it.
void SizeFirstArea(DeviceEngines::ReadBackPlanSizes& sizes, const ChipFacts& chip, BusWidth width, uint64_t lastWord,
                   bool fuseMap) {
    // The compare size is word bytes × (last word + 1), one byte less with a fuse map. Example:
    // last word 0x7FFF at one byte per word gives 0x8000 bytes.
    sizes.compareBytes = WordBytes(width) * (lastWord + 1) - (fuseMap ? 1 : 0);
    sizes.units = UnitsFor(sizes.compareBytes, width);
    // UnitCount is 0 for areas above 0xFFFF bytes. Otherwise it is the compare size, except on
    // 16-bit chips, where it is the chip size (0 if that is above 0xFFFF).
    if (sizes.compareBytes > 0xFFFF) sizes.unitCount = 0;
    else if (width == BusWidth::Bits16) sizes.unitCount = chip.IcSizeBytes > 0xFFFF ? 0 : static_cast<uint32_t>(chip.IcSizeBytes);
    else sizes.unitCount = static_cast<uint32_t>(sizes.compareBytes);
    sizes.firstUnit = FirstUnit(chip);
}

}  // namespace

uint8_t DeviceEngines::ConfirmFirstArea(const ReadBackPlan& plan, bool prepare) {
    // Only the Main kind passes ConfirmStepBusy as its busy flag; ByReadBack passes 0.
    if (!BeginUnitStep("confirm", chip_.read, plan.kind == CompareKind::Main ? ConfirmStepBusy : 0))
        return 0;  // refused while the step handler refreshes: not a pass
    if (prepare) {
        for (const char* s : {"n", "h", "w"}) Show("read", s, true);
        if (!link_.PrepareProgrammer("confirm")) {
            SetUpFailed("confirm");
            return 0;
        }
    }
    return RunReadBack(plan);
}

uint8_t DeviceEngines::ConfirmMainArray(int mode) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    ReadBackPlan plan;
    plan.kind = CompareKind::Main;
    plan.width = WidthOf(chip_.Data_Width);
    SizeFirstArea(plan, chip_, plan.width, MainLastAddress(chip_), false);
    // Only mode 0 shows the read stack and runs the set-up before the read-back.
    return ConfirmFirstArea(plan, mode == 0);
}

uint8_t DeviceEngines::ConfirmByReadBack(int /*mode: every caller prepares here*/) {
    LinkTransaction hold;
    Refresh();
    ReadBackPlan plan;
    plan.kind = CompareKind::ByReadBack;
    plan.width = WidthOf(chip_.Data_Width);
    // Example: VerifySizeHi 1 and VerifySizeLow 0x2345 give last word 0x12345.
    const uint64_t lastWord = uint64_t{state_.VerifySizeHi} * 65536 + state_.VerifySizeLow;
    SizeFirstArea(plan, chip_, plan.width, lastWord, state_.HasFuseMap != 0);
    return ConfirmFirstArea(plan, true);
}

uint8_t DeviceEngines::ExtraReadBack(CompareKind kind) {
    LinkTransaction hold;
    Refresh();
    ReadBackPlan plan;
    plan.kind = kind;
    plan.step = kind == CompareKind::ExtraVerify ? "verify" : "confirm";
    plan.width = WidthOf(chip_.Data_Width);
    plan.routine = OpReadExtra;
    plan.imageStart = WordBytes(plan.width) * (MainLastAddress(chip_) + 1);  // where the program put it
    plan.compareBytes = WordBytes(plan.width) * ExtraWords(chip_);
    plan.units = UnitsFor(plan.compareBytes, plan.width);
    // For the extra area, UnitCount is sent only when the area is under 64 KB; otherwise it is 0.
    plan.unitCount = plan.compareBytes < 0x10000 ? static_cast<uint32_t>(plan.compareBytes) : 0;
    // Only Extra passes ConfirmStepBusy, and neither extra kind runs the set-up here.
    if (!BeginUnitStep(plan.step, chip_.read, kind == CompareKind::Extra ? ConfirmStepBusy : 0)) return 0;
    return RunReadBack(plan);
}

uint8_t DeviceEngines::ConfirmExtraArea() { return ExtraReadBack(CompareKind::Extra); }

uint8_t DeviceEngines::VerifyExtraArea() { return ExtraReadBack(CompareKind::ExtraVerify); }

uint8_t DeviceEngines::RunReadBack(const ReadBackPlan& plan) {
    const char* step = plan.step;
    const bool byReadBack = plan.kind == CompareKind::ByReadBack;
    // Message and fail tail in the order each member has them, `again` adding the second tail; the
    // step's fail picture and FAIL before both, never its working picture under the message.
    auto fail = [&](const char* message, bool again) -> uint8_t {
        // ByReadBack shows its message and then the fail tail. The other kinds run the tail first,
        // then the message, and a second tail when `again` is set and there is a message. It
        // always returns 0.
        Failed(step);
        if (byReadBack) {
            if (message) ShowMessage(message);
            view_.OperationFailed();
        } else {
            view_.OperationFailed();
            if (message) ShowMessage(message);
            if (message && again) view_.OperationFailed();
        }
        return 0;
    };

    // The image layout is set before any image read below.
    UseChipImageLayout();
    link_.WaitStep();
    Show(step, "w", true);
    // The width and start checks come after the working picture is up, so their failure replaces
    // it with the fail picture.
    if (plan.width == BusWidth::Unknown) return fail(text::kUnknownDataWidth, false);
    // A start unit past the last would compare nothing and still report a pass.
    if (plan.firstUnit >= plan.units) return fail(text::kStartPastEnd, false);
    const bool wide = plan.width == BusWidth::Bits16;
    view_.SetBarMax(Bar::Main, static_cast<int>(plan.units));

    std::vector<uint8_t> unit(kUnitBytes);
    std::vector<uint8_t> expected(kPiece);
    bool mismatch = false;
    uint64_t remaining = plan.compareBytes;
    // A 16-bit unit spans twice the bytes, one transfer per half.
    const uint64_t unitStride = wide ? 2 * kUnitBytes : kUnitBytes;
    for (uint32_t n = plan.firstUnit; n < plan.units; ++n) {
        view_.SetBarPosition(Bar::Main, static_cast<int>(n));
        view_.Repaint();
        const uint64_t unitStart = static_cast<uint64_t>(n) * unitStride;
        // `remaining` is recomputed from the unit's start, so units before firstUnit are skipped.
        // Example: 8-bit, compareBytes 0x18000 and n = 1 give unitStart 0x10000 and remaining
        // 0x8000, which is one piece.
        remaining = unitStart < plan.compareBytes ? plan.compareBytes - unitStart : 0;
        for (int half = 0; half < (wide ? 2 : 1); ++half) {
            // A 16-bit unit always takes both transfers; one with nothing left to compare reads no piece.
            std::fill(unit.begin(), unit.end(), 0xFF);
            SetParam16(params_, param::UnitOffset, half ? 0x8000 : 0);
            SetParam16(params_, param::UnitIndex, n);
            SetParam16(params_, param::UnitCount, plan.unitCount);
            // The parameter block is sent again for every transfer, because offset and index
            // change each time.
            if (!link_.SendChipParameters(step)) {
                Failed(step);
                return 0;  // the send has run its own fail tail
            }
            if (!link_.Request(ReqRunRoutine, DriverAddress, plan.routine))
                return fail(text::kCommand49Fail, true);
            ProgrammerStatus status;
            // Without the status nothing says the routine read the chip: the window may hold old data.
            if (!link_.ReadStatus(status)) return fail(nullptr, false);
            if (!status.Passed()) {
                // The first half of a 16-bit unit gets the "Can't read" wording; the last transfer
                // gets "already Protected" or "IC Error!!".
                const bool last = !wide || half == 1;
                const bool isProtected = status.StatusCode() == 0 && status.SystemCode() == kProtectedSystemCode;
                const char* message = byReadBack ? text::kProtectedCantRead
                                      : isProtected ? (last ? text::kProtected : text::kProtectedCantRead)
                                                    : (last ? text::kIcErrorBang : text::kIcError);
                // An 8-bit Extra read fails with one tail through FailedWith; every other kind
                // goes through `fail` with the second tail.
                if (plan.kind == CompareKind::Extra && !wide) {
                    FailedWith(step, message);
                    view_.OperationFailed();
                } else {
                    fail(message, true);
                }
                // The chip cannot be read: the other Copy steps become usable again.
                view_.SetEnabled("Panel7", true);
                view_.SetEnabled("CopyReadBtn", true);
                for (const char* s : {"n", "h", "w"}) Show("load", s, true);
                if (!byReadBack) {
                    view_.SetEnabled("CopyEraseBtn", true);
                    view_.SetEnabled("CopyCheckBtn", true);
                    for (const char* s : {"n", "h", "w"}) {
                        Show("erace", s, true);
                        Show("check", s, true);
                    }
                }
                Show("confirm", "n", true);
                Show("confirm", "w", true);
                // AutoRunArmed is left alone only when the second half of a 16-bit unit fails in a
                // kind other than ByReadBack.
                if (byReadBack || !(wide && half == 1)) state_.AutoRunArmed = 1;
                return 0;
            }
            // Bytes past `length` in a piece keep 0xFF and are never compared; the loop stops once
            // nothing remains.
            for (int piece = 0; piece < 2 && remaining > 0; ++piece) {
                uint8_t* into = unit.data() + piece * kPiece;
                if (!link_.Request(ReqReadWindow, DataWindow, kPiece)) return fail(text::kReadWindowFail, false);
                if (!link_.BulkRead(into, kPiece)) return fail(text::kReadDataFail, false);
                const auto length = static_cast<size_t>(std::min<uint64_t>(remaining, kPiece));
                // The offset comes from `remaining`, so the chip bytes and the image bytes advance
                // together.
                const uint64_t offset = plan.compareBytes - remaining;
                if (IoResult read = image_.Read(plan.imageStart + offset, expected.data(), length); !read)
                    return fail(read.message.c_str(), false);
                // A mismatch does not stop the loop: every unit is still read, and the bar reaches
                // its end.
                if (std::memcmp(into, expected.data(), length) != 0) mismatch = true;
                remaining -= length;
            }
        }
    }
    // Only Main and ByReadBack set SkipExtraCompare; the extra kinds leave it as it was.
    if (plan.kind == CompareKind::Main || byReadBack) state_.SkipExtraCompare = mismatch ? 1 : 0;
    view_.FillBar(Bar::Main);
    if (mismatch) {
        UnitStepFailed(step);
        view_.OperationFailed();
        return 0;
    }
    Show(step, "w", false);
    Show(step, "p", true);
    // Only ByReadBack raises Pass, and only outside auto-run. Main may still sound if Pass is
    // already visible; the extra kinds never sound.
    if (byReadBack && state_.AutoRunActive != 1) view_.SetVisible("Pass", true);
    const bool sound = plan.kind == CompareKind::Main || (byReadBack && state_.AutoRunContinue == 0);
    if (sound && state_.SoundOn == 1 && view_.IsVisible("Pass")) view_.PlayPassSound();
    return 1;
}
