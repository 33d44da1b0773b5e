#pragma once
// Start-up and the end of the program: the settings file read first, the default chip, the windows in
// their order, the message loop, and the splash.
#include <filesystem>
#include <memory>
#include <string>

#include "ui/buffer_tool_host.h"

class QApplication;
class TLogo;
class TMainForm;
class TSelectICDialog;
class TLoadDlg;
class TFillDataDialog;
class TGetSumDialog;
class TBlockDialog;
class TProgressWindow;
class TPin_Scan_Message;
class DataBufferStore;
class InstalledBackend;

// Steps before the windows: reads [System] Type and, when [SelectDlg] IcFileName names no existing file,
// writes the default chip with `currentDir`. Returns whether the splash is to show.
bool ReadStartupSettings(const std::filesystem::path& settingsFile, const std::string& currentDir);

// Everything that lives from start-up to exit.
class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows the main window, which restores the chip; the splash stays in front of it.
    void Show();
    TMainForm& MainForm() { return *mainForm_; }
    TSelectICDialog& SelectDialog() { return *selectDialog_; }
    TLoadDlg& LoadDialog() { return *loadDialog_; }
    TFillDataDialog& FillTool() { return *fillDialog_; }
    TGetSumDialog& SumTool() { return *sumDialog_; }
    TBlockDialog& BlockTool() { return *blockDialog_; }
    // What the buffer tools' dialogs work with; the save dialog is made from it at each Save.
    const BufferToolHost& ToolHost() const { return toolHost_; }
    TProgressWindow& ProgressWindow() { return *progressWindow_; }
    TPin_Scan_Message& InsertTest() { return *insertTest_; }
    DataBufferStore& Buffer() { return *buffer_; }
    TLogo* Splash() { return splash_.get(); }

private:
    std::unique_ptr<DataBufferStore> buffer_;  // outlives the windows that show it
    std::unique_ptr<InstalledBackend> backend_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TLogo> splash_;
    std::unique_ptr<TSelectICDialog> selectDialog_;
    BufferToolHost toolHost_;
    std::unique_ptr<TFillDataDialog> fillDialog_;
    std::unique_ptr<TGetSumDialog> sumDialog_;
    std::unique_ptr<TBlockDialog> blockDialog_;
    std::unique_ptr<TLoadDlg> loadDialog_;
    std::unique_ptr<TProgressWindow> progressWindow_;
    std::unique_ptr<TPin_Scan_Message> insertTest_;
};

// The program: makes its own folder the current one, runs the start-up and the message loop; returns 0.
// A folder another running copy holds, or one it cannot lock, is said in a message and the program
// returns 1 before it reads or writes anything there.
int WinMain(int argc, char** argv);
