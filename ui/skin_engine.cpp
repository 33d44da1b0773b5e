/*
 * Hides a picture on hover and press and shows it on release, remembering the last handled picture
 * in lit_; PAGE-tagged pictures are only remembered, never hidden or shown. Moving to another
 * picture shows the previously lit one again unless it is the Main background, and LeaveImage
 * forgets it so the next event starts as the first.
 */
#include "ui/skin_engine.h"

namespace {
constexpr std::string_view kPageTag = "PAGE";
constexpr std::string_view kDownTag = "DOWN";
// The window background is never hidden again when the mouse leaves it.
constexpr std::string_view kBackgroundName = "Main";
}  // namespace

// Called only with lit_ set: every caller returns earlier when it is null.
bool SkinEngine::LitIsBackground() const { return lit_->Name() == kBackgroundName; }

void SkinEngine::HoverImage(SkinPicture* picture, std::string_view tag) {
    const bool page = tag == kPageTag;
    if (lit_ == nullptr) {
        if (!page) picture->SetShown(false);
        lit_ = picture;
        return;
    }
    if (picture == lit_ && tag != kDownTag) return;  // still over the same button
    if (!page) picture->SetShown(false);
    if (picture != lit_ && !LitIsBackground()) lit_->SetShown(true);
    lit_ = picture;
}

void SkinEngine::PressImage(SkinPicture* picture, std::string_view tag) {
    if (tag != kPageTag) picture->SetShown(false);
}

void SkinEngine::ReleaseImage(SkinPicture* picture, std::string_view tag) {
    if (lit_ == nullptr) {
        if (tag != kPageTag) picture->SetShown(true);
        lit_ = picture;
        return;
    }
    if (picture == lit_ && tag != kDownTag) return;
    if (tag != kPageTag) {
        picture->SetShown(true);
        if (picture != lit_ && !LitIsBackground()) lit_->SetShown(true);
    }
    lit_ = picture;
}

void SkinEngine::LeaveImage(SkinPicture* picture) {
    if (picture == lit_) lit_ = nullptr;
}
