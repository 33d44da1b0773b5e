// The Copy page's steps on the simulated programmer: each step's pictures after pass and fail on a NAND
// and a linear chip, the pin-contact gate's answers, one operation at a time, steps the chip does not
// offer, and the programmer-side verify and checksum.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <numeric>

#include "buffer/chunk_series.h"
#include "buffer/data_buffer.h"
#include "link/device_backend.h"
#include "link/operation_feedback.h"
#include "link/usb_transport.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/sim_environment.h"
#include "sim/sim_programmer.h"
#include "tests/ui/drawn_picture.h"
#include "ui/insert_test.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/scan_device.h"
#include "ui/select_ic_dialog.h"

namespace fs = std::filesystem;

namespace {

struct Chip {
    const char* maker;
    const char* type;
};
constexpr Chip kNand{"SAMSUNG", "K9F1G08U0E"};
constexpr Chip kLinear{"AMD", "AM29F040B"};
constexpr Chip kFuseChip{"AMD", "FUSE1"};  // the linear chip, verified by the programmer
constexpr Chip kProtectable{"AMD", "PROT1"};  // the linear chip with its Security step
// Chips of 4 GiB or more, whose size wraps to 32 bits: a 32 Gbit NAND chip, the linear chip grown to 4 GiB with
// an extra area, and that chip verified by the programmer.
constexpr Chip kNand4G{"SAMSUNG", "NAND4G"};
constexpr Chip kLinear4G{"AMD", "LIN4G"};
constexpr Chip kFuseChip4G{"AMD", "FUSE4G"};

using Handler = int (TMainForm::*)();
using Answer = QPushButton* TPin_Scan_Message::*;

// A program folder copied from the shipped library, the simulated programmer whose socket follows the
// loaded chip, and the main window with the windows its steps open.
class CopyPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_copy_page_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(TOLVAREN_DATA_DIR, dir, fs::copy_options::recursive);
        WriteChipVariants();
        previous = fs::current_path();
        fs::current_path(dir);
        SetAppDir(dir);
        ASSERT_TRUE(EnsureTempFolder());

        sim.SetStrict(true, [](const std::string& violation) { ADD_FAILURE() << violation; });
        SetDeviceBackend(&sim);
        form = std::make_unique<TMainForm>();
        sim.SetChipSource([this] { return std::optional(HintFromChip(form->Chip, form->State)); });
        select = std::make_unique<TSelectICDialog>(*form);
        SelectICDialog = select.get();
        insertTest = std::make_unique<TPin_Scan_Message>(form.get(), form->InsertTestHostForMainWindow());
        loadDialog = std::make_unique<TLoadDlg>(dir / "History_1.ini", form.get());
        form->AttachCopyPage({loadDialog.get(), insertTest.get(), &buffer});
        SetOperationView(form.get());
        SetModalRunner([this](QDialog& dialog) { return Operate(dialog); });
    }
    void TearDown() override {
        SetModalRunner({});
        SetOperationView(nullptr);
        SelectICDialog = nullptr;
        select.reset();
        insertTest.reset();
        loadDialog.reset();
        form.reset();
        UsbCloseDevice();
        SetDeviceBackend(nullptr);
        fs::current_path(previous);
        SetAppDir({});
        fs::remove_all(dir);
    }

    // Variants of shipped chips, each listed under its maker.
    void WriteChipVariants() {
        struct Variant {
            const char* maker;
            const char* base;
            const char* name;
            std::vector<std::string> settings;
        };
        const std::string big = "max_address_Mid=0xFFFF", bigLow = "max_address_Low=0xFFFF";
        const Variant variants[] = {
            {"AMD", "AM29F040B", "FUSE1", {"Option_Fuse_Type=0x01"}},
            {"AMD", "AM29F040B", "PROT1", {"prot_mode=1"}},
            {"SAMSUNG", "K9F1G08U0E", "NAND4G", {"BlockCount=32768", big, bigLow}},
            {"AMD", "AM29F040B", "LIN4G", {big, bigLow, "ext_address_Low=0x0FFF"}},
            {"AMD", "AM29F040B", "FUSE4G", {"Option_Fuse_Type=0x01", big, bigLow}},
        };
        const fs::path index = dir / "Select.ini";
        for (const Variant& v : variants) {
            std::ifstream in(dir / "INI" / v.maker / (std::string(v.base) + ".INI"), std::ios::binary);
            std::ofstream out(dir / "INI" / v.maker / (std::string(v.name) + ".INI"), std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                for (const std::string& setting : v.settings)
                    if (line.rfind(setting.substr(0, setting.find('=') + 1), 0) == 0) line = setting + "\r";
                out << line << "\n";
            }
            const int listed = std::stoi(ReadProfileString(index, v.maker, "Value", "0"), nullptr, 16) + 1;
            char number[5], count[5];  // the index counts in hexadecimal
            std::snprintf(number, sizeof number, "%04X", listed);
            std::snprintf(count, sizeof count, "%X", listed);
            ASSERT_TRUE(WriteProfileString(index, v.maker, number, v.name) &&
                        WriteProfileString(index, v.maker, v.name, std::string(v.maker) + "\\" + v.name + ".INI") &&
                        WriteProfileString(index, v.maker, "Value", count));
        }
    }

    // The chip chosen by the Type step, as the operator chooses it.
    void UseChip(const Chip& chip) {
        chosen = chip;
        ASSERT_EQ(form->type_hClick(), 1);
        ASSERT_EQ(form->Chip.IcFileName, AppDirText() + "\\INI\\" + chip.maker + "\\" + chip.type + ".INI");
        messages.shown.clear();
    }

    // Stands in for the operator at each modal window.
    int Operate(QDialog& dialog) {
        dialog.show();
        if (&dialog == form->ScanDeviceForm()) {
            if (duringModal) duringModal();
            form->ScanDeviceForm()->StartButton->click();
            if (dialog.isVisible()) form->ScanDeviceForm()->ExitButton->click();
        } else if (&dialog == insertTest.get()) {
            ++insertShowings;
            if (duringModal) duringModal();
            if (!dialog.isVisible()) {
                // Left by the test itself, by a key or by closing the window.
            } else if (answers.empty()) {
                ADD_FAILURE() << "Insert Test shown once more than expected";
                insertTest->P_Close->click();
            } else {
                const Answer answer = answers.front();
                answers.erase(answers.begin());
                if (answer == &TPin_Scan_Message::P_Retry) sim.SetSocketEmpty(!seatOnRetry);
                (insertTest.get()->*answer)->click();
            }
        } else if (&dialog == select.get()) {
            select->ManuEdit->setText(chosen.maker);
            select->IcTypeEdit->setText(chosen.type);
            select->OKBtnClick();
        } else if (&dialog == loadDialog.get()) {
            if (leaveLoadDialog) {
                leaveLoadDialog();
            } else {
                loadDialog->NameEdit->setCurrentText(QString::fromStdString(loadFile.string()));
                loadDialog->SetFormatIndex(int(FileFormat::Binary));
                loadDialog->BitBtn2Click();
            }
        }
        dialog.hide();
        return dialog.result();
    }

    // The picture on top of a step's stack, by its suffix.
    std::string Top(const std::string& step) const {
        TImage* top = static_cast<TPictureStack*>(Picture(step + "_o")->Stack())->Top();
        return top->Name().substr(step.size() + 1);
    }
    TImage* Picture(const std::string& name) const {
        for (TPictureStack* stack : form->findChildren<TPictureStack*>())
            for (const auto& p : stack->Pictures())
                if (p->Name() == name) return p.get();
        ADD_FAILURE() << "no picture " << name;
        return form->Pass;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const SimTransfer& t : sim.Transcript()) n += t.Text() == text;
        return n;
    }

    fs::path dir, previous, loadFile;
    ScopedMessages messages;
    ScopedSounds sounds;
    SimProgrammer sim;
    DataBufferStore buffer;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TSelectICDialog> select;
    Chip chosen = kNand;
    std::unique_ptr<TPin_Scan_Message> insertTest;
    std::unique_ptr<TLoadDlg> loadDialog;
    std::vector<Answer> answers;
    bool seatOnRetry = true;
    int insertShowings = 0;
    std::function<void()> duringModal;
    std::function<void()> leaveLoadDialog;  // in place of choosing loadFile and pressing Load
};

struct StepCase {
    Chip chip;
    Handler step;
    const char* stack;
    bool passes;
};

// Each step through its engine on a fresh socket: pass shows _p and Pass, fail shows _f and Fail. The
// linear chip has no page geometry, so the block engine's steps refuse it.
TEST_F(CopyPageTest, EachStepShowsItsPassOrFailPicture) {
    const StepCase cases[] = {
        {kNand, &TMainForm::erace_nClick, "erace", true},    {kNand, &TMainForm::check_nClick, "check", true},
        {kNand, &TMainForm::prog_fClick, "prog", true},      {kNand, &TMainForm::verify_nClick, "verify", true},
        {kNand, &TMainForm::read_nClick, "read", true},      {kNand, &TMainForm::confirm_nClick, "confirm", true},
        {kLinear, &TMainForm::prog_fClick, "prog", true},    {kLinear, &TMainForm::confirm_nClick, "confirm", true},
        {kLinear, &TMainForm::erace_nClick, "erace", false}, {kLinear, &TMainForm::read_nClick, "read", false},
        {kLinear, &TMainForm::verify_nClick, "verify", false}, {kProtectable, &TMainForm::secur_nClick, "secur", true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(c.chip.type) + " " + c.stack);
        UseChip(c.chip);
        EXPECT_EQ((form.get()->*c.step)(), c.passes ? 1 : 0);
        EXPECT_EQ(Top(c.stack), c.passes ? "p" : "f");
        EXPECT_EQ(form->Pass->Visible(), c.passes);
        EXPECT_EQ(form->Fail->Visible() && !form->Wait->Visible(), !c.passes);
        EXPECT_FALSE(form->OperationRunning());
        // The only message: the block engine's refusal of a chip without page geometry.
        EXPECT_EQ(messages.shown.size(), c.passes ? 0u : 1u);
    }
}

// The Program step's pass sound belongs to the 64K-unit path; a NAND chip programs block by block without it.
TEST_F(CopyPageTest, ProgramPlaysThePassSoundOnlyOnALinearChip) {
    const std::pair<Chip, bool> cases[] = {{kNand, false}, {kLinear, true}};
    for (const auto& [chip, passSound] : cases) {
        SCOPED_TRACE(chip.type);
        UseChip(chip);
        form->State.SoundOn = 1;
        sounds.played.clear();
        EXPECT_EQ(form->prog_fClick(), 1);
        EXPECT_EQ(Top("prog"), "p");
        EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), Beep::Pass) > 0, passSound);
    }
}

// A chip selection shows the new chip's steps at once but leaves the AutoRun ticks as the operator set
// them; only the restore at start-up ticks the boxes.
TEST_F(CopyPageTest, AChipSelectionKeepsTheOperatorsAutoRunTicks) {
    UseChip(kProtectable);
    EXPECT_EQ(Top("secur"), "n");
    form->CheckBox1->setChecked(false);
    form->CheckBox3->setChecked(true);
    UseChip(kNand);
    EXPECT_EQ(Top("secur"), "o");  // the new chip offers no Security step
    EXPECT_FALSE(form->CheckBox5->isEnabled());
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
}

struct FaultCase {
    const char* name;
    Handler first, again;  // the step from its normal picture, then from its fail picture
    const char* stack;
    uint16_t routine;  // the programmer is pulled out when the step starts this routine
};

// A lost programmer shows the fail picture; clicking the fail picture runs the step again, which passes once the
// fault is gone.
TEST_F(CopyPageTest, AFailedStepRunsAgainFromItsFailPicture) {
    const FaultCase cases[] = {
        {"erase", &TMainForm::erace_nClick, &TMainForm::erace_fClick, "erace", OpErase},
        {"program", &TMainForm::prog_fClick, &TMainForm::prog_fClick, "prog", OpProgram},
        {"read", &TMainForm::read_nClick, &TMainForm::read_fClick, "read", OpRead},
        {"confirm", &TMainForm::confirm_nClick, &TMainForm::confirm_fClick, "confirm", OpRead},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseChip(kNand);
        sim.UnplugAtRequest(ReqRunRoutine, DriverAddress, c.routine);
        EXPECT_EQ((form.get()->*c.first)(), 0);
        EXPECT_EQ(Top(c.stack), "f");
        EXPECT_FALSE(form->Pass->Visible());
        sim.Replug();
        EXPECT_EQ((form.get()->*c.again)(), 1);
        EXPECT_EQ(Top(c.stack), "p");
        EXPECT_TRUE(form->Pass->Visible());
    }
}

// Security shows its working picture while the programmer protects the chip, whichever of its pictures
// started it: never an earlier run's PASS or FAIL, never OFF.
TEST_F(CopyPageTest, SecurityShowsWorkingWhileTheChipIsProtected) {
    const struct {
        const char* from;
        Handler step;
        bool failBefore;  // an earlier run failed, so the fail picture is the one clicked
    } cases[] = {
        {"its normal picture", &TMainForm::secur_nClick, false},
        {"its pass picture", &TMainForm::secur_pClick, false},
        {"its fail picture", &TMainForm::secur_fClick, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        UseChip(kProtectable);
        if (c.step != &TMainForm::secur_nClick) {
            if (c.failBefore) sim.FailRequest(ReqRunRoutine);
            form->secur_nClick();
            sim.ClearFaults();
            ASSERT_EQ(Top("secur"), c.failBefore ? "f" : "p");
        }
        std::vector<std::string> whileProtecting;
        sim.SetTransferObserver([&](const SimTransfer& t) {
            if (t.request == ReqRunRoutine && t.index == OpProtect) whileProtecting.push_back(Top("secur"));
        });
        EXPECT_EQ((form.get()->*c.step)(), 1);
        sim.SetTransferObserver({});
        EXPECT_EQ(whileProtecting, std::vector<std::string>{"w"});
        EXPECT_EQ(Top("secur"), "p");
    }
}

TEST_F(CopyPageTest, PictureClicksReachTheirHandlers) {
    UseChip(kNand);
    Picture("erace_n")->OnClick();
    EXPECT_EQ(Top("erace"), "p");
    Picture("erace_p")->OnClick();  // the finished button clicked again
    EXPECT_EQ(Count("49 (1000, 0200)") > 1, true);
    EXPECT_EQ(Top("erace"), "p");
    Picture("read_h")->OnClick();
    EXPECT_EQ(Top("read"), "p");
}

struct GateCase {
    const char* name;
    std::vector<Answer> answers;
    bool seatOnRetry;
    bool ran;
};

// The gate before Erase: an empty socket shows the Insert Test window until Ignore, Cancel or a Retry
// that finds the chip seated.
TEST_F(CopyPageTest, PinContactGateFollowsTheAnswers) {
    const GateCase cases[] = {
        {"retry then seated", {&TPin_Scan_Message::P_Retry}, true, true},
        {"ignore", {&TPin_Scan_Message::p_Ignore}, false, true},
        {"cancel", {&TPin_Scan_Message::P_Close}, false, false},
        {"retry twice then cancel",
         {&TPin_Scan_Message::P_Retry, &TPin_Scan_Message::P_Retry, &TPin_Scan_Message::P_Close}, false, false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseChip(kNand);
        sim.ClearTranscript();
        sim.SetSocketEmpty(true);
        answers = c.answers;
        seatOnRetry = c.seatOnRetry;
        insertShowings = 0;
        form->erace_nClick();
        EXPECT_EQ(insertShowings, int(c.answers.size()));
        EXPECT_EQ(Count("49 (1000, 0900)") > 0, c.ran);  // the engine's chip ID check: the step started
        EXPECT_TRUE(answers.empty());
        EXPECT_FALSE(insertTest->isVisible());
        sim.SetSocketEmpty(false);
    }
}

TEST_F(CopyPageTest, GateEndsOnADeadLinkWithOneMessage) {
    for (Handler step : {&TMainForm::erace_nClick, &TMainForm::verify_nClick, &TMainForm::read_nClick}) {
        UseChip(kNand);
        sim.UnplugAtRequest(ReqStartFpga, FpgaStartAddress, kPinScanFpgaIndex);
        insertShowings = 0;
        EXPECT_EQ((form.get()->*step)(), 0);
        EXPECT_EQ(insertShowings, 0);
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_FALSE(form->Pass->Visible());
        sim.Replug();
    }
}

// A step that ends before its work (no programmer, a set-up the programmer refuses, the pin-contact gate
// cancelled or its link lost, a block step refused before the chip was scanned) shows FAIL and its fail picture: never the PASS the refresh before the set-up put up, never
// the pass sound, never a counted pass. A message it shows comes up over FAIL and the step's fail picture
// already: the window is looked at from inside the message service, at the moment the box shows.
TEST_F(CopyPageTest, AStepEndedBeforeItsWorkNeverShowsAPass) {
    struct Flow {
        const char* name;
        Chip chip;
        std::function<int(TMainForm&)> run;
        const char* stack;  // the step's picture stack, or nullptr for AutoRun and Run
        bool gated;         // passes the pin-contact gate
        bool setUp = true;  // prepares the programmer first (a rerun of Confirm uses it as it is)
        bool needsScan = false;  // refused while the valid-block count reads "0"
    };
    auto step = [](Handler h) { return [h](TMainForm& f) { return (f.*h)(); }; };
    const Flow flows[] = {
        {"erase", kNand, step(&TMainForm::erace_nClick), "erace", true},
        {"erase again", kNand, step(&TMainForm::erace_pClick), "erace", false},
        {"check", kNand, step(&TMainForm::check_nClick), "check", true},
        {"check again", kNand, step(&TMainForm::check_pClick), "check", true},
        {"program blocks", kNand, step(&TMainForm::prog_fClick), "prog", false, true, true},
        {"program units", kLinear, step(&TMainForm::prog_fClick), "prog", false},
        {"verify", kNand, step(&TMainForm::verify_nClick), "verify", true, true, true},
        {"read", kNand, step(&TMainForm::read_nClick), "read", true, true, true},
        {"read again", kNand, step(&TMainForm::read_pClick), "read", true, true, true},
        {"confirm by read-back", kNand, step(&TMainForm::confirm_nClick), "confirm", false},
        {"confirm units", kLinear, step(&TMainForm::confirm_nClick), "confirm", false},
        {"confirm units again", kLinear, step(&TMainForm::confirm_pClick), "confirm", false, false},
        {"security", kProtectable, step(&TMainForm::secur_nClick), "secur", false},
        {"security again", kProtectable, step(&TMainForm::secur_pClick), "secur", false},
        {"Run", kNand, step(&TMainForm::Run_HintClick), nullptr, true, true, true},
        {"AutoRun", kNand, [](TMainForm& f) { return f.RunSelectedSteps() == TMainForm::PassOutcome::Passed ? 1 : 0; },
         nullptr, false},
        {"AutoRun button", kNand, [](TMainForm& f) { f.AutoRun_HintClick(); return 0; }, nullptr, false},
        {"load summed by the programmer", kFuseChip, step(&TMainForm::load_hClick), nullptr, false},
    };
    loadFile = dir / "image.bin";
    std::ofstream(loadFile, std::ios::binary) << std::string(3000, '\x5A');
    // What the window shows while each box is up.
    struct AtMessage {
        std::string text;
        bool failOnTop, failDrawn, stepFailed;
    };
    std::vector<AtMessage> atMessages;
    const char* stack = nullptr;
    messages.whileShown = [&](const RecordedMessage& m) {
        if (m.caption == "CheckSum") return;  // the loaded file's sum: the load itself did its work
        const bool failOnTop = form->Fail->Visible() && !form->Pass->Visible() && !form->Wait->Visible();
        atMessages.push_back({m.text, failOnTop, DrawnAs(form->StatusPanel, form->Fail),
                              !stack || (Top(stack) == "f" && DrawnAs(Picture(std::string(stack) + "_o")->Stack(),
                                                                      Picture(std::string(stack) + "_f")))});
    };
    // The Insert Test window of the gate, left by the operator another way than its Cancel button.
    auto leaveInsertTest = [this](std::function<void()> leave) {
        duringModal = [this, leave] {
            if (insertTest->isVisible()) leave();
        };
    };
    struct Cause {
        const char* name;
        bool atGate;  // the socket is empty, so the gate shows the Insert Test window
        std::function<void()> arrange;
        bool unscanned = false;  // only for the steps that need a scanned chip
        bool gateLink = false;   // the gate's own request fails: one message, no Insert Test window
    } const causes[] = {
        {"no programmer", false, [this] { sim.Unplug(); }},
        {"set-up refused", false, [this] { sim.FailRequest(ReqStartFpga); }},
        {"gate cancelled", true, [this] { answers = {&TPin_Scan_Message::P_Close}; }},
        {"gate left with Escape", true,
         [&] {
             leaveInsertTest([this] {
                 QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                 QApplication::sendEvent(insertTest.get(), &escape);
             });
         }},
        {"gate window closed (Alt+F4)", true, [&] { leaveInsertTest([this] { insertTest->close(); }); }},
        {"no valid blocks scanned", false, [this] { form->ValidBlockEdit->setText("0"); }, true},
        {"gate's link lost", false,
         [this] { sim.UnplugAtRequest(ReqStartFpga, FpgaStartAddress, kPinScanFpgaIndex); }, false, true},
    };
    for (const Flow& flow : flows) {
        for (const Cause& cause : causes) {
            if (((cause.atGate || cause.gateLink) && !flow.gated) || (cause.unscanned && !flow.needsScan)) continue;
            SCOPED_TRACE(std::string(flow.name) + ", " + cause.name);
            sim.Replug();
            sim.ClearFaults();
            UseChip(flow.chip);
            form->SetStepBoxStates({true, false, true, true, false, false});
            form->State.SoundOn = 1;
            form->CountLabel->setText("0");
            sim.SetSocketEmpty(cause.atGate);
            insertShowings = 0;
            cause.arrange();
            sounds.played.clear();
            atMessages.clear();
            stack = flow.stack;

            EXPECT_EQ(flow.run(*form), 0);

            if (std::string(cause.name) == "no programmer" && flow.setUp) {
                ASSERT_FALSE(atMessages.empty());
                EXPECT_EQ(atMessages[0].text, form->State.DemoMessage);
            }
            for (const AtMessage& m : atMessages) {
                SCOPED_TRACE("while \"" + m.text + "\" is up");
                EXPECT_TRUE(m.failOnTop) << "Fail shown, Pass and Wait hidden";
                EXPECT_TRUE(m.failDrawn) << "the window draws FAIL";
                EXPECT_TRUE(m.stepFailed) << "the step's fail picture";
            }
            EXPECT_EQ(form->StatusPanel->Top(), form->Fail) << form->StatusPanel->Top()->Name();
            if (flow.stack) {
                EXPECT_EQ(Top(flow.stack), "f");
            }
            EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), Beep::Pass), 0);
            EXPECT_EQ(form->CountLabel->text(), "0");
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(insertShowings, cause.atGate ? 1 : 0);
            EXPECT_FALSE(insertTest->isVisible());
            EXPECT_FALSE(form->OperationRunning());
            answers.clear();
            duringModal = nullptr;
            sim.SetSocketEmpty(false);
        }
    }
}

// While a step runs (here, inside its Insert Test window or the Scan Device window), every other step
// is refused with failure and touches nothing.
TEST_F(CopyPageTest, ASecondOperationIsRefusedWhileOneRuns) {
    UseChip(kNand);
    std::vector<int> refused;
    duringModal = [&] {
        const auto before = sim.Transcript().size();
        for (Handler other : {&TMainForm::verify_nClick, &TMainForm::read_nClick, &TMainForm::prog_fClick,
                              &TMainForm::check_nClick, &TMainForm::load_hClick, &TMainForm::type_hClick})
            refused.push_back((form.get()->*other)());
        EXPECT_EQ(sim.Transcript().size(), before);
    };
    sim.SetSocketEmpty(true);
    answers = {&TPin_Scan_Message::P_Close};
    form->erace_nClick();
    sim.SetSocketEmpty(false);
    form->check_nClick();
    EXPECT_EQ(refused, std::vector<int>(12, 0));
    EXPECT_FALSE(form->OperationRunning());
}

// A step the chip does not offer does nothing, whatever picture is on top; the chip selection shows the
// new chip's steps at once.
TEST_F(CopyPageTest, StepsTheChipDoesNotOfferDoNothing) {
    UseChip(kNand);  // prot_mode 0
    EXPECT_EQ(Top("secur"), "o");
    for (TImage* p : {Picture("secur_n"), Picture("secur_p")}) p->Show();  // as a previous chip left them
    sim.ClearTranscript();
    for (Handler step : {&TMainForm::secur_nClick, &TMainForm::secur_pClick}) EXPECT_EQ((form.get()->*step)(), 0);
    EXPECT_TRUE(sim.Transcript().empty());

    UseChip(kNand);
    EXPECT_EQ(Top("secur"), "o");
    EXPECT_EQ(Top("erace"), "n");
    EXPECT_TRUE(Picture("type_n")->Visible());
    EXPECT_EQ(form->State.AutoRunArmed, 1);
}

// Chips the programmer verifies itself: Confirm runs the compare routine twice, stopping at the first
// failure; Load has the programmer sum the image and shows that sum.
TEST_F(CopyPageTest, ProgrammerSideConfirmRunsTheCompareTwice) {
    struct Case {
        const char* name;
        std::function<void(SimProgrammer&)> inject;
        int runs;
        const char* top;
    } cases[] = {
        {"both pass", [](SimProgrammer&) {}, 2, "p"},
        {"first fails", [](SimProgrammer& s) { s.OverrideStatus(OpVerify, {0x01}, false); }, 1, "f"},
        // The programmer would compare the chip with whatever its memory held before.
        {"the download fails", [](SimProgrammer& s) { s.FailRequest(ReqSelectPage); }, 0, "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseChip(kFuseChip);
        form->State.SoundOn = 1;
        EXPECT_EQ(form->prog_fClick(), 1);
        sim.ClearTranscript();
        sounds.played.clear();
        c.inject(sim);
        const bool passes = std::string(c.top) == "p";
        EXPECT_EQ(form->confirm_nClick(), passes ? 1 : 0);
        EXPECT_EQ(Count("49 (1000, 0600)"), c.runs);
        EXPECT_EQ(Top("confirm"), c.top);
        EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), Beep::Pass), passes ? 1 : 0);
        sim.ClearFaults();
    }
}

TEST_F(CopyPageTest, ProgrammerSideLoadShowsTheProgrammersSum) {
    UseChip(kFuseChip);
    loadFile = dir / "data.bin";
    std::vector<uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    std::ofstream(loadFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(form->load_hClick(), 1);
    // The programmer sums the whole 512 KB download image; unloaded bytes are 0xFF.
    const uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), uint64_t{0}) + 0xFFull * (0x80000 - bytes.size());
    char expected[9];
    std::snprintf(expected, sizeof expected, "%08X", unsigned(sum & 0xFFFF));
    EXPECT_EQ(form->SumEdit->text().toStdString(), expected);
    EXPECT_EQ(form->State.ProgrammerBufferLoaded, 1u);
    EXPECT_EQ(Count("46 (0E00, 0100)"), 1);
    EXPECT_EQ(form->FileBlockEdit->text(), "1");
    EXPECT_EQ(form->LoadPathEdit->text().toStdString(), loadFile.string());
}

// A download that fails leaves the programmer's memory as it was: its sum would not be the loaded file's.
TEST_F(CopyPageTest, ALoadWhoseDownloadFailsShowsNoProgrammersSum) {
    UseChip(kFuseChip);
    loadFile = dir / "data.bin";
    std::ofstream(loadFile, std::ios::binary) << std::string(3000, '\x33');
    sim.ShortBulk(6);  // the set-up's four, the download's parameter block, then its first data
    bool failUp = false;
    messages.whileShown = [&](const RecordedMessage& m) {
        if (m.text == " Read Data Fail") failUp = form->Fail->Visible() && !form->Pass->Visible();
    };
    EXPECT_EQ(form->load_hClick(), 0);
    EXPECT_EQ(Count("49 (1000, 0B00)"), 0);
    EXPECT_EQ(form->State.ProgrammerBufferLoaded, 0u);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, " Read Data Fail");
    EXPECT_TRUE(failUp) << "FAIL while the message is up";
    EXPECT_TRUE(form->Fail->Visible());
}

// A 32 Gbit NAND chip loads with its size wrapped to 0. Erase and Check cover it whole; Program, Verify and
// Read work on its last two blocks, whose byte addresses end at 4 GiB.
TEST_F(CopyPageTest, A32GbitChipRunsItsBlockStepsToTheLastBlock) {
    UseChip(kNand4G);
    EXPECT_TRUE(IcSizeWraps(form->Chip));
    EXPECT_EQ(form->erace_nClick(), 1);
    EXPECT_EQ(form->check_nClick(), 1);
    EXPECT_EQ(form->ValidBlockEdit->text(), "32768");
    form->StartBlockEdit->setText("32766");
    form->ProcessBlockEdit->setText("2");
    const std::pair<Handler, const char*> steps[] = {
        {&TMainForm::prog_fClick, "prog"}, {&TMainForm::verify_nClick, "verify"}, {&TMainForm::read_nClick, "read"}};
    for (const auto& [step, stack] : steps) {
        SCOPED_TRACE(stack);
        EXPECT_EQ((form.get()->*step)(), 1);
        EXPECT_EQ(Top(stack), "p");
    }
    EXPECT_EQ(Count("49 (1000, 0500)"), 2);  // one program routine per block
    EXPECT_TRUE(messages.shown.empty());
}

// Each 64 KB-unit step refuses a chip whose size wraps: its fail picture and FAIL are up while its one message
// shows, and nothing is programmed or compared. Confirm of a linear chip does not go on to refuse its extra
// area a second time.
TEST_F(CopyPageTest, The64KUnitStepsRefuseAChipOf4GiB) {
    struct Flow {
        const char* name;
        Chip chip;
        std::function<int(TMainForm&)> run;
        const char* stack;  // nullptr: the Load step, which has no fail picture
    };
    auto step = [](Handler h) { return [h](TMainForm& f) { return (f.*h)(); }; };
    const Flow flows[] = {
        {"confirm by read-back", kNand4G, step(&TMainForm::confirm_nClick), "confirm"},
        {"program units", kLinear4G, step(&TMainForm::prog_fClick), "prog"},
        {"confirm units and extra area", kLinear4G, step(&TMainForm::confirm_nClick), "confirm"},
        {"confirm units again", kLinear4G, step(&TMainForm::confirm_pClick), "confirm"},
        {"AutoRun's program", kLinear4G,
         [](TMainForm& f) { return f.RunSelectedSteps() == TMainForm::PassOutcome::Passed ? 1 : 0; }, "prog"},
        {"the programmer's compare", kFuseChip4G, step(&TMainForm::confirm_nClick), "confirm"},
        {"the programmer's sum after a load", kFuseChip4G, step(&TMainForm::load_hClick), nullptr},
    };
    loadFile = dir / "image.bin";
    std::ofstream(loadFile, std::ios::binary) << std::string(3000, '\x5A');
    std::vector<std::string> seen;  // each message with what the window showed while it was up
    const char* stack = nullptr;
    messages.whileShown = [&](const RecordedMessage& m) {
        if (m.caption == "CheckSum") return;  // the loaded file's own sum
        const bool failOnTop = form->Fail->Visible() && !form->Pass->Visible() && !form->Wait->Visible() &&
                               DrawnAs(form->StatusPanel, form->Fail);
        const bool stepFailed = !stack || (Top(stack) == "f" && DrawnAs(Picture(std::string(stack) + "_o")->Stack(),
                                                                         Picture(std::string(stack) + "_f")));
        seen.push_back(m.text + (failOnTop ? " over FAIL" : "") + (stepFailed ? "" : ", step not failed"));
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        UseChip(flow.chip);
        ASSERT_TRUE(IcSizeWraps(form->Chip));
        form->SetStepBoxStates({false, false, true, false, false, false});
        form->State.SoundOn = 1;
        sounds.played.clear();
        sim.ClearTranscript();
        seen.clear();
        stack = flow.stack;
        EXPECT_EQ(flow.run(*form), 0);
        EXPECT_EQ(seen, std::vector<std::string>{std::string(text::kSizeWraps) + " over FAIL"});
        EXPECT_EQ(form->StatusPanel->Top(), form->Fail);
        if (flow.stack) {
            EXPECT_EQ(Top(flow.stack), "f");
        }
        EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), Beep::Pass), 0);
        for (uint16_t routine : {OpProgram, OpRead, OpReadExtra, OpVerify, OpChecksum}) {
            char run[32];
            std::snprintf(run, sizeof run, "49 (1000, %04X)", routine);
            EXPECT_EQ(Count(run), 0) << run;
        }
        EXPECT_FALSE(form->OperationRunning());
    }
}

}  // namespace

namespace {

std::vector<uint8_t> Bytes(std::size_t count, unsigned seed) {
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = uint8_t((i * 131 + seed) >> 3);
    return bytes;
}

void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

constexpr std::size_t kNandBlock = 2048 * 64;

TEST_F(CopyPageTest, ALoadLeavesItsBlockInTheBuffer) {
    UseChip(kNand);
    loadFile = dir / "four.bin";
    const auto bytes = Bytes(4 * kNandBlock - 100, 1);
    WriteFile(loadFile, bytes);
    EXPECT_EQ(form->load_hClick(), 1);
    // The new block count refills the buffer before the load puts the image's first block there.
    EXPECT_EQ(form->ProcessBlockEdit->text(), "4");
    ASSERT_GE(buffer.GetBufferSize(), kNandBlock);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kNandBlock, buffer.Bytes().begin()));
}

TEST_F(CopyPageTest, LeavingTheLoadDialogAnyWayButLoadLoadsNothing) {
    UseChip(kNand);
    loadFile = dir / "first.bin";
    WriteFile(loadFile, Bytes(3 * kNandBlock, 2));
    const fs::path other = dir / "other.bin";
    WriteFile(other, Bytes(kNandBlock, 9));
    const auto image = [] {
        std::ifstream in(TempFolder() / "temp0.bin", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    struct Way {
        const char* what;
        std::function<void(TLoadDlg&)> leave;
    };
    const Way ways[] = {
        {"Cancel", [](TLoadDlg& d) { d.BitBtn3->click(); }},
        {"Escape",
         [](TLoadDlg& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
        {"close box", [](TLoadDlg& d) { d.close(); }},
    };
    for (const Way& way : ways) {
        for (bool typed : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (typed ? " after typing another name" : ""));
            // After a successful load, which left [LoadDlg] OK at 1.
            leaveLoadDialog = {};
            ASSERT_EQ(form->load_hClick(), 1);
            ASSERT_EQ(ReadProfileString(dir / "History_1.ini", "LoadDlg", "OK", ""), "1");
            const auto imageBefore = image();
            const std::vector<uint8_t> bufferBefore(buffer.Bytes().begin(), buffer.Bytes().end());
            const QString blocks = form->FileBlockEdit->text(), sum = form->SumEdit->text();
            const QString path = form->LoadPathEdit->text();
            leaveLoadDialog = [&] {
                if (typed) loadDialog->NameEdit->setCurrentText(QString::fromStdString(other.string()));
                way.leave(*loadDialog);
            };
            messages.shown.clear();
            EXPECT_EQ(form->load_hClick(), 0);
            EXPECT_EQ(ReadProfileString(dir / "History_1.ini", "LoadDlg", "OK", ""), "0");
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_TRUE(image() == imageBefore);
            EXPECT_TRUE(std::equal(bufferBefore.begin(), bufferBefore.end(), buffer.Bytes().begin()));
            EXPECT_EQ(form->FileBlockEdit->text(), blocks);
            EXPECT_EQ(form->SumEdit->text(), sum);
            EXPECT_EQ(form->LoadPathEdit->text(), path);
        }
    }
}

}  // namespace
