#pragma once
// The device operations of the main window: the 64K-unit engine (program, download, read-back compare,
// protect), the block engine (erase, program, read, verify) and the chip ID and pin-contact checks.
// Results follow the window's conventions: 1 success, 0 failure, except FinishBlockProgram (0 success)
// and CheckPinContact (its codes). Every operation holds the link lock from start to end, so the socket
// watcher's pin checks never cut into one.
#include <cstdint>

#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "operations/block_layout.h"
#include "operations/engine_inputs.h"
#include "operations/engine_port.h"
#include "operations/pin_contact.h"
#include "operations/spare_ecc.h"

struct SocketReading;

class DeviceEngines {
public:
    DeviceEngines(EngineLink& link, EngineView& view, ImageStore& image, ChipRecord& chip,
                  MainWindowState& state, InsertTestView* insertTest = nullptr)
        : link_(link), view_(view), image_(image), record_(chip), params_(chip.DeviceParamBlock), state_(state),
          insertTest_(insertTest) {}

    // Taken before each operation: the engines never read widgets.
    void SetControls(const EngineControls& controls) { controls_ = controls; }

    // 64K units
    uint8_t program_1Click(int mode);
    uint8_t ProgramExtraArea();
    // step: the picture stack of the step that downloads (empty: none of its own), which a failed
    // download ends on its fail picture.
    uint8_t DownloadBuffer(const char* step = "");
    uint8_t ConfirmMainArray(int mode);
    uint8_t ConfirmByReadBack(int mode);
    uint8_t ConfirmExtraArea();
    uint8_t VerifyExtraArea();
    uint8_t ProtectDevice(int mode);

    // blocks
    uint8_t erase_1Click(int mode);
    uint8_t ProgramBlocks(int a = 0, int b = 0);
    uint8_t FinishBlockProgram();
    uint8_t ReadBlocks(int a = 0, int b = 0);
    uint8_t verify_1Click(int mode);

    // checks
    // step: the picture stack of the step the check guards, which a failed check ends on its fail
    // picture before its message shows.
    uint8_t CheckChipId(uint8_t mode, const char* step = nullptr);
    // step: the picture stack of the step the check gates, which a failed request ends on its fail
    // picture before its message shows.
    int CheckPinContact(int mode, const char* step = nullptr);
    // The second half of the pin-contact check on a scan already made (the socket watcher's): the
    // messages of a failed request, or the pin marks, the window's status and its showing.
    int ReportPinContact(const SocketReading& reading, const char* step = nullptr);

    // Sizes of a read-back compare (exposed for the plan builders only).
    struct ReadBackPlanSizes {
        uint32_t firstUnit = 0;
        uint32_t units = 1;
        uint32_t unitCount = 0;
        uint64_t compareBytes = 0;  // S: bytes compared from the start of the area
    };

private:
    enum class CompareKind { Main, ByReadBack, Extra, ExtraVerify };
    struct UnitPlan;
    struct ReadBackPlan;
    enum class PieceResult { Valid, Invalid, Failed };

    uint8_t RunUnits(const UnitPlan& plan);
    uint8_t RunReadBack(const ReadBackPlan& plan);
    bool RefusedBeforeScan(const char* step);
    bool StartBlockOperation(const char* step, bool* driverSent = nullptr);
    bool LayoutFor(const char* step, bool moveSpare, bool imageCarriesSpare, BlockLayout& layout);
    PieceResult ReadBlock(const BlockLayout& layout, uint64_t address, uint8_t* data, uint8_t* spare, const char* step);
    PieceResult WriteBlock(const BlockLayout& layout, uint64_t address, const uint8_t* data, const uint8_t* spare);
    bool SendBlockFields(const BlockLayout& layout, uint64_t pieceAddress, bool sizeHigh, const char* step);
    IoResult LoadImageBlock(const BlockLayout& layout, uint64_t dataBlock, bool generateSpare, uint8_t* data,
                            uint8_t* spare, uint8_t spareFill);
    void Working(const char* step);
    void Failed(const char* step);
    void FailedWith(const char* step, const std::string& message);
    void Passed(const char* step);
    void UnitStepFailed(const char* step);
    void SetUpFailed(const char* step);
    bool BeginUnitStep(const char* step, const Voltages& voltages, uint32_t busy);
    bool RefusedForWrappedSize(const char* step);
    uint8_t ConfirmFirstArea(const ReadBackPlan& plan, bool prepare);
    uint8_t ExtraReadBack(CompareKind kind);
    bool RefusedPastAddressLimit(const char* step, const BlockLayout& layout, uint64_t firstBlock, uint64_t blocks);
    bool BlockAddressFor(const BlockLayout& layout, uint64_t chipBlock, uint64_t& address, const char* step);
    void Show(const char* step, const char* state, bool visible);
    SparePolicy Policy() const;
    void Refresh() { chip_ = ReadChipFacts(record_); }
    void UseImageLayout(const BlockLayout& layout);
    void UseChipImageLayout();  // the 64K-unit engines: the chip's own block layout, or 64 KB blocks

    EngineLink& link_;
    EngineView& view_;
    ImageStore& image_;
    ChipRecord& record_;
    DeviceParamBlock& params_;
    MainWindowState& state_;
    ChipFacts chip_;  // re-read at the start of every operation
    InsertTestView* insertTest_;
    EngineControls controls_;
    bool driverSent_ = false;  // the last ProgramBlocks got its driver onto the programmer
};
