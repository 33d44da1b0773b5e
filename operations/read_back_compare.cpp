// Read-back compare in 64K-address units: the programmer reads the chip, the host compares with the image.
#include <algorithm>
#include <cstring>
#include <vector>

#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

namespace {
constexpr uint32_t kUnitBytes = 0x10000;
constexpr uint32_t kPiece = 0x8000;
constexpr uint8_t kProtectedSystemCode = 4;

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
}  // namespace

enum class CompareKind { Main, ByReadBack, Extra, ExtraVerify };

struct DeviceEngines::ReadBackPlan {
    CompareKind kind = CompareKind::Main;
    const char* step = "confirm";
    BusWidth width = BusWidth::Bits8;
    uint32_t firstUnit = 0;
    uint32_t units = 1;
    uint32_t unitCount = 0;
    uint64_t imageStart = 0;
    uint64_t compareBytes = 0;  // S: bytes compared from the start of the area
    uint16_t routine = OpRead;
};

namespace {

uint64_t MainAddress(const ChipFacts& chip) { return uint64_t{chip.max_address_Mid} * 65536 + chip.max_address_Low; }

}  // namespace

uint8_t DeviceEngines::ConfirmMainArray(int mode) {
    Refresh();
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    ReadBackPlan plan;
    plan.kind = CompareKind::Main;
    plan.width = WidthOf(chip_.Data_Width);
    const uint64_t wordBytes = plan.width == BusWidth::Bits16 ? 2 : 1;
    plan.compareBytes = wordBytes * (MainAddress(chip_) + 1);
    plan.units = static_cast<uint32_t>(std::max<uint64_t>(1, CeilDiv(plan.compareBytes, kUnitBytes * wordBytes)));
    if (plan.compareBytes > 0xFFFF) plan.unitCount = 0;
    else if (plan.width == BusWidth::Bits16) plan.unitCount = chip_.IcSizeBytes > 0xFFFF ? 0 : static_cast<uint32_t>(chip_.IcSizeBytes);
    else plan.unitCount = static_cast<uint32_t>(plan.compareBytes);
    plan.firstUnit = chip_.StartAddress != 0 ? LeadingDecimal(chip_.StartAddressHiText) : 0;

    Show("confirm", "n", false);
    Show("confirm", "h", false);
    Show("confirm", "w", true);
    StoreVoltages(params_, chip_.read);
    if (ConfirmStepBusy) return 0;  // refused while the step handler refreshes: not a pass
    if (mode == 0) {
        for (const char* s : {"n", "h", "w"}) Show("read", s, true);
        if (!link_.PrepareProgrammer()) {
            UnitStepFailed("confirm");
            view_.OperationFailed();
            Show("confirm", "n", true);
            return 0;
        }
    }
    return RunReadBack(plan);
}

uint8_t DeviceEngines::ConfirmByReadBack(int /*mode: every caller prepares here*/) {
    Refresh();
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    ReadBackPlan plan;
    plan.kind = CompareKind::ByReadBack;
    plan.width = WidthOf(chip_.Data_Width);
    const uint64_t wordBytes = plan.width == BusWidth::Bits16 ? 2 : 1;
    const uint64_t A = uint64_t{state_.VerifySizeHi} * 65536 + state_.VerifySizeLow;
    plan.compareBytes = wordBytes * (A + 1) - (state_.HasFuseMap ? 1 : 0);
    plan.units = static_cast<uint32_t>(std::max<uint64_t>(1, CeilDiv(plan.compareBytes, kUnitBytes * wordBytes)));
    if (plan.compareBytes > 0xFFFF) plan.unitCount = 0;
    else if (plan.width == BusWidth::Bits16) plan.unitCount = chip_.IcSizeBytes > 0xFFFF ? 0 : static_cast<uint32_t>(chip_.IcSizeBytes);
    else plan.unitCount = static_cast<uint32_t>(plan.compareBytes);
    plan.firstUnit = chip_.StartAddress != 0 ? LeadingDecimal(chip_.StartAddressHiText) : 0;

    Show("confirm", "n", false);
    Show("confirm", "h", false);
    Show("confirm", "w", true);
    StoreVoltages(params_, chip_.read);
    for (const char* s : {"n", "h", "w"}) Show("read", s, true);
    if (!link_.PrepareProgrammer()) {
        UnitStepFailed("confirm");
        view_.OperationFailed();
        Show("confirm", "n", true);
        return 0;
    }
    return RunReadBack(plan);
}

namespace {
void ExtraPlan(const ChipFacts& chip, BusWidth width, uint64_t& imageStart, uint64_t& bytes, uint32_t& units,
               uint32_t& unitCount) {
    const uint64_t wordBytes = width == BusWidth::Bits16 ? 2 : 1;
    const uint64_t X = uint64_t{chip.ext_address_Hi} * 65536 + chip.ext_address_Low + 1;
    imageStart = wordBytes * (MainAddress(chip) + 1);  // right after the main array, as programmed
    bytes = wordBytes * X;
    units = static_cast<uint32_t>(std::max<uint64_t>(1, CeilDiv(bytes, kUnitBytes * wordBytes)));
    unitCount = bytes < 0x10000 ? static_cast<uint32_t>(bytes) : 0;
}
}  // namespace

uint8_t DeviceEngines::ConfirmExtraArea() {
    Refresh();
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    ReadBackPlan plan;
    plan.kind = CompareKind::Extra;
    plan.width = WidthOf(chip_.Data_Width);
    plan.routine = OpReadExtra;
    ExtraPlan(chip_, plan.width, plan.imageStart, plan.compareBytes, plan.units, plan.unitCount);
    StoreVoltages(params_, chip_.read);
    if (ConfirmStepBusy) return 0;
    return RunReadBack(plan);
}

uint8_t DeviceEngines::VerifyExtraArea() {
    Refresh();
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    ReadBackPlan plan;
    plan.kind = CompareKind::ExtraVerify;
    plan.step = "verify";
    plan.width = WidthOf(chip_.Data_Width);
    plan.routine = OpReadExtra;
    ExtraPlan(chip_, plan.width, plan.imageStart, plan.compareBytes, plan.units, plan.unitCount);
    StoreVoltages(params_, chip_.read);
    return RunReadBack(plan);
}

uint8_t DeviceEngines::RunReadBack(const ReadBackPlan& plan) {
    const char* step = plan.step;
    const bool byReadBack = plan.kind == CompareKind::ByReadBack;
    // Message and fail tail in the order each member has them; `again` adds the second tail.
    auto fail = [&](const char* message, bool again) -> uint8_t {
        if (byReadBack) {
            if (message) ShowMessage(message);
            view_.OperationFailed();
        } else {
            view_.OperationFailed();
            if (message) ShowMessage(message);
            if (message && again) view_.OperationFailed();
        }
        UnitStepFailed(step);
        return 0;
    };

    UseChipImageLayout();
    link_.WaitStep();
    Show(step, "w", true);
    if (plan.width == BusWidth::Unknown) return fail(text::kUnknownDataWidth, false);
    const bool wide = plan.width == BusWidth::Bits16;
    view_.SetBarMax(Bar::Main, static_cast<int>(plan.units));

    std::vector<uint8_t> unit(kUnitBytes);
    std::vector<uint8_t> expected(kPiece);
    bool mismatch = false;
    uint64_t remaining = plan.compareBytes;
    const uint64_t unitStride = wide ? 2 * kUnitBytes : kUnitBytes;
    for (uint32_t n = plan.firstUnit; n < plan.units; ++n) {
        view_.SetBarPosition(Bar::Main, static_cast<int>(n));
        view_.Repaint();
        const uint64_t unitStart = static_cast<uint64_t>(n) * unitStride;
        remaining = unitStart < plan.compareBytes ? plan.compareBytes - unitStart : 0;
        for (int half = 0; half < (wide ? 2 : 1); ++half) {
            if (half == 1 && remaining == 0) break;  // nothing left for the second transfer
            std::fill(unit.begin(), unit.end(), 0xFF);
            SetParam16(params_, param::UnitOffset, half ? 0x8000 : 0);
            SetParam16(params_, param::UnitIndex, n);
            SetParam16(params_, param::UnitCount, plan.unitCount);
            if (!link_.SendChipParameters()) {
                UnitStepFailed(step);
                return 0;  // the send has run its own fail tail
            }
            if (!link_.Request(ReqRunRoutine, DriverAddress, plan.routine))
                return fail(text::kCommand49Fail, true);
            ProgrammerStatus status;
            if (link_.ReadStatus(status) && (!status.Passed())) {
                const bool last = !wide || half == 1;
                const bool isProtected = status.StatusCode() == 0 && status.SystemCode() == kProtectedSystemCode;
                const char* message = byReadBack ? text::kProtectedCantRead
                                      : isProtected ? (last ? text::kProtected : text::kProtectedCantRead)
                                                    : (last ? text::kIcErrorBang : text::kIcError);
                if (plan.kind == CompareKind::Extra && !wide) {
                    ShowMessage(message);
                    view_.OperationFailed();
                    UnitStepFailed(step);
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
                if (byReadBack || !(wide && half == 1)) state_.AutoRunArmed = 1;
                return 0;
            }
            // A status request that fails is not judged here: the window reads below tell.
            for (int piece = 0; piece < 2 && remaining > 0; ++piece) {
                uint8_t* into = unit.data() + piece * kPiece;
                if (!link_.Request(ReqReadWindow, DataWindow, kPiece)) return fail(text::kReadWindowFail, false);
                if (!link_.BulkRead(into, kPiece)) return fail(text::kReadDataFail, false);
                const auto length = static_cast<size_t>(std::min<uint64_t>(remaining, kPiece));
                const uint64_t offset = plan.compareBytes - remaining;
                if (!image_.Read(plan.imageStart + offset, expected.data(), length)) return fail(nullptr, false);
                if (std::memcmp(into, expected.data(), length) != 0) mismatch = true;
                remaining -= length;
            }
        }
    }
    if (plan.kind == CompareKind::Main || byReadBack) state_.SkipExtraCompare = mismatch ? 1 : 0;
    view_.FillBar(Bar::Main);
    if (mismatch) {
        UnitStepFailed(step);
        view_.OperationFailed();
        return 0;
    }
    Show(step, "w", false);
    Show(step, "p", true);
    if (byReadBack && state_.AutoRunActive != 1) view_.SetVisible("Pass", true);
    const bool sound = plan.kind == CompareKind::Main || (byReadBack && state_.AutoRunContinue == 0);
    if (sound && state_.SoundOn == 1 && view_.IsVisible("Pass")) view_.PlayPassSound();
    return 1;
}
