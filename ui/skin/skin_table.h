#pragma once
// The one table of skin pictures: the generator draws every row, the windows load them by name.
// Stacked kinds expand into several pictures named by suffix.
#include <cstddef>
#include <string_view>

namespace skin {

enum class Kind {
    TitleButton,  // X, X_Hint, X_Down: an icon button of the title bar
    PanelButton,  // X, X_Hint, X_Down: a captioned button (AutoRun, Run, Stop, Edit page tools)
    Step4,        // X_o, X_w, X_h, X_n: a Copy page step without pass or fail
    Step6,        // X_o, X_f, X_p, X_w, X_h, X_n: a Copy page step with pass and fail
    Status,       // one status picture (Pass, Wait, Fail)
    Single,       // one small picture (logo, program icon, Edit page images)
    Backdrop,     // one large JPEG picture
    Led,          // one lamp picture in 16 colours, lens drawn in lime
};

struct Entry {
    std::string_view name;
    int width;
    int height;
    Kind kind;
    std::string_view caption;  // text or icon name drawn on the picture
};

inline constexpr Entry kPictures[] = {
    // Title bar
    {"Setup", 40, 30, Kind::TitleButton, "gear"},
    {"Multi", 40, 30, Kind::TitleButton, "sliders"},
    {"Help", 40, 30, Kind::TitleButton, "info"},
    {"Exit", 40, 30, Kind::TitleButton, "power"},
    // AutoRun, Run, Stop
    {"AutoRun", 92, 40, Kind::PanelButton, "AutoRun"},
    {"Run", 92, 40, Kind::PanelButton, "Run"},
    {"Stop", 92, 40, Kind::PanelButton, "Stop"},
    // Edit page tools
    {"CheckSum", 58, 30, Kind::PanelButton, "Sum"},
    {"Find", 58, 30, Kind::PanelButton, "Find"},
    {"FindNext", 58, 30, Kind::PanelButton, "Next"},
    {"Block", 58, 30, Kind::PanelButton, "Block"},
    {"Fill", 58, 30, Kind::PanelButton, "Fill"},
    {"v", 58, 30, Kind::PanelButton, "Ok"},
    {"x", 58, 30, Kind::PanelButton, "Cancel"},
    {"EditOk_Image", 30, 30, Kind::Single, "ok"},
    {"EditCancel_Image", 30, 30, Kind::Single, "cancel"},
    // Copy page steps
    {"type", 74, 52, Kind::Step4, "Type"},
    {"load", 74, 52, Kind::Step4, "Load"},
    {"save", 74, 52, Kind::Step4, "Save"},
    {"edit", 74, 52, Kind::Step4, "Edit"},
    {"erace", 82, 60, Kind::Step6, "Erase"},
    {"check", 82, 60, Kind::Step6, "Check"},
    {"prog", 82, 60, Kind::Step6, "Program"},
    {"verify", 82, 60, Kind::Step6, "Verify"},
    {"read", 82, 60, Kind::Step6, "Read"},
    {"confirm", 82, 60, Kind::Step6, "Confirm"},
    {"secur", 82, 60, Kind::Step6, "Security"},
    {"test", 82, 60, Kind::Step6, "Test"},
    // Status
    {"Pass", 132, 74, Kind::Status, "PASS"},
    {"Wait", 132, 74, Kind::Status, "WAIT"},
    {"Fail", 132, 74, Kind::Status, "FAIL"},
    // Small pictures
    {"SLogo", 120, 30, Kind::Single, "logo"},
    {"ProgramIcon", 40, 40, Kind::Single, "icon"},
    // Large pictures
    {"Main", 640, 440, Kind::Backdrop, "main"},
    {"Copy_Page", 626, 386, Kind::Backdrop, "copy"},
    {"Edit_Page", 626, 386, Kind::Backdrop, "edit"},
    {"Logo", 447, 319, Kind::Backdrop, "splash"},
    {"EditPanel", 616, 300, Kind::Backdrop, "panel"},
    // Lamps, one per style
    {"ALEDSM", 16, 16, Kind::Led, "round"},
    {"ALEDLG", 22, 22, Kind::Led, "round"},
    {"ALEDSQSM", 16, 16, Kind::Led, "square"},
    {"ALEDSQLG", 22, 22, Kind::Led, "square"},
    {"ALEDVT", 14, 22, Kind::Led, "bar"},
    {"ALEDHZ", 22, 14, Kind::Led, "bar"},
};

// The picture names a kind expands into, bottom of the stack first.
struct Suffixes {
    const std::string_view* items;
    std::size_t count;
};
inline constexpr std::string_view kButtonSuffixes[] = {"_Down", "_Hint", ""};
inline constexpr std::string_view kStep4Suffixes[] = {"_o", "_w", "_h", "_n"};
inline constexpr std::string_view kStep6Suffixes[] = {"_o", "_f", "_p", "_w", "_h", "_n"};
inline constexpr std::string_view kNoSuffix[] = {""};

constexpr Suffixes SuffixesOf(Kind kind) {
    switch (kind) {
    case Kind::TitleButton:
    case Kind::PanelButton: return {kButtonSuffixes, 3};
    case Kind::Step4: return {kStep4Suffixes, 4};
    case Kind::Step6: return {kStep6Suffixes, 6};
    default: return {kNoSuffix, 1};
    }
}

// Large pictures are JPEG, the rest PNG.
constexpr std::string_view FileExtension(Kind kind) { return kind == Kind::Backdrop ? ".jpg" : ".png"; }

}  // namespace skin
