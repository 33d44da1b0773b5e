// Closing the main window while a step runs: the step is not cut from under itself (its image files
// stay until it ends) and the window stays until the operator can be asked.
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "link/programmer_setup.h"
#include "tests/ui/operator_fixture.h"

namespace {

// Steps pump messages while they run, as in the program.
class CloseDuringOperationTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        SetEventPump([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override {
        SetEventPump({});
        OperatorTest::TearDown();
    }
};

TEST_F(CloseDuringOperationTest, ProgramRunsToItsEnd) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    const std::vector<uint8_t> data = RandomBytes(0x80000, 3);
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, data);
    ASSERT_NE(sim, nullptr);

    // The operator closes the window (and says Yes, were they asked) while Program runs.
    bool closedDuring = false;
    QTimer::singleShot(0, &form, [&] {
        messages.answers.push_back(MsgAnswer::Yes);
        closedDuring = form.close();
    });
    Press(form.CopyProgramBtn);
    EXPECT_FALSE(closedDuring);
    EXPECT_EQ(form.CopyProgramBtn->Top()->Name(), "prog_p");
    EXPECT_EQ(sim->ReadChip(0, uint32_t(data.size())), data);
    for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;

    // Once the step has ended, closing asks and goes as ever.
    messages.answers.push_back(MsgAnswer::Yes);
    EXPECT_TRUE(form.close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Do you want to exit ?");
}

}  // namespace
