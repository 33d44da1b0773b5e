#pragma once
// The engines' view over the shared operation feedback of the link: status pictures, step pictures
// (kept per picture here, shown as the topmost visible state), progress bars scaled to the window's
// range, the fail tail and the pass sound. What the feedback view does not cover (step panels, the
// Load step's pictures, the check-sum box) goes to the Copy page's own small interface.
#include <map>
#include <string>

#include "operations/engine_port.h"

struct MainWindowState;

class CopyPageControls {
public:
    virtual ~CopyPageControls() = default;
    virtual void SetPanelEnabled(std::string_view panel, bool enabled) = 0;
    virtual void SetOtherPicture(std::string_view picture, bool visible) = 0;  // e.g. load_n
    virtual std::string SumEditText() const = 0;
    virtual void SetSumEdit(const std::string& text, bool red) = 0;
};

class FeedbackEngineView : public EngineView {
public:
    FeedbackEngineView(MainWindowState& state, CopyPageControls* controls) : state_(state), controls_(controls) {}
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

private:
    MainWindowState& state_;
    CopyPageControls* controls_;
    std::map<std::string, bool, std::less<>> visible_;
    std::map<Bar, int> max_{{Bar::Main, 100}, {Bar::Small, 100}};
    std::string sum_ = "None";
};
