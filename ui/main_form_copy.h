#pragma once
// What the Copy page's steps run on: the device engines over the programmer link and the chunk-file image,
// drawing on the main window's own pictures, plus the windows the steps open.
#include <map>
#include <memory>
#include <string>

#include "operations/chunk_image.h"
#include "operations/device_engines.h"
#include "operations/programmer_link.h"

class DataBufferStore;
class QWidget;
class TImage;
class TLoadDlg;
class TMainForm;
class TPin_Scan_Message;
class TScanDeviceForm;

inline constexpr int kProgrammerSideFuse = 1;  // Option_Fuse_Type of chips the programmer verifies itself

// The chip has an area beyond its main array (either extra-area address word is set).
bool HasExtraArea(const ChipRecord& chip);

// Marks the window busy for one operation; a second one started from inside the first's message pumping
// is refused.
class OperationScope {
public:
    explicit OperationScope(bool& running) : running_(running), entered_(!running) {
        if (entered_) running_ = true;
    }
    ~OperationScope() {
        if (entered_) running_ = false;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    bool Entered() const { return entered_; }

private:
    bool& running_;
    bool entered_;
};

// The windows and the buffer that live beside the main window (start-up creates them).
struct CopyPageWindows {
    TLoadDlg* loadDialog = nullptr;
    TPin_Scan_Message* insertTest = nullptr;
    DataBufferStore* buffer = nullptr;
};

// The main window's pictures, step panels, progress bars and check-sum box, addressed by name as the
// engines address them.
class MainFormEngineView : public EngineView {
public:
    explicit MainFormEngineView(TMainForm& form);
    void SetVisible(std::string_view picture, bool visible) override;
    bool IsVisible(std::string_view picture) const override;
    void SetEnabled(std::string_view panel, bool enabled) override;
    void ShowBar(Bar bar, bool visible) override;
    void SetBarMax(Bar bar, int max) override;
    void SetBarPosition(Bar bar, int position) override;
    void FillBar(Bar bar) override;
    void EmptyBar(Bar bar) override;
    void Repaint() override;
    void OperationFailed() override;
    void PlayPassSound() override;
    std::string SumText() const override;
    void SetSumText(const std::string& text, bool red) override;

    TImage* Picture(std::string_view name) const;

private:
    TMainForm& form_;
    std::map<std::string, TImage*, std::less<>> pictures_;
    std::map<Bar, int> max_{{Bar::Main, 100}, {Bar::Small, 100}};
};

// Everything the step handlers drive, owned by the main window once start-up has attached it.
struct CopyPage {
    CopyPage(TMainForm& form, const CopyPageWindows& windows);
    ~CopyPage();

    CopyPageWindows windows;
    ProgrammerLink link;
    MainFormEngineView view;
    ChunkImageStore image;
    DeviceEngines engines;
    std::unique_ptr<TScanDeviceForm> scanDevice;
};
