#pragma once
// What the buffer tools' dialogs (save, block, fill, checksum) read from the rest of the program and
// show on it. Start-up fills it from the main window; tests fill it with their own values.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "buffer/geometry.h"
#include "buffer/progress.h"
#include "operations/spare_ecc.h"

class TLoadDlg;
class TMainForm;

struct BufferToolHost {
    std::function<ChipGeometry()> Geometry;          // the current chip, spare data as the check boxes say
    std::function<uint64_t()> ChipBytes;             // the chip's image; 0 when unknown
    std::function<std::string()> ProcessBlocks;      // ProcessBlockEdit, for the "IC" range
    std::function<std::string()> ValidBlocks;        // ValidBlockEdit, for the "Max" range
    std::function<SparePolicy()> Policy;             // where the fill puts the ECC and the mark
    std::function<void(const std::string&)> ShowSum;  // the main window's SumEdit
    std::filesystem::path settingsIni;               // History_1.ini: the dialogs' sections, [LoadDlg] Name
    std::function<Progress&()> ProgressView;         // unset: the program's progress window
};

// The host over the main window, its chip and the load dialog's spare switch.
BufferToolHost MakeBufferToolHost(TMainForm& form, std::function<TLoadDlg*()> loadDialog);
