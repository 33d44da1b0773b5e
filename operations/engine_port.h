#pragma once
// The seams of the device engines: the programmer requests they send, the screen they report to, the image
// they read and write, and the parameter-block words they patch. The window and the link implement them;
// tests put recorders and the simulated programmer behind them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "buffer/chunk_series.h"
#include "chiplib/param_block.h"
#include "link/programmer_requests.h"

// The two requests a scan of the socket needs. Every call returns false when the transfer failed.
class RequestLink {
public:
    virtual ~RequestLink() = default;
    // One vendor OUT request without data stage (announcing a bulk transfer where it does).
    virtual bool Request(uint8_t request, uint16_t value, uint16_t index) = 0;
    virtual bool ReadStatus(ProgrammerStatus& status) = 0;
};

// The programmer as the engines use it. Every call returns false when the transfer failed.
class EngineLink : public RequestLink {
public:
    // The whole set-up, with its own messages and fail tail; `step` (the picture stack of the step that
    // asks, or empty) shows its fail picture while a message of the set-up is up.
    virtual bool PrepareProgrammer(std::string_view step) = 0;
    // The two pieces an operation sends again, each with its own fail tail; `step` as above.
    virtual bool SendDriverImage(std::string_view step) = 0;
    virtual bool SendChipParameters(std::string_view step) = 0;  // the chip record's parameter block as patched
    virtual bool CheckProgrammerStatus() = 0;  // explains a failed status itself
    virtual void WaitStep() = 0;               // pumps the window once before the first unit
    virtual bool BulkWrite(const uint8_t* data, uint32_t length) = 0;
    virtual bool BulkRead(uint8_t* data, uint32_t length) = 0;
};

enum class Bar { Main, Small };  // ProgressBar2, ProgressBar21

// The main window as the engines see it: pictures by their names (step pictures, Pass, Wait, Fail),
// the two progress bars, the check-sum box and the shared fail tail and pass sound.
class EngineView {
public:
    virtual ~EngineView() = default;
    virtual void SetVisible(std::string_view picture, bool visible) = 0;
    virtual bool IsVisible(std::string_view picture) const = 0;
    virtual void SetEnabled(std::string_view panel, bool enabled) = 0;  // step panels
    virtual void ShowBar(Bar bar, bool visible) = 0;
    virtual void SetBarMax(Bar bar, int max) = 0;
    virtual void SetBarPosition(Bar bar, int position) = 0;
    virtual void FillBar(Bar bar) = 0;   // position := max
    virtual void EmptyBar(Bar bar) = 0;  // position := min
    virtual void Repaint() = 0;          // paint now, so a long operation never looks hung
    virtual void OperationFailed() = 0;  // the shared fail tail
    virtual void PlayPassSound() = 0;
    virtual std::string SumText() const = 0;
    virtual void SetSumText(const std::string& text, bool red) = 0;
};

// A step that failed, or never began: its fail picture and FAIL on top, whatever it showed before. An
// empty step (one without pictures of its own, or none known) shows FAIL alone.
void ShowStepFailed(EngineView& view, std::string_view step);

// A new image being written; it replaces the old one only on Commit, so a failed read keeps the old image.
// A failure carries the operator's message: the engine shows it once the step shows FAIL.
class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    virtual IoResult Write(uint64_t address, const uint8_t* data, size_t length) = 0;
    virtual IoResult Commit() = 0;
};

// The image in the chunk files, by 64-bit address; missing data reads as 0xFF. A failed file operation
// returns the operator's message without showing it: the step that reads shows its FAIL first.
class ImageStore {
public:
    virtual ~ImageStore() = default;
    // How blocks lie in the files for the operation that follows: bytes per stored block (spare included
    // when the image carries it) and blocks per chunk file.
    virtual void UseLayout(uint64_t blockBytes, uint64_t blocksPerFile) = 0;
    virtual IoResult Read(uint64_t address, uint8_t* data, size_t length) = 0;
    virtual bool ChunkFileExistsAt(uint64_t address) const = 0;  // the file holding this address
    virtual std::unique_ptr<ImageWriter> BeginReplace() = 0;
};

// A voltage triplet of the chip record (tenths of a volt), stored as the active set of an operation.
struct Voltages {
    uint16_t vcc = 0, vpp = 0, vhh = 0;
};
inline void StoreVoltages(DeviceParamBlock& block, const Voltages& v) {
    SetParam16(block, param::ActiveVcc, v.vcc);
    SetParam16(block, param::ActiveVpp, v.vpp);
    SetParam16(block, param::vc2, v.vhh);  // the operation's VHH goes to vc2, not ActiveVhh
}
