// Programming in 64K-address units: program_1Click, ProgramExtraArea and DownloadBuffer share one loop.
#include <algorithm>
#include <vector>

#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

namespace {
constexpr uint32_t kUnitBytes = 0x10000;
constexpr uint32_t kHalf = 0x8000;  // one window write
constexpr uint32_t kSecondHalfOffset = 0x8000;
}  // namespace

enum class UnitKind { Program, Extra, Download };

struct DeviceEngines::UnitPlan {
    UnitKind kind = UnitKind::Program;
    BusWidth width = BusWidth::Bits8;
    uint32_t firstUnit = 0;
    uint32_t units = 1;
    uint32_t unitCount = 0;         // UnitCount as sent (second 16-bit half may differ, see below)
    uint64_t imageStart = 0;        // where the area starts in the image
    uint64_t areaBytes = 0;         // bytes of the area; beyond them a unit carries 0xFF
    bool secondHalves = false;      // 16-bit units carry a second 64 KB transfer
    const char* step = "prog";      // the pictures a failure ends on (a download: its caller's)
};

namespace {

// Shows the message and the fail tail in the order each operation has them.
struct FailOrder {
    bool messageFirst;
    bool secondTailAfterBuffer;
    bool secondTailAfterRoutine;  // a failed routine start or status request
};

}  // namespace

uint8_t DeviceEngines::program_1Click(int mode) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    UnitPlan plan;
    plan.kind = UnitKind::Program;
    plan.width = WidthOf(chip_.Data_Width);
    const uint64_t A = MainLastAddress(chip_);
    const uint64_t T = plan.width == BusWidth::Bits16 ? 2 * (A + 1) : A;  // the programmer's count
    plan.areaBytes = WordBytes(plan.width) * (A + 1);
    plan.units = UnitsFor(plan.areaBytes, plan.width);
    plan.unitCount = T < 0x10000 ? static_cast<uint32_t>(T) : 0;
    plan.secondHalves = T > 0x10000;
    plan.firstUnit = FirstUnit(chip_);
    if (!BeginUnitStep("prog", chip_.program, ProgramStepBusy)) return 0;  // refused, not passed
    if ((mode == 0 || mode == 2) && !link_.PrepareProgrammer("prog")) {
        SetUpFailed("prog");
        return 0;
    }
    return RunUnits(plan);
}

uint8_t DeviceEngines::ProgramExtraArea() {
    LinkTransaction hold;
    Refresh();
    UnitPlan plan;
    plan.kind = UnitKind::Extra;
    plan.width = WidthOf(chip_.Data_Width);
    const uint64_t E = ExtraWords(chip_);
    plan.imageStart = WordBytes(plan.width) * (MainLastAddress(chip_) + 1);  // right after the main array
    plan.areaBytes = WordBytes(plan.width) * E;
    plan.units = UnitsFor(plan.areaBytes, plan.width);
    if (plan.width == BusWidth::Bits16) {
        const uint64_t count = 2 * E < 0x10000 ? 2 * E : 0;
        plan.unitCount = static_cast<uint32_t>((count - 1) & 0xFFFF);  // each half goes with one less
    } else {
        plan.unitCount = E < 0x10000 ? static_cast<uint32_t>(E) : 0;
    }
    plan.secondHalves = plan.areaBytes > kUnitBytes;
    if (!BeginUnitStep("prog", chip_.program, ProgramStepBusy)) return 0;
    return RunUnits(plan);
}

uint8_t DeviceEngines::DownloadBuffer(const char* step) {
    LinkTransaction hold;
    Refresh();
    UnitPlan plan;
    plan.kind = UnitKind::Download;
    plan.width = WidthOf(chip_.Data_Width);
    const uint64_t S = chip_.IcSizeBytes + 1;
    plan.areaBytes = chip_.IcSizeBytes;
    plan.units = UnitsFor(plan.areaBytes, plan.width);
    plan.unitCount = S < 0x10000 ? static_cast<uint32_t>(S) : 0;
    plan.secondHalves = S > 0x10000;
    plan.step = step;
    if (ProgramStepBusy) return 0;
    if (RefusedForWrappedSize(step)) return 0;
    return RunUnits(plan);
}

uint8_t DeviceEngines::RunUnits(const UnitPlan& plan) {
    const bool steps = plan.kind != UnitKind::Download;  // DownloadBuffer shows no step pictures
    const FailOrder order = plan.kind == UnitKind::Program ? FailOrder{true, false, false}
                            : plan.kind == UnitKind::Extra ? FailOrder{false, true, true}
                                                           : FailOrder{false, true, false};
    enum class Stage { Buffer, Transfer, Routine, Status };
    // The step's fail picture and FAIL come first: the message and the tails never show over its
    // working picture or an earlier PASS.
    auto fail = [&](const char* message, Stage stage) -> uint8_t {
        Failed(plan.step);
        if (message && order.messageFirst) ShowMessage(message);
        view_.OperationFailed();
        if (!order.messageFirst) {
            if (message) ShowMessage(message);
            if ((stage == Stage::Buffer && order.secondTailAfterBuffer) ||
                ((stage == Stage::Routine || stage == Stage::Status) && order.secondTailAfterRoutine))
                view_.OperationFailed();
        }
        return 0;
    };

    UseChipImageLayout();
    link_.WaitStep();
    if (steps) Show("prog", "w", false);
    if (plan.width == BusWidth::Unknown) {
        // Sending nothing and reporting a pass would leave the chip blank behind a green light.
        return fail(text::kUnknownDataWidth, Stage::Transfer);
    }
    // A start unit past the last would program nothing and still report a pass.
    if (plan.firstUnit >= plan.units) return fail(text::kStartPastEnd, Stage::Transfer);
    const bool wide = plan.width == BusWidth::Bits16;
    const uint64_t unitStride = wide ? 2 * kUnitBytes : kUnitBytes;
    if (steps) {
        view_.SetBarMax(Bar::Main, static_cast<int>(plan.units));
        view_.SetBarPosition(Bar::Main, 10);
        if (wide) {
            Show("prog", "w", true);
            Show("prog", "p", false);
            Show("prog", "f", false);
            view_.SetVisible("Pass", false);
            view_.SetVisible("Wait", true);
        }
    }
    std::vector<uint8_t> unit(kUnitBytes);
    for (uint32_t n = plan.firstUnit; n < plan.units; ++n) {
        if (steps) view_.SetBarPosition(Bar::Main, static_cast<int>(n));
        view_.Repaint();
        const int transfers = wide && plan.secondHalves ? 2 : 1;
        for (int half = 0; half < transfers; ++half) {
            const uint64_t offset = n * unitStride + static_cast<uint64_t>(half) * kUnitBytes;
            std::fill(unit.begin(), unit.end(), 0xFF);
            if (offset < plan.areaBytes) {
                const auto length = static_cast<size_t>(std::min<uint64_t>(kUnitBytes, plan.areaBytes - offset));
                if (IoResult read = image_.Read(plan.imageStart + offset, unit.data(), length); !read)
                    return fail(read.message.c_str(), Stage::Transfer);
            }
            SetParam16(params_, param::UnitOffset, half ? kSecondHalfOffset : 0);
            SetParam16(params_, param::UnitIndex, n);
            SetParam16(params_, param::UnitCount, plan.unitCount);
            if (!link_.SendChipParameters(plan.step)) {
                Failed(plan.step);
                return 0;  // the send has run its own fail tail
            }
            if (!wide && steps) {
                view_.SetVisible("Pass", false);
                view_.SetVisible("Wait", true);
            }
            if (!link_.Request(ReqSelectPage, 0, 0)) return fail(text::kSelectPageFail, Stage::Buffer);
            for (int part = 0; part < 2; ++part) {
                if (!link_.Request(ReqWriteWindow, DataWindow, kHalf))
                    return fail(text::kWriteWindowFail, Stage::Transfer);
                if (!link_.BulkWrite(unit.data() + part * kHalf, kHalf)) {
                    const bool extraSecond = plan.kind == UnitKind::Extra && !wide && part == 1;
                    return fail(extraSecond ? text::kWriteDataFail : text::kReadDataFail, Stage::Transfer);
                }
            }
            if (plan.kind == UnitKind::Download) continue;
            Show("prog", "w", true);
            const uint16_t routine = plan.kind == UnitKind::Extra ? OpProgramExtra : OpProgram;
            if (!link_.Request(ReqRunRoutine, DriverAddress, routine))
                return fail(text::kProgramCommandFail, Stage::Routine);
            ProgrammerStatus status;
            if (!link_.ReadStatus(status) || !status.Passed()) return fail(nullptr, Stage::Status);
            Show("prog", "w", false);
            Show("prog", "p", true);
            if (state_.AutoRunActive != 1) view_.SetVisible("Pass", true);
        }
    }
    if (steps) view_.FillBar(Bar::Main);
    if (plan.kind == UnitKind::Program && state_.SoundOn == 1 && view_.IsVisible("Pass") &&
        state_.AutoRunContinue == 0)
        view_.PlayPassSound();
    return 1;
}
