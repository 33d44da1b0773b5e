#pragma once
// Brings the programmer into a known state before every operation: reopen the link, send the FPGA image,
// the chip's parameter block and the driver, clear the spare window and start the FPGA. The pieces are
// public because operations assemble their own sequences from them. Results 1/0.
#include <cstdint>
#include <functional>
#include <optional>

#include "link/operation_feedback.h"

struct ChipRecord;
struct MainWindowState;

// A set-up that fails shows its end before its fail tail and message are up: Pass and Wait hidden, Fail
// shown, and the fail picture of `step` when the caller is one (the no-programmer path runs no fail
// tail: it stays silent).
std::uint32_t PrepareProgrammer(ChipRecord& chip, MainWindowState& state,
                                std::optional<StepButton> step = std::nullopt);
std::uint32_t SendFpgaImage(ChipRecord& chip, MainWindowState& state);
// A piece sent on its own runs the fail tail when it fails; the fail picture of `step`, when the caller is
// one, and FAIL are up before it.
std::uint32_t SendChipParameters(ChipRecord& chip, MainWindowState& state,
                                 std::optional<StepButton> step = std::nullopt);
// Includes ClearProgrammerTable.
std::uint32_t SendDriverImage(ChipRecord& chip, MainWindowState& state, std::optional<StepButton> step = std::nullopt);
std::uint32_t ClearProgrammerTable(ChipRecord& chip, MainWindowState& state);

// Reloads the last chip file and resends the images without reopening the link; reports nothing.
void ReloadDevice(ChipRecord& chip, MainWindowState& state);

// The pause between transfers: hides Pass, pumps events up to 100 times (returning at once on Stop,
// Pass left hidden), then shows Pass again.
void WaitStep(const MainWindowState& state);

// The window installs how pending events are processed (paint and the Stop button); empty = nothing.
// The hook is only called on the thread that installed it, so the socket watcher never pumps.
void SetEventPump(std::function<void()> pump);
void PumpEvents();
