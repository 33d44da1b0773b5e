#pragma once
// Start-up and the end of the program: the settings file read first, the default chip, the windows in
// their order, the message loop, and the splash.
#include <filesystem>
#include <memory>
#include <string>

class QApplication;
class TLogo;
class TMainForm;
class TSelectICDialog;
class TLoadDlg;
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
    TProgressWindow& ProgressWindow() { return *progressWindow_; }
    TPin_Scan_Message& InsertTest() { return *insertTest_; }
    TLogo* Splash() { return splash_.get(); }

private:
    std::unique_ptr<DataBufferStore> buffer_;  // outlives the windows that show it
    std::unique_ptr<InstalledBackend> backend_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TLogo> splash_;
    std::unique_ptr<TSelectICDialog> selectDialog_;
    std::unique_ptr<TLoadDlg> loadDialog_;
    std::unique_ptr<TProgressWindow> progressWindow_;
    std::unique_ptr<TPin_Scan_Message> insertTest_;
};

// The program: makes its own folder the current one, runs the start-up and the message loop; returns 0.
int WinMain(int argc, char** argv);
