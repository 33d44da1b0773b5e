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
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

#include "buffer/chunk_series.h"
#include "buffer/data_buffer.h"
#include "link/device_backend.h"
#include "link/operation_feedback.h"
#include "link/programmer_setup.h"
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
constexpr Chip kBigNand{"SAMSUNG", "BIG1"};    // the NAND chip with 8388608 blocks: 1 TiB

// The variant of a chip grown to 4 GiB.
Chip GrownTo4GiB(const Chip& chip) {
    const std::string_view type = chip.type;
    if (type == kNand.type) return kNand4G;
    if (type == kFuseChip.type) return kFuseChip4G;
    return kLinear4G;
}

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
            {"SAMSUNG", "K9F1G08U0E", "BIG1", {"BlockCount=8388608"}},  // 1 TiB of blocks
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

// A Read whose own part file is deleted under it (the program folder half deleted while it reads): FAIL in
// the big status picture while the message naming the file is up, never PASS, and the old image stays.
TEST_F(CopyPageTest, AReadWhosePartFileIsDeletedUnderItEndsOnFail) {
    UseChip(kNand);
    form->StartBlockEdit->setText("0");
    form->ProcessBlockEdit->setText("2");
    const fs::path image = TempFolder() / "temp0.bin", part = TempFolder() / "DestTemp0.bin";
    const std::string old(5000, 'Z');
    std::ofstream(image, std::ios::binary) << old;
    int reads = 0;
    sim.SetTransferObserver([&](const SimTransfer& t) {
        // Block 1's read routine: block 0 is in the part file by then.
        if (t.request == ReqRunRoutine && t.index == OpRead && ++reads == 2) fs::remove(part);
    });
    const std::string said = "The file " + part.string() + " was deleted while Tolvaren was writing the image !";
    bool failUp = false;
    messages.whileShown = [&](const RecordedMessage& m) {
        if (m.text == said) failUp = form->Fail->Visible() && !form->Pass->Visible();
    };
    EXPECT_EQ(form->read_nClick(), 0);
    sim.SetTransferObserver({});
    messages.whileShown = {};
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(Top("read"), "f");
    EXPECT_TRUE(failUp) << "FAIL while the message is up";
    EXPECT_TRUE(form->Fail->Visible());
    EXPECT_FALSE(form->Pass->Visible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, said);
    std::ifstream in(image, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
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

// A step, Run or AutoRun pass that does not pass shows FAIL and the step's fail picture: never the PASS
// the refresh before the set-up put up, never a step picture left working, never the pass sound, never a
// counted pass. It may end before its work (no programmer, a set-up the programmer refuses, the gate
// cancelled or its link lost, a block step refused before the chip was scanned, a chip file that no
// longer loads) or fail in it (a block past 4 GiB, another chip in the socket, a routine that never ran,
// an image it cannot read). Every message it shows comes up over all that already: the window is looked
// at, and grabbed, from inside the message service at the moment each box shows.
TEST_F(CopyPageTest, AStepThatDoesNotPassShowsFailUnderEveryMessage) {
    struct Flow {
        const char* name;
        Chip chip;
        std::function<int(TMainForm&)> run;
        const char* stack = nullptr;  // the step's picture stack; none for AutoRun, Run and Load
        bool gated = false;           // passes the pin-contact gate
        bool setUp = true;            // prepares the programmer first (else it uses it as an earlier step left it)
        bool needsScan = false;       // refused while the valid-block count reads "0"
        bool reloads = false;         // loads its chip file again first
        bool blocks = false;          // the block engine on the chip: its ID checked, its byte addresses 32-bit
        bool programsBlocks = false;  // programs blocks, then runs the finishing routine
        bool readsImage = false;      // takes data from the image's chunk files to the chip or to compare
        bool selectsPage = false;     // sends the image through the programmer's page window
        bool readsBack = false;       // Confirm reading the chip back: an unreadable chip hands the steps back
        bool chipless = false;        // passes without a chip: the programmer sums its own buffer
        bool sized = false;           // works in 64 KB units from the chip's size
    };
    auto step = [](Handler h) { return [h](TMainForm& f) { return (f.*h)(); }; };
    const Flow flows[] = {
        {.name = "erase", .chip = kNand, .run = step(&TMainForm::erace_nClick), .stack = "erace", .gated = true,
         .reloads = true, .blocks = true},
        {.name = "erase again", .chip = kNand, .run = step(&TMainForm::erace_pClick), .stack = "erace", .blocks = true},
        {.name = "check", .chip = kNand, .run = step(&TMainForm::check_nClick), .stack = "check", .gated = true,
         .reloads = true, .blocks = true},
        {.name = "check again", .chip = kNand, .run = step(&TMainForm::check_pClick), .stack = "check", .gated = true,
         .reloads = true, .blocks = true},
        {.name = "program blocks", .chip = kNand, .run = step(&TMainForm::prog_fClick), .stack = "prog",
         .needsScan = true, .blocks = true, .programsBlocks = true, .readsImage = true},
        {.name = "program units", .chip = kLinear, .run = step(&TMainForm::prog_fClick), .stack = "prog",
         .readsImage = true, .selectsPage = true, .sized = true},
        {.name = "verify", .chip = kNand, .run = step(&TMainForm::verify_nClick), .stack = "verify", .gated = true,
         .needsScan = true, .blocks = true, .readsImage = true},
        {.name = "read", .chip = kNand, .run = step(&TMainForm::read_nClick), .stack = "read", .gated = true,
         .needsScan = true, .reloads = true, .blocks = true},
        {.name = "read again", .chip = kNand, .run = step(&TMainForm::read_pClick), .stack = "read", .gated = true,
         .needsScan = true, .reloads = true, .blocks = true},
        {.name = "confirm by read-back", .chip = kNand, .run = step(&TMainForm::confirm_nClick), .stack = "confirm",
         .readsImage = true, .readsBack = true, .sized = true},
        {.name = "confirm units", .chip = kLinear, .run = step(&TMainForm::confirm_nClick), .stack = "confirm",
         .readsImage = true, .readsBack = true, .sized = true},
        {.name = "confirm units again", .chip = kLinear, .run = step(&TMainForm::confirm_pClick), .stack = "confirm",
         .setUp = false, .readsImage = true, .readsBack = true, .sized = true},
        {.name = "confirm by the programmer", .chip = kFuseChip, .run = step(&TMainForm::confirm_nClick),
         .stack = "confirm", .setUp = false, .readsImage = true, .selectsPage = true, .sized = true},
        {.name = "security", .chip = kProtectable, .run = step(&TMainForm::secur_nClick), .stack = "secur"},
        {.name = "security again", .chip = kProtectable, .run = step(&TMainForm::secur_pClick), .stack = "secur"},
        {.name = "Run", .chip = kNand, .run = step(&TMainForm::Run_HintClick), .gated = true, .needsScan = true,
         .reloads = true, .blocks = true, .programsBlocks = true, .readsImage = true},
        {.name = "AutoRun", .chip = kNand,
         .run = [](TMainForm& f) { return f.RunSelectedSteps() == TMainForm::PassOutcome::Passed ? 1 : 0; },
         .blocks = true, .programsBlocks = true, .readsImage = true},
        {.name = "AutoRun button", .chip = kNand, .run = [](TMainForm& f) { f.AutoRun_HintClick(); return 0; },
         .blocks = true, .programsBlocks = true, .readsImage = true},
        {.name = "load summed by the programmer", .chip = kFuseChip, .run = step(&TMainForm::load_hClick),
         .selectsPage = true, .chipless = true, .sized = true},
    };
    loadFile = dir / "image.bin";
    std::ofstream(loadFile, std::ios::binary) << std::string(3000, '\x5A');
    // What the window shows while each box is up.
    struct AtMessage {
        std::string text;
        bool failOnTop, failDrawn, stepFailed;
        std::string working;  // the step pictures on their working look
    };
    std::vector<AtMessage> atMessages;
    const char* stack = nullptr;
    auto working = [this] {
        std::string on;
        for (const char* s : {"erace", "check", "prog", "verify", "read", "confirm", "secur"})
            if (Top(s) == "w") on += std::string(on.empty() ? "" : " ") + s;
        return on;
    };
    messages.whileShown = [&](const RecordedMessage& m) {
        if (m.caption == "CheckSum") return;  // the loaded file's sum: the load itself did its work
        const bool failOnTop = form->Fail->Visible() && !form->Pass->Visible() && !form->Wait->Visible();
        atMessages.push_back({m.text, failOnTop, DrawnAs(form->StatusPanel, form->Fail),
                              !stack || (Top(stack) == "f" && DrawnAs(Picture(std::string(stack) + "_o")->Stack(),
                                                                      Picture(std::string(stack) + "_f"))),
                              working()});
    };
    // The Insert Test window of the gate, left by the operator another way than its Cancel button.
    auto leaveInsertTest = [this](std::function<void()> leave) {
        duringModal = [this, leave] {
            if (insertTest->isVisible()) leave();
        };
    };
    // Files a cause changes, put back as they were after its row.
    std::vector<fs::path> kept;
    auto keep = [&](const fs::path& file) {
        fs::copy_file(file, fs::path(file) += ".kept", fs::copy_options::overwrite_existing);
        kept.push_back(file);
    };
    const fs::path driver = dir / "FPGA" / "NAND.DRV";  // the NAND chips' driver image
    const fs::path chunkFile = TempFolder() / "temp0.bin";
    // A machine without sound output: the first fail sound that cannot play puts up its own message.
    auto silence = [this] {
        form->State.SoundMode = 0;  // the error beep, whose failure is told
        sounds.playable = false;
        SetSoundService(&sounds);  // told again, once
    };
    auto all = [](const Flow&) { return true; };
    auto gated = [](const Flow& f) { return f.gated; };
    auto blocks = [](const Flow& f) { return f.blocks; };
    auto reloads = [](const Flow& f) { return f.reloads; };
    struct Cause {
        const char* name;
        std::function<bool(const Flow&)> applies;
        std::function<void()> arrange;
        const char* says = nullptr;  // (part of) a message every flow of the cause shows
        bool atGate = false;         // the socket is empty, so the gate shows the Insert Test window
        std::optional<Chip> chip = std::nullopt;  // in place of the flow's
        bool unreadable = false;  // Confirm's read-backs then end on their normal picture, for the other steps
        bool grown = false;       // the flow's chip grown to 4 GiB, its size wrapped to 32 bits
        bool noBlockRoutine = false;  // no block is read, written or erased
    } const causes[] = {
        {.name = "no programmer", .applies = all, .arrange = [this] { sim.Unplug(); }},
        {.name = "set-up refused", .applies = [](const Flow& f) { return f.setUp; },
         .arrange = [this] { sim.FailRequest(ReqStartFpga); }},
        {.name = "gate cancelled", .applies = gated, .arrange = [this] { answers = {&TPin_Scan_Message::P_Close}; },
         .atGate = true},
        {.name = "gate left with Escape", .applies = gated,
         .arrange =
             [&] {
                 leaveInsertTest([this] {
                     QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                     QApplication::sendEvent(insertTest.get(), &escape);
                 });
             },
         .atGate = true},
        {.name = "gate window closed (Alt+F4)", .applies = gated,
         .arrange = [&] { leaveInsertTest([this] { insertTest->close(); }); }, .atGate = true},
        {.name = "gate's link lost", .applies = gated,
         .arrange = [this] { sim.UnplugAtRequest(ReqStartFpga, FpgaStartAddress, kPinScanFpgaIndex); }},
        {.name = "no valid blocks scanned", .applies = [](const Flow& f) { return f.needsScan; },
         .arrange = [this] { form->ValidBlockEdit->setText("0"); }, .says = "Please Use \"Scan Device\" First !"},
        // 8388608 blocks of 128 KB: block 32768 starts at 4 GiB. A range across it is refused before its
        // first block is read or written.
        {.name = "range across 4 GiB", .applies = blocks,
         .arrange =
             [this] {
                 form->ProcessBlockEdit->setText("2");
                 form->StartBlockEdit->setText("32767");
             },
         .says = "Byte addresses of this chip go beyond 4 GiB: operation refused", .chip = kBigNand,
         .noBlockRoutine = true},
        {.name = "chip of 4 GiB", .applies = [](const Flow& f) { return f.sized; }, .arrange = [] {},
         .says = text::kSizeWraps, .grown = true},
        {.name = "chip taken out after the gate", .applies = blocks,
         .arrange =
             [this] {
                 sim.ScriptSocket({SocketState::Seated});  // the gate still saw it
                 sim.SetSocketEmpty(true);
             },
         .says = "ID Code Error !"},
        {.name = "chip taken out", .applies = [](const Flow& f) { return !f.blocks && !f.chipless; },
         .arrange = [this] { sim.SetSocketEmpty(true); }, .unreadable = true},
        {.name = "another device in the socket", .applies = blocks,
         .arrange = [this] { sim.OverrideIdCodes(0xEC, 0x00); }, .says = "Device_Code  Error !  "},
        {.name = "chip file gone before the reload", .applies = reloads,
         .arrange =
             [&] {
                 keep(HostPath(form->Chip.IcFileName));
                 fs::remove(HostPath(form->Chip.IcFileName));
             },
         .says = "IFile is not existence !!"},
        {.name = "driver image gone before the reload", .applies = reloads,
         .arrange =
             [&] {
                 keep(driver);
                 fs::remove(driver);
             },
         .says = "No found NAND.DRV"},
        {.name = "driver image grown past its room before the reload", .applies = reloads,
         .arrange =
             [&] {
                 keep(driver);
                 std::ofstream(driver, std::ios::binary | std::ios::app) << std::string(kDriverImageSize, '\0');
             },
         .says = "Image file too large !!"},
        {.name = "set-up's security block lost",
         .applies = [](const Flow& f) { return std::string_view(f.chip.type) == kNand.type; },
         .arrange = [this] { sim.UnplugAtRequest(ReqWriteMemory, SecurityAddress); },
         .says = "Error 47! Write Command Fail"},
        {.name = "security block lost", .applies = [](const Flow& f) { return f.stack && std::string_view(f.stack) == "secur"; },
         .arrange = [this] { sim.UnplugAtRequest(ReqWriteMemory, SecurityAddress); }},
        {.name = "programmer pulled out at a routine", .applies = all,
         .arrange = [this] { sim.UnplugAtRequest(ReqRunRoutine, DriverAddress); }},
        {.name = "programmer pulled out at a routine, no sound output", .applies = all,
         .arrange =
             [&] {
                 sim.UnplugAtRequest(ReqRunRoutine, DriverAddress);
                 silence();
             },
         .says = "Sound Command Fail !!"},
        {.name = "set-up refused, no sound output", .applies = [](const Flow& f) { return f.setUp; },
         .arrange =
             [&] {
                 sim.FailRequest(ReqStartFpga);
                 silence();
             },
         .says = "Sound Command Fail !!"},
        // Every step but Security sends the parameter block again after its set-up.
        {.name = "parameter block lost after the set-up, no sound output",
         .applies = [](const Flow& f) { return f.setUp && !(f.stack && std::string_view(f.stack) == "secur"); },
         .arrange =
             [&] {
                 sim.SetTransferObserver([this](const SimTransfer& t) {
                     if (t.request == ReqStartFpga && t.index == kFpgaPage) sim.UnplugAtRequest(ReqWriteMemory, ParamAddress);
                 });
                 silence();
             },
         .says = "Sound Command Fail !!"},
        {.name = "parameter block lost, no sound output", .applies = [](const Flow& f) { return !f.setUp; },
         .arrange =
             [&] {
                 sim.UnplugAtRequest(ReqWriteMemory, ParamAddress);
                 silence();
             },
         .says = "Sound Command Fail !!"},
        {.name = "finishing routine lost", .applies = [](const Flow& f) { return f.programsBlocks; },
         .arrange = [this] { sim.UnplugAtRequest(ReqRunRoutine, DriverAddress, OpProgramEnd); },
         .says = "Error 49! USB Program Command Fail !"},
        {.name = "page window lost", .applies = [](const Flow& f) { return f.selectsPage; },
         .arrange = [this] { sim.UnplugAtRequest(ReqSelectPage, 0, 0); }, .says = "Error 43! Change 0x0000 Page Fail !!"},
        {.name = "chunk file not a file", .applies = [](const Flow& f) { return f.readsImage; },
         .arrange = [&] { ASSERT_EQ(::mkfifo(chunkFile.c_str(), 0600), 0); }, .says = "not a regular file"},
    };
    for (const Flow& flow : flows) {
        for (const Cause& cause : causes) {
            if (!cause.applies(flow)) continue;
            SCOPED_TRACE(std::string(flow.name) + ", " + cause.name);
            sim.Replug();
            sim.ClearFaults();
            UseChip(cause.grown ? GrownTo4GiB(flow.chip) : cause.chip.value_or(flow.chip));
            if (!flow.setUp) {
                ASSERT_EQ(PrepareProgrammer(form->Chip, form->State), 1u);  // as an earlier step left it
            }
            form->SetStepBoxStates({true, false, true, true, false, false});
            form->State.SoundOn = 1;
            form->CountLabel->setText("0");
            sim.SetSocketEmpty(cause.atGate);
            insertShowings = 0;
            cause.arrange();
            sounds.played.clear();
            atMessages.clear();
            stack = flow.stack;
            auto blockRoutines = [this] {  // read, erase and program
                return Count("49 (1000, 0100)") + Count("49 (1000, 0200)") + Count("49 (1000, 0500)");
            };
            const int blockRoutinesBefore = blockRoutines();

            EXPECT_EQ(flow.run(*form), 0);
            if (cause.noBlockRoutine) {
                EXPECT_EQ(blockRoutines(), blockRoutinesBefore);
            }
            // A pass that failed with the programmer there waits for the next chip; the operator closes it.
            if (insertTest->Waiting()) insertTest->hide();

            if (std::string(cause.name) == "no programmer" && flow.setUp) {
                ASSERT_FALSE(atMessages.empty());
                EXPECT_EQ(atMessages[0].text, form->State.DemoMessage);
            }
            if (cause.says) {
                EXPECT_TRUE(std::any_of(atMessages.begin(), atMessages.end(), [&](const AtMessage& m) {
                    return m.text.find(cause.says) != std::string::npos;
                })) << "no message says \"" << cause.says << "\"";
            }
            for (const AtMessage& m : atMessages) {
                SCOPED_TRACE("while \"" + m.text + "\" is up");
                EXPECT_TRUE(m.failOnTop) << "Fail shown, Pass and Wait hidden";
                EXPECT_TRUE(m.failDrawn) << "the window draws FAIL";
                EXPECT_TRUE(m.stepFailed) << "the step's fail picture";
                EXPECT_EQ(m.working, "") << "step pictures left working";
            }
            EXPECT_EQ(form->StatusPanel->Top(), form->Fail) << form->StatusPanel->Top()->Name();
            if (flow.stack) {
                EXPECT_EQ(Top(flow.stack), cause.unreadable && flow.readsBack ? "n" : "f");
            }
            EXPECT_EQ(working(), "");
            EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), Beep::Pass), 0);
            EXPECT_EQ(form->CountLabel->text(), "0");
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(insertShowings, cause.atGate ? 1 : 0);
            EXPECT_FALSE(insertTest->isVisible());
            EXPECT_FALSE(form->OperationRunning());
            answers.clear();
            duringModal = nullptr;
            sim.ScriptSocket({});
            sim.SetSocketEmpty(false);
            sim.SetTransferObserver({});
            sounds.playable = true;
            fs::remove(chunkFile);
            for (const fs::path& file : kept) fs::rename(fs::path(file) += ".kept", file);
            kept.clear();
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
// The programmer compares the chip with the buffer it was sent, twice; a buffer it did not take whole
// is compared with nothing.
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
