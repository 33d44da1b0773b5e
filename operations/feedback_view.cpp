/*
 * FeedbackEngineView turns the engines' picture names, bar positions and check-sum text into calls
 * on the link's shared operation feedback and, where it has none, on the Copy page controls. Every
 * SetVisible is recorded in visible_, and IsVisible reads that record back with defaults for names
 * never set. Step pictures of one stack are reduced to the single StepPicture the stack should
 * show. Each bar keeps an engine-side maximum, and positions are scaled to the window's own range.
 * The sum text is cached, so it can still be read back when controls_ is null.
 */
#include "operations/feedback_view.h"

#include <optional>

#include "chiplib/main_window_state.h"
#include "link/operation_feedback.h"
#include "link/programmer_setup.h"

namespace {

// Only the exact names Pass, Wait and Fail match; any other name, such as "secur_w", returns false
// and leaves `picture` untouched.
bool StatusOf(std::string_view name, StatusPicture& picture) {
    if (name == "Pass") picture = StatusPicture::Pass;
    else if (name == "Wait") picture = StatusPicture::Wait;
    else if (name == "Fail") picture = StatusPicture::Fail;
    else return false;
    return true;
}

ProgressBarId BarOf(Bar bar) { return bar == Bar::Main ? ProgressBarId::ProgressBar2 : ProgressBarId::ProgressBar21; }

}  // namespace

void FeedbackEngineView::SetVisible(std::string_view picture, bool visible) {
    // The new state is recorded before routing, so the stack computation below already sees the
    // picture just set.
    visible_.insert_or_assign(std::string(picture), visible);
    StatusPicture status;
    if (StatusOf(picture, status)) {
        Feedback().SetPictureVisible(status, visible);
        return;
    }
    // A step picture is named "<stack>_<state>", and the text before the first underscore picks
    // the stack: "confirm_w" gives "confirm". A name with no underscore or an unknown stack goes
    // to the controls, and is dropped when there are none.
    const auto cut = picture.find('_');
    const std::optional<StepButton> step =
        cut == std::string_view::npos ? std::nullopt : StepOfStack(picture.substr(0, cut));
    if (!step) {
        if (controls_) controls_->SetOtherPicture(picture, visible);
        return;
    }
    // The stack shows its topmost visible picture: n and h on top, then w, p, f.
    const std::string prefix(picture.substr(0, cut + 1));
    // This goes through IsVisible, so a picture never set takes its default: an untouched "_n"
    // picture counts as visible.
    auto on = [&](const char* s) { return IsVisible(prefix + s); };
    StepPicture shown = StepPicture::Normal;
    // Example: with confirm_n, confirm_h and confirm_w hidden and confirm_p visible, the stack
    // shows Pass; with all five hidden it stays Normal.
    if (on("n") || on("h")) shown = StepPicture::Normal;
    else if (on("w")) shown = StepPicture::Wait;
    else if (on("p")) shown = StepPicture::Pass;
    else if (on("f")) shown = StepPicture::Fail;
    Feedback().SetStepPicture(*step, shown);
}

bool FeedbackEngineView::IsVisible(std::string_view picture) const {
    const auto it = visible_.find(picture);
    if (it != visible_.end()) return it->second;
    // These are the defaults for names never set: Pass and any "…_n" picture are visible,
    // everything else is hidden. The size check keeps "_n" alone from matching.
    return picture == "Pass" || (picture.size() > 2 && picture.substr(picture.size() - 2) == "_n");
}

void FeedbackEngineView::SetEnabled(std::string_view panel, bool enabled) {
    if (controls_) controls_->SetPanelEnabled(panel, enabled);
}

void FeedbackEngineView::ShowBar(Bar bar, bool visible) { Feedback().SetProgressVisible(BarOf(bar), visible); }

// A maximum of zero or below is stored as 1, so SetBarPosition never divides by zero.
void FeedbackEngineView::SetBarMax(Bar bar, int max) { max_[bar] = max > 0 ? max : 1; }

void FeedbackEngineView::SetBarPosition(Bar bar, int position) {
    const int range = Feedback().ProgressMaximum(BarOf(bar));
    // The product is taken in 64 bits and capped at the window's range. Example: max 40 and range
    // 100 give 25 for position 10, and 125 for position 50, which is capped to 100.
    const long long scaled = static_cast<long long>(position) * range / max_[bar];
    Feedback().SetProgressPosition(BarOf(bar), static_cast<int>(scaled > range ? range : scaled));
}

void FeedbackEngineView::FillBar(Bar bar) {
    Feedback().SetProgressPosition(BarOf(bar), Feedback().ProgressMaximum(BarOf(bar)));
}

void FeedbackEngineView::EmptyBar(Bar bar) { Feedback().SetProgressPosition(BarOf(bar), 0); }

void FeedbackEngineView::Repaint() { PumpEvents(); }

void FeedbackEngineView::OperationFailed() {
    ::OperationFailed(state_);
    // Pass and Wait are recorded as hidden after the fail tail, so a later IsVisible("Pass")
    // check, such as the one before the pass sound, reads false.
    visible_["Pass"] = false;
    visible_["Wait"] = false;
}

void FeedbackEngineView::PlayPassSound() { ::PlayPassSound(); }

// Without Copy page controls this returns the last text set here, which is "None" until the first
// SetSumText.
std::string FeedbackEngineView::SumText() const { return controls_ ? controls_->SumEditText() : sum_; }

void FeedbackEngineView::SetSumText(const std::string& text, bool red) {
    sum_ = text;
    if (controls_) controls_->SetSumEdit(text, red);
}
