#pragma once
// The hover, press and release looks of the stacked picture buttons: the engine hides and shows
// pictures and remembers the last one it handled, so moving onto another button restores the old one.
#include <string>
#include <string_view>

// What the engine needs of a picture: its component name and its own visible flag.
class SkinPicture {
public:
    virtual ~SkinPicture() = default;
    virtual const std::string& Name() const = 0;
    virtual void SetShown(bool shown) = 0;
};

class SkinEngine {
public:
    // Tags: "PAGE" for a page background, "DOWN" for a press; any other text acts as "UP".
    void HoverImage(SkinPicture* picture, std::string_view tag);
    void PressImage(SkinPicture* picture, std::string_view tag);
    void ReleaseImage(SkinPicture* picture, std::string_view tag);
    // The mouse left the button `picture` belongs to. When it is LitImage the engine lets it go: coming
    // back to the button lights it again, whatever was shown on the button meanwhile.
    void LeaveImage(SkinPicture* picture);

    SkinPicture* LitImage() const { return lit_; }

private:
    bool LitIsBackground() const;

    SkinPicture* lit_ = nullptr;
};
