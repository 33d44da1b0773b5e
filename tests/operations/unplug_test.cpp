// The programmer vanishes at every request of an operation: the operation fails, the image in the chunk
// files stays as it was, and the next operation tells the operator the system is in demo mode.
#include "tests/operations/engine_fixture.h"

namespace {

class Unplug : public EngineFixture {};

struct UnplugCase {
    const char* name;
    bool nand;
    bool readsIntoImage;  // its image must hold other bytes than the chip for the sweep to show anything
    std::function<void(DeviceEngines&)> before;  // puts the chip where the operation passes
    std::function<uint8_t(DeviceEngines&)> run;
};

TEST_F(Unplug, AtEveryRequestTheOperationFailsAndTheImageStays) {
    const UnplugCase cases[] = {
        {"program in units", false, false, [](DeviceEngines&) {}, [](DeviceEngines& e) { return e.program_1Click(2); }},
        {"confirm in units", false, false, [](DeviceEngines& e) { e.program_1Click(2); },
         [](DeviceEngines& e) { return e.ConfirmMainArray(0); }},
        {"program blocks", true, false, [](DeviceEngines& e) { e.erase_1Click(0); },
         [](DeviceEngines& e) { return e.ProgramBlocks(); }},
        {"verify blocks", true, false, [](DeviceEngines& e) { e.erase_1Click(0); e.ProgramBlocks(); },
         [](DeviceEngines& e) { return e.verify_1Click(0); }},
        {"read blocks", true, true, [](DeviceEngines&) {}, [](DeviceEngines& e) { return e.ReadBlocks(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Replug();
        sim.ClearFaults();
        if (c.nand) {
            UseNand({2048, 64, 4});
            controls.ProcessBlockEdit = "2";
            FillImage(2 * 2048 * 64, 9, 2048 * 64);
        } else {
            UseLinear(false, 0x1FFFF);
            FillImage(0x20000, 9);
        }
        c.before(Engines());
        ASSERT_EQ(c.run(Engines()), 1) << "the operation must pass before it can fail";
        sim.ClearTranscript();
        ASSERT_EQ(c.run(Engines()), 1);
        const int steps = static_cast<int>(sim.Transcript().size());
        ASSERT_GT(steps, 0) << "a sweep over no step proves nothing";
        // Bytes the chip does not hold: a read that wrote straight into the image would change them.
        if (c.readsIntoImage) FillImage(2 * 2048 * 64, 10, 2048 * 64);
        const auto before = ImageFiles();
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE("unplugged at step " + std::to_string(k));
            sim.Replug();
            sim.ClearFaults();
            sim.UnplugAtStep(k);
            messages.shown.clear();
            view.passSounds = 0;
            ASSERT_EQ(c.run(Engines()), 0);
            EXPECT_EQ(view.passSounds, 0);
            ASSERT_EQ(ImageFiles(), before);
            messages.shown.clear();
            EXPECT_EQ(c.run(Engines()), 0);
            EXPECT_EQ(Texts(messages), (std::vector<std::string>{state.DemoMessage}));
        }
    }
}

}  // namespace
