// The skin engine over plain pictures: which picture shows after each mouse event sequence.
#include "ui/skin_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// FakePicture records its shown state and counts every SetShown call, even one that repeats the
// current value. This lets a case tell a picture the engine never touched apart from one it hid
// and showed again. Each picture starts shown.
class FakePicture : public SkinPicture {
public:
    explicit FakePicture(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const override { return name_; }
    void SetShown(bool shown) override {
        shown_ = shown;
        ++changes;
    }
    bool shown_ = true;
    int changes = 0;

private:
    std::string name_;
};

// Show: a picture shown by other code than the engine (the step refresh shows the normal pictures).
enum class Op { Hover, Press, Release, Leave, Show };
// Step is one event. The picture field is a key into the map built below. The tag is passed to the
// engine as it stands: empty, "PAGE", "DOWN", "UP" or any other string. Leave and Show ignore the
// tag.
struct Step {
    Op op;
    const char* picture;
    const char* tag;
};
// Case holds a description, the events in order, the pictures expected hidden at the end and the
// name of the picture the engine should report as lit.
struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<const char*> hidden;  // every other picture is shown
    const char* lit;  // nullptr: none
};

// Google Test prints this description for a failing parameter instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SkinEngineTable : public ::testing::TestWithParam<Case> {};

TEST_P(SkinEngineTable, LeavesThePicturesAsTheButtonsShouldLook) {
    const Case& c = GetParam();
    // A fresh set of pictures for each case, all shown. Map nodes never move, so the pointers
    // handed to the engine stay valid while more pictures are emplaced.
    std::map<std::string, FakePicture> pictures;
    for (const char* name : {"Main", "Copy_Page", "Setup", "Setup_Hint", "Setup_Down", "Help", "Help_Hint", "Exit_Hint"})
        pictures.emplace(name, FakePicture(name));
    SkinEngine engine;
    for (const Step& s : c.steps) {
        // at() throws on a name missing from the list above, so a misspelt picture in the table
        // fails the case instead of adding a picture.
        FakePicture* p = &pictures.at(s.picture);
        switch (s.op) {
        case Op::Hover: engine.HoverImage(p, s.tag); break;
        case Op::Press: engine.PressImage(p, s.tag); break;
        case Op::Release: engine.ReleaseImage(p, s.tag); break;
        case Op::Leave: engine.LeaveImage(p); break;
        // Show goes straight to the picture, so the engine is not told that its hidden picture is
        // visible again.
        case Op::Show: p->SetShown(true); break;
        }
    }
    // All eight pictures are checked, not just those the case names, so a picture hidden by
    // mistake anywhere is caught.
    for (auto& [name, picture] : pictures) {
        const bool expect_hidden = std::find_if(c.hidden.begin(), c.hidden.end(),
                                                [&](const char* h) { return name == h; }) != c.hidden.end();
        EXPECT_EQ(picture.shown_, !expect_hidden) << c.what << ": " << name;
    }
    if (c.lit == nullptr) {
        EXPECT_EQ(engine.LitImage(), nullptr) << c.what;
    } else {
        // ASSERT stops the case here, so Name() is never called on a null lit picture.
        ASSERT_NE(engine.LitImage(), nullptr) << c.what;
        EXPECT_EQ(engine.LitImage()->Name(), c.lit) << c.what;
    }
    // Main is hovered with the PAGE tag in several cases and may become lit, yet its SetShown must
    // never be called.
    EXPECT_EQ(pictures.at("Main").changes, 0) << c.what << ": the background is never hidden or shown";
}

// Worked example, press and release: hovering Setup hides Setup. The DOWN press hides Setup_Hint
// too, with Setup still lit. The UP release shows both again and makes Setup_Hint the lit picture.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SkinEngineTable,
    ::testing::Values(
        Case{"hover shows the hover look", {{Op::Hover, "Setup", ""}}, {"Setup"}, "Setup"},
        Case{"a page background is remembered but not hidden", {{Op::Hover, "Copy_Page", "PAGE"}}, {}, "Copy_Page"},
        Case{"Options straight onto About",
             {{Op::Hover, "Setup", ""}, {Op::Hover, "Help", ""}}, {"Help"}, "Help"},
        Case{"button onto the background returns it to normal",
             {{Op::Hover, "Setup", ""}, {Op::Hover, "Main", "PAGE"}}, {}, "Main"},
        Case{"from the background onto a button leaves the background alone",
             {{Op::Hover, "Main", "PAGE"}, {Op::Hover, "Setup", ""}}, {"Setup"}, "Setup"},
        Case{"moving over the same button again changes nothing",
             {{Op::Hover, "Setup", ""}, {Op::Hover, "Setup", ""}}, {"Setup"}, "Setup"},
        Case{"press keeps the pressed look and the lit picture",
             {{Op::Hover, "Setup", ""}, {Op::Press, "Setup_Hint", "DOWN"}}, {"Setup", "Setup_Hint"}, "Setup"},
        Case{"press and release ends in the normal look",
             {{Op::Hover, "Setup", ""}, {Op::Press, "Setup_Hint", "DOWN"}, {Op::Release, "Setup_Hint", "UP"}},
             {}, "Setup_Hint"},
        Case{"a pressed picture hovered with DOWN is handled again",
             {{Op::Hover, "Setup", ""}, {Op::Hover, "Setup", "DOWN"}}, {"Setup"}, "Setup"},
        Case{"release with nothing lit shows the picture",
             {{Op::Press, "Exit_Hint", "DOWN"}, {Op::Release, "Exit_Hint", "UP"}}, {}, "Exit_Hint"},
        Case{"release on the lit picture with an UP tag does nothing",
             {{Op::Hover, "Setup", ""}, {Op::Release, "Setup", "UP"}}, {"Setup"}, "Setup"},
        Case{"any other tag acts as UP",
             {{Op::Hover, "Setup", ""}, {Op::Hover, "Help", "Help.bmp"}}, {"Help"}, "Help"},
        Case{"leaving the lit button lets it go", {{Op::Hover, "Setup", ""}, {Op::Leave, "Setup", ""}}, {"Setup"}, nullptr},
        Case{"leaving another button keeps the lit one",
             {{Op::Hover, "Setup", ""}, {Op::Leave, "Help", ""}}, {"Setup"}, "Setup"},
        Case{"back on a button left and shown meanwhile, its hover look comes again",
             {{Op::Hover, "Setup", ""}, {Op::Leave, "Setup", ""}, {Op::Show, "Setup", ""}, {Op::Hover, "Setup", ""}},
             {"Setup"}, "Setup"},
        Case{"a release after leaving shows the released picture",
             {{Op::Hover, "Setup", ""}, {Op::Leave, "Setup", ""}, {Op::Show, "Setup", ""},
              {Op::Release, "Setup_Hint", "UP"}},
             {}, "Setup_Hint"}));

}  // namespace
