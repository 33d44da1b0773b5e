// The engines' view over the shared operation feedback: a step's stack shows its topmost visible picture,
// bars are scaled to the window's range, and the rest reaches the Copy page's own controls.
#include "operations/feedback_view.h"

#include <gtest/gtest.h>

#include "chiplib/main_window_state.h"
#include "link/operation_feedback.h"

namespace {

// Logs each call the view forwards to the Copy page as text, in order, and keeps the sum text it
// was given.
class RecordingCopyPage : public CopyPageControls {
public:
    std::vector<std::string> calls;
    std::string sum = "None";
    void SetPanelEnabled(std::string_view panel, bool e) override { calls.push_back(std::string(panel) + (e ? " on" : " off")); }
    void SetOtherPicture(std::string_view p, bool v) override { calls.push_back(std::string(p) + (v ? " show" : " hide")); }
    std::string SumEditText() const override { return sum; }
    void SetSumEdit(const std::string& text, bool red) override {
        sum = text;
        calls.push_back("sum " + text + (red ? " red" : ""));
    }
};

TEST(FeedbackEngineView, StepStacksShowTheirTopmostVisiblePicture) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> changes;
        // The changes are applied in order, and the step shows the first visible picture from n,
        // h, w, p, f. In the last case prog_f is shown and then prog_n, which sits above it, so
        // the step reads Normal.
        StepPicture shown;
    } cases[] = {
        {"working", {{"prog_n", false}, {"prog_h", false}, {"prog_w", true}}, StepPicture::Wait},
        {"passed", {{"prog_n", false}, {"prog_h", false}, {"prog_w", false}, {"prog_p", true}}, StepPicture::Pass},
        {"failed", {{"prog_n", false}, {"prog_h", false}, {"prog_w", false}, {"prog_p", false}, {"prog_f", true}},
         StepPicture::Fail},
        {"failed, then normal on top", {{"prog_w", false}, {"prog_p", false}, {"prog_f", true}, {"prog_n", true}},
         StepPicture::Normal},
    };
    for (const auto& c : cases) {
        ScopedOperationView feedback;
        MainWindowState state;
        // No Copy page here, since step pictures go to the shared feedback only.
        FeedbackEngineView view(state, nullptr);
        for (auto [picture, visible] : c.changes) view.SetVisible(picture, visible);
        EXPECT_EQ(feedback.stepPicture[StepButton::Program], c.shown) << c.name;
    }
}

TEST(FeedbackEngineView, BarsScaleAndTheRestGoesToTheCopyPage) {
    ScopedOperationView feedback;
    MainWindowState state;
    RecordingCopyPage page;
    FeedbackEngineView view(state, &page);
    view.SetBarMax(Bar::Main, 300);
    // 150 of a 300 range is half way, which shows as 50 on the shared bar.
    view.SetBarPosition(Bar::Main, 150);
    EXPECT_EQ(feedback.progressPosition[ProgressBarId::ProgressBar2], 50);
    view.FillBar(Bar::Main);
    // Filling sets the shared bar to its own maximum, whatever range the view was given.
    EXPECT_EQ(feedback.progressPosition[ProgressBarId::ProgressBar2], RecordingOperationView::kProgressMaximum);
    view.SetVisible("Pass", false);
    EXPECT_FALSE(feedback.pictureVisible[StatusPicture::Pass]);
    // The Pass picture lives in the shared feedback, and IsVisible reads it back from there.
    EXPECT_FALSE(view.IsVisible("Pass"));
    view.SetVisible("load_n", true);
    view.SetEnabled("CopyReadBtn", true);
    view.SetSumText("0000ABCD", true);
    EXPECT_EQ(view.SumText(), "0000ABCD");
    // Only load_n, the button and the sum reach the Copy page; the bar and Pass calls above leave
    // no entry.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"load_n show", "CopyReadBtn on", "sum 0000ABCD red"}));
}

}  // namespace
