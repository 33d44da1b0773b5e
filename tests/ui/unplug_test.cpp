// The programmer pulled out in the middle of a step: the step ends on its fail picture, never on a
// pass, and once the programmer is back the same step passes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/operator_fixture.h"

namespace {

using UnplugTest = OperatorTest;

TEST_F(UnplugTest, AStepCutShortFailsAndPassesOnceTheProgrammerIsBack) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    const std::vector<uint8_t> data = RandomBytes(0x60000, 5);
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, data);
    ASSERT_NE(sim, nullptr);

    struct Step {
        TPictureStack* button;
        const char* name;
        int transfersBeforeUnplug;  // well inside the step's traffic
    } steps[] = {{form.CopyEraseBtn, "erace", 30},
                 {form.CopyProgramBtn, "prog", 60},
                 {form.CopyVerifyBtn, "verify", 60},
                 {form.CopyReadBtn, "read", 60},
                 {form.CopyConfirmBtn, "confirm", 16}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        sim->UnplugAtStep(s.transfersBeforeUnplug);
        Press(s.button);
        EXPECT_EQ(s.button->Top()->Name(), std::string(s.name) + "_f");
        EXPECT_FALSE(form.Pass->Visible());
        messages.shown.clear();

        sim->Replug();
        form.RefreshOperationButtons(0);  // a failed Verify runs again only from its normal picture
        Press(s.button);
        EXPECT_EQ(s.button->Top()->Name(), std::string(s.name) + "_p");
        EXPECT_TRUE(form.Pass->Visible());
        for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;
        messages.shown.clear();
    }
    EXPECT_EQ(sim->ReadChip(0, uint32_t(data.size())), data);
}

}  // namespace
