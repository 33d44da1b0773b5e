/*
 * Tests the Scan Device window against the programmer simulator: how scan requests are planned,
 * block validity, whole-chip scans with bad blocks, grid paging and search, count colours,
 * failures and the pin-contact gate. ScanFixture builds a scratch program folder with tagged
 * images and a NAND chip file, loads that file into the chip record and window state, and installs
 * the simulator as device backend. It gives the form fake main-window edits and a picture
 * recorder. ModalOperator replaces the modal runner, so when check_1Click shows the window a
 * scripted operation runs, and each Insert Test showing gets the next scripted answer. Counting
 * lines in the simulator's transcript shows how many requests reached the device.
 */
#include "ui/scan_device.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "chiplib/chip_record.h"
#include "link/device_backend.h"
#include "link/usb_transport.h"
#include "operations/programmer_link.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "sim/sim_programmer.h"
#include "ui/insert_test.h"
#include "ui/modal.h"

namespace {

namespace fs = std::filesystem;

// The main window's pictures, as the engines and the scan set them.
class PictureRecorder : public EngineView {
public:
    // std::less<> allows lookup by string_view without building a std::string.
    std::map<std::string, bool, std::less<>> visible;
    void SetVisible(std::string_view picture, bool shown) override { visible[std::string(picture)] = shown; }
    // A picture never set reads as visible. Tests that index the map directly instead get false
    // for a picture never set.
    bool IsVisible(std::string_view picture) const override {
        const auto it = visible.find(picture);
        return it == visible.end() || it->second;
    }
    void SetEnabled(std::string_view, bool) override {}
    void ShowBar(Bar, bool) override {}
    void SetBarMax(Bar, int) override {}
    void SetBarPosition(Bar, int) override {}
    void FillBar(Bar) override {}
    void EmptyBar(Bar) override {}
    void Repaint() override {}
    // Failure clears Pass, which the failed-scan test checks.
    void OperationFailed() override { visible["Pass"] = false; }
    void PlayPassSound() override {}
    std::string SumText() const override { return "None"; }
    void SetSumText(const std::string&, bool) override {}
};

// The scan never touches the image.
class NoImage : public ImageStore {
public:
    void UseLayout(uint64_t, uint64_t) override {}
    // Any read of the image fails, so a scan that reached the image would show as an error.
    IoResult Read(uint64_t, uint8_t*, size_t) override { return IoResult::Fail("no image"); }
    bool ChunkFileExistsAt(uint64_t) const override { return false; }
    std::unique_ptr<ImageWriter> BeginReplace() override { return nullptr; }
};

struct Geometry {
    std::uint32_t blocks;
    std::uint32_t pageBytes;
    std::uint32_t pagesPerBlock;
};

// A program folder with the simulator's tagged images and one NAND chip file.
class ScanFixture {
public:
    // keys: more lines of the chip file ("key=value\r\n" each).
    explicit ScanFixture(const Geometry& g, const char* pinScanStatus = "1", const char* keys = "") {
        // The folder lives as long as the QTemporaryDir member, and the program's folder is
        // pointed at it.
        const fs::path root(dir.path().toStdString());
        SetAppDir(root);
        fs::create_directories(root / "FPGA");
        fs::create_directories(root / "INI" / "TEST");
        // Each file holds only a short tag. The chip file names them through FPGAFile, UserWav,
        // PinScanFPGA and PinScanDRV.
        const std::pair<const char*, const char*> images[] = {
            {"main.bin", "SIMFPGA:M"}, {"nand.drv", "SIMDRV:N"}, {"scan.bin", "SIMFPGA:P"}, {"scan.drv", "SIMPSDRV"}};
        for (auto [name, tag] : images) std::ofstream(root / "FPGA" / name, std::ios::binary) << tag;
        std::ofstream ini(root / "INI" / "TEST" / "NAND.INI", std::ios::binary);
        // CRLF lines. The spare size is 16 bytes per 512 of page, so a 2048-byte page has 64.
        // Extra keys come last.
        ini << "[QX_37ExternValue]\r\n"
            << "BRAND=NAND\r\nType=NAND\r\nNFLASH=1\r\nData_Width=0x00FF\r\n"
            << "ManCode=00AD\r\nDevCode=00F1\r\nPINSCAN_STATUS=" << pinScanStatus << "\r\n"
            << "FPGAFile=main.bin\r\nUserWav=nand.drv\r\nPinScanFPGA=scan.bin\r\nPinScanDRV=scan.drv\r\n"
            << "program_pulse_unit=uS\r\nerase_pulse_unit=uS\r\nprotect_pulse_unit=uS\r\nunprotect_pulse_unit=uS\r\n"
            << "read_mode=1\r\nerase_mode=1\r\nblank_mode=1\r\nprog_mode=1\r\nverify_mode=1\r\n"
            << "read_vcc=33\r\nid_vcc=33\r\nData_DoNotCare=000000000000\r\nAllPinDef=00003FFFFFFFFFFFFF\r\n"
            << "BlockCount=" << g.blocks << "\r\nPageOfBlock=" << g.pagesPerBlock << "\r\npage_size=" << g.pageBytes
            << "\r\nPageSpareSize=" << g.pageBytes / 512 * 16 << "\r\n"
            << keys;
        ini.close();

        // The simulated chip gets the same geometry as the chip file, so reads and the file agree.
        SimNandChip nand;
        nand.blockCount = g.blocks;
        nand.pageBytes = g.pageBytes;
        nand.pagesPerBlock = g.pagesPerBlock;
        sim.SetNandChip(nand);
        // All 48 contacts are seated, so the pin gate passes unless a test empties the socket or
        // opens pins.
        std::array<std::uint8_t, 48> seated;
        seated.fill(1);
        sim.SetSocketContacts(seated);
        // Strict mode turns every protocol violation the simulator sees into a test failure.
        sim.SetStrict(true, [](const std::string& violation) { ADD_FAILURE() << violation; });
        SetDeviceBackend(&sim);

        state.AppDir = AppDirText();
        chip.SelectedIcFile = AppDirText() + "\\INI\\TEST\\NAND.INI";
        // Loading must return 1. On failure the first message shown is printed to explain why.
        EXPECT_EQ(LoadChipIni(chip, state), 1) << (messages.shown.empty() ? "" : messages.shown[0].text);
        // Checking mode 1 with check value 0xFF, the same pair the tests pass to BlockIsValid.
        state.SpareSetupMode = 1;
        state.SpareCheckValue = 0xFF;
        // Total and valid counts start equal to the block count, which the colour test relies on.
        edits["TotalBlockEdit"] = std::to_string(g.blocks);
        edits["ValidBlockEdit"] = std::to_string(g.blocks);

        ScanDeviceServices services;
        services.engines = &engines;
        services.link = &link;
        services.view = &view;
        services.chip = &chip;
        services.state = &state;
        services.insertTest = &insertTest;
        // operator[] makes an unknown edit read as empty text.
        services.EditText = [this](std::string_view name) { return edits[std::string(name)]; };
        services.SetEditText = [this](std::string_view name, const std::string& text, QColor colour) {
            edits[std::string(name)] = text;
            colours[std::string(name)] = colour;
        };
        form = std::make_unique<TScanDeviceForm>(services);
    }
    ~ScanFixture() {
        // Closes the device while the simulator is still the backend, then detaches it.
        UsbCloseDevice();
        SetDeviceBackend(nullptr);
    }

    // Replaces the whole bad-block set, not adding to it, so each call states every bad block.
    void MarkBad(const std::set<std::uint32_t>& blocks) {
        SimNandChip nand = *sim.NandChip();
        nand.factoryBad = blocks;
        sim.SetNandChip(nand);
    }

    // Each transcript line counts at most once, however often the text appears in it.
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& line : sim.TranscriptText()) n += line.find(text) != std::string::npos;
        return n;
    }

    // Members are built in declaration order: chip and state before link, and link, view and image
    // before engines. The form is built last, so it is destroyed first and the folder last.
    QTemporaryDir dir;
    ScopedMessages messages;
    SimProgrammer sim;
    ChipRecord chip;
    MainWindowState state;
    PictureRecorder view;
    NoImage image;
    ProgrammerLink link{chip, state};
    TPin_Scan_Message insertTest;
    DeviceEngines engines{link, view, image, chip, state, &insertTest};
    std::map<std::string, std::string> edits;
    std::map<std::string, QColor> colours;
    std::unique_ptr<TScanDeviceForm> form;
};

// 12000 blocks stay in one request, and 16384 split into two of 8192. 16387 split into 8193 and
// 8194, which cover every block once.
TEST(ScanPlan, EveryBlockIsAskedForOnceInRequestsOfAbout8192) {
    struct Case {
        std::uint32_t blocks;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks;  // first block, blocks
    };
    const Case cases[] = {
        {0, {}},
        {100, {{0, 100}}},
        {1024, {{0, 1024}}},
        {12000, {{0, 12000}}},
        {16384, {{0, 8192}, {8192, 8192}}},
        {16387, {{0, 8193}, {8193, 8194}}},  // the last request takes the remainder
        {65536, {{0, 8192}, {8192, 8192}, {16384, 8192}, {24576, 8192}, {32768, 8192}, {40960, 8192},
                 {49152, 8192}, {57344, 8192}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
        for (const ScanChunk& chunk : PlanScanChunks(c.blocks)) got.emplace_back(chunk.firstBlock, chunk.blocks);
        EXPECT_EQ(got, c.chunks);
    }
}

// Mode 0 makes every mark valid. A check value of 0x1FF cannot equal any 8-bit mark.
TEST(ScanPlan, BlockValidity) {
    struct Case {
        std::uint8_t mark;
        std::uint32_t mode, checkValue;
        bool valid;
    };
    const Case cases[] = {
        {0xFF, 1, 0xFF, true}, {0x00, 1, 0xFF, false}, {0x00, 0, 0xFF, true},  // checking off: all valid
        {0x5A, 2, 0x5A, true}, {0xFF, 1, 0x1FF, false},  // a check value above 0xFF matches nothing
    };
    for (const Case& c : cases) EXPECT_EQ(BlockIsValid(c.mark, c.mode, c.checkValue), c.valid) << int(c.mark);
}

// Stands in for the operator at every modal showing: the Scan Device window gets `operate`, the Insert
// Test window the next answer button.
class ModalOperator {
public:
    using Answer = QPushButton* TPin_Scan_Message::*;
    ModalOperator(ScanFixture& f, std::function<void()> operate, std::vector<Answer> answers = {})
        : answers_(std::move(answers)) {
        // Runs in place of each modal showing and returns the dialog's result as the showing's
        // result.
        SetModalRunner([this, &f, operate](QDialog& dialog) {
            dialog.show();
            if (&dialog == f.form.get()) {
                operate();
                // Presses Exit if the operation left the window open, so the showing always ends.
                if (f.form->isVisible()) f.form->ExitButton->click();
            } else if (&dialog == &f.insertTest) {
                ++showings;
                // The gate asks until it is answered: an unexpected showing is cancelled, not looped on.
                if (next_ >= answers_.size()) ADD_FAILURE() << "Insert Test shown once more than expected";
                // Past the scripted answers it presses Close, so a gate that asks again ends
                // instead of looping.
                const Answer answer = next_ < answers_.size() ? answers_[next_++] : &TPin_Scan_Message::P_Close;
                (f.insertTest.*answer)->click();
            }
            // Any dialog still open after its script fails the test before it is hidden.
            if (dialog.isVisible()) ADD_FAILURE() << dialog.objectName().toStdString() << " left open";
            dialog.hide();
            return dialog.result();
        });
    }
    // Puts back the default runner, so later tests show dialogs normally.
    ~ModalOperator() { SetModalRunner({}); }
    int showings = 0;

private:
    std::vector<Answer> answers_;
    std::size_t next_ = 0;
};

// Runs the scan as the operator does: the Check step shows the window, Start scans, Exit closes it.
int RunCheckStep(ScanFixture& f) {
    // The operator lives across check_1Click, whose result is returned: 1 after a good scan in
    // these tests.
    ModalOperator op(f, [&f] { f.form->StartButton->click(); });
    return f.form->check_1Click();
}

TEST(ScanDevice, ScansTheWholeChipAndFindsItsInvalidBlocks) {
    struct Case {
        Geometry geometry;
        int requests;
        const char* readLength;  // of each request but the last
        std::set<std::uint32_t> bad;
        const char* keys = "";
    };
    const Case cases[] = {
        {{1024, 2048, 64}, 1, "4B (8000, 0800)", {3, 300}},
        {{12000, 2048, 64}, 1, "4B (8000, 5DC0)", {0, 11999}},
        {{16384, 2048, 64}, 2, "4B (8000, 4000)", {8191, 8192, 16383}},
        {{65536, 512, 32}, 8, "4B (8000, 4000)", {3, 40000, 65535}},
        // 32 Gbit: 4 GiB, its size wrapped to 0 by the chip file's last address; the last request starts at 3 GiB.
        {{32768, 2048, 64}, 4, "4B (8000, 4000)", {0, 24576, 32767},
         "max_address_Mid=0xFFFF\r\nmax_address_Low=0xFFFF\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry.blocks);
        ScanFixture f(c.geometry, "1", c.keys);
        f.MarkBad(c.bad);
        EXPECT_EQ(RunCheckStep(f), 1);
        // Both texts appear once per request, so their counts equal the planned number of
        // requests.
        EXPECT_EQ(f.Count("49 (1000, 0400)"), c.requests);
        EXPECT_EQ(f.Count(c.readLength), c.requests);

        const auto& table = f.form->BlockStatusTable();
        // Two bytes per block; the first byte of each pair is the mark BlockIsValid checks.
        ASSERT_EQ(table.size(), std::size_t(c.geometry.blocks) * 2);
        for (std::uint32_t b = 0; b < c.geometry.blocks; ++b) {
            ASSERT_EQ(BlockIsValid(table[b * 2], 1, 0xFF), !c.bad.count(b)) << "block " << b;
        }
        // The scan writes its counts back to the main window's edits and to its own edits.
        EXPECT_EQ(f.edits["BadBlockEdit"], std::to_string(c.bad.size()));
        EXPECT_EQ(f.edits["ValidBlockEdit"], std::to_string(c.geometry.blocks - c.bad.size()));
        EXPECT_EQ(f.form->InvalidEdit->text().toStdString(), std::to_string(c.bad.size()));
        EXPECT_EQ(f.form->TotalEdit->text().toStdString(), std::to_string(c.geometry.blocks));
        // After a pass, check_p and Pass are shown and check_w is cleared.
        EXPECT_TRUE(f.view.visible["check_p"]);
        EXPECT_TRUE(f.view.visible["Pass"]);
        EXPECT_FALSE(f.view.visible["check_w"]);

        // The grid rests on its last page, drawn from the table.
        const std::uint32_t last = c.geometry.blocks - 1;
        // For 1024 blocks there are 64 rows and 16 are shown, so the last position is 48. Block
        // 1023 sits in column 15, grid row 63 - 48 + 1 = 16.
        EXPECT_EQ(f.form->DeviceScrollBar->value(), f.form->DeviceScrollBar->maximum());
        EXPECT_EQ(f.form->Cell(int(last % 16), int(last / 16) - f.form->DeviceScrollBar->value() + 1),
                  c.bad.count(last) ? "X" : "O");

        // Search visits the invalid blocks in order, hinting each by its number counted from 1.
        for (std::uint32_t bad : c.bad) {
            // Each press must land on an X cell whose tooltip is the block's number plus one.
            f.form->SearchButton->click();
            const int row = f.form->BlockStringGrid->currentRow();
            const int column = f.form->BlockStringGrid->currentColumn();
            EXPECT_EQ(f.form->Cell(column, row), "X");
            EXPECT_EQ(f.form->BlockStringGrid->toolTip().toStdString(), std::to_string(bad + 1));
        }
        EXPECT_TRUE(f.messages.shown.empty());
    }
}

TEST(ScanDevice, SearchPagesThroughTheGridAndStartsOverAfterTheLast) {
    ScanFixture f({1024, 2048, 64});
    f.MarkBad({3, 300});
    ASSERT_EQ(RunCheckStep(f), 1);
    struct Press {
        int position;
        int row, column;  // -1: nothing new selected
        const char* hint;
    };
    // Block 3 is row 0, column 3, shown at position 0 in grid row 1. Block 300 is row 18, column
    // 12, so position 16 shows it in grid row 3. The third press finds nothing more, moves to the
    // last position (48) and selects nothing new. The fourth starts over at block 3.
    const Press presses[] = {
        {0, 1, 3, "4"}, {16, 3, 12, "301"}, {48, -1, -1, nullptr}, {0, 1, 3, "4"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.position);
        const int rowBefore = f.form->BlockStringGrid->currentRow();
        const int columnBefore = f.form->BlockStringGrid->currentColumn();
        f.form->SearchButtonClick();
        EXPECT_EQ(f.form->DeviceScrollBar->value(), p.position);
        if (p.row < 0) {
            EXPECT_EQ(f.form->BlockStringGrid->currentRow(), rowBefore);
            EXPECT_EQ(f.form->BlockStringGrid->currentColumn(), columnBefore);
            continue;
        }
        EXPECT_EQ(f.form->BlockStringGrid->currentRow(), p.row);
        EXPECT_EQ(f.form->BlockStringGrid->currentColumn(), p.column);
        EXPECT_EQ(f.form->BlockStringGrid->toolTip(), p.hint);
        // The address cell is (position + row - 1) * 16 in seven hex digits. For block 300: (16 +
        // 3 - 1) * 16 = 0x120, shown as "0000120".
        EXPECT_EQ(f.form->AddressCell(p.row), QString::asprintf("%07X", unsigned(p.position + p.row - 1) * 16));
    }
}

TEST(ScanDevice, TheLastRowsOfAChipNotAMultipleOf256BlocksCanBeSeen) {
    ScanFixture f({1000, 2048, 64});
    f.MarkBad({999});
    ASSERT_EQ(RunCheckStep(f), 1);
    // 63 rows of blocks, 16 shown: the last position shows rows 47..62, block 999 in the last row.
    EXPECT_EQ(f.form->DeviceScrollBar->maximum(), 47);
    // Block 999 is column 7, row 62, and 62 - 47 + 1 = 16. Column 8 of that row lies past the
    // chip's end.
    EXPECT_EQ(f.form->Cell(7, 16), "X");
    EXPECT_EQ(f.form->Cell(8, 16), "");  // past the chip's end
    f.form->SearchButtonClick();
    EXPECT_EQ(f.form->BlockStringGrid->toolTip(), "1000");
    // A total larger than the chip (the main window's count of another chip) searches only what is drawn.
    f.form->TotalEdit->setText("4096");
    // The first press passes the end and the second starts over at block 999, never going into
    // blocks past the chip.
    f.form->SearchButtonClick();
    f.form->SearchButtonClick();
    EXPECT_EQ(f.form->BlockStringGrid->toolTip(), "1000");
}

TEST(ScanDevice, CountColoursTellWhetherTheCountsChanged) {
    ScanFixture f({1024, 2048, 64});
    f.MarkBad({5});
    const QColor red(0xFF, 0, 0), grey(0x80, 0x80, 0x80);
    struct Step {
        std::set<std::uint32_t> bad;
        QColor badColour, validColour;
    };
    // Start-up shows the block count as valid; the first scan changes both counts.
    const Step steps[] = {{{5}, red, red}, {{5}, grey, grey}, {{5, 6}, red, red}};
    for (const Step& s : steps) {
        f.MarkBad(s.bad);
        ASSERT_EQ(RunCheckStep(f), 1);
        EXPECT_EQ(f.colours["BadBlockEdit"], s.badColour);
        EXPECT_EQ(f.colours["ValidBlockEdit"], s.validColour);
    }
}

TEST(ScanDevice, WithCheckingOffEveryBlockIsValid) {
    ScanFixture f({1024, 2048, 64});
    f.MarkBad({1, 2, 3});
    // With checking off, marked blocks still count as valid, and search finds none and goes to the
    // last position.
    f.state.SpareSetupMode = 0;
    ASSERT_EQ(RunCheckStep(f), 1);
    EXPECT_EQ(f.edits["BadBlockEdit"], "0");
    EXPECT_EQ(f.edits["ValidBlockEdit"], "1024");
    f.form->SearchButtonClick();
    EXPECT_EQ(f.form->DeviceScrollBar->value(), f.form->DeviceScrollBar->maximum());
}

TEST(ScanDevice, AFailedScanKeepsTheLastCountsAndGridAndStopsAtTheFirstFailure) {
    ScanFixture f({16384, 2048, 64});
    f.MarkBad({7});
    ASSERT_EQ(RunCheckStep(f), 1);
    const auto table = f.form->BlockStatusTable();
    const auto counts = f.edits;

    f.sim.ClearTranscript();
    // A wrong device ID fails the scan before any read request, with one message. The table and
    // edits keep the last good scan.
    f.sim.OverrideIdCodes(0xAD, 0x99);  // another chip in the socket
    EXPECT_EQ(RunCheckStep(f), 0);
    ASSERT_EQ(f.messages.shown.size(), 1u);  // one ID message, not one per request
    EXPECT_EQ(f.messages.shown[0].text, "Device_Code  Error !  ");
    EXPECT_EQ(f.Count("49 (1000, 0400)"), 0);
    EXPECT_EQ(f.form->BlockStatusTable(), table);
    EXPECT_EQ(f.edits, counts);
    EXPECT_TRUE(f.view.visible["check_f"]);
    EXPECT_TRUE(f.view.visible["Fail"]);
    EXPECT_FALSE(f.view.visible["Pass"]);
    // After the failure only Exit stays enabled.
    EXPECT_FALSE(f.form->StartButton->isEnabled());
    EXPECT_FALSE(f.form->SearchButton->isEnabled());
    EXPECT_TRUE(f.form->ExitButton->isEnabled());
}

TEST(ScanDevice, AChipPastTheParameterBlocksAddressesIsRefusedBeforeAnyScan) {
    // 65536 blocks of 128 KB: the later requests would start beyond 4 GiB, which 32-bit addresses wrap.
    ScanFixture f({65536, 2048, 64});
    EXPECT_EQ(RunCheckStep(f), 0);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Byte addresses of this chip go beyond 4 GiB: operation refused");
    EXPECT_EQ(f.Count("49 (1000, 0400)"), 0);
    EXPECT_TRUE(f.view.visible["check_f"]);
    EXPECT_EQ(f.edits["ValidBlockEdit"], "65536");
}

TEST(ScanDevice, ThePinContactGateBeforeTheScan) {
    const ModalOperator::Answer retry = &TPin_Scan_Message::P_Retry, ignore = &TPin_Scan_Message::p_Ignore,
                                cancel = &TPin_Scan_Message::P_Close;
    enum class Socket { Seated, Empty, OpenPin };
    struct Case {
        const char* what;
        Socket socket;
        std::vector<ModalOperator::Answer> answers;
        int scans;
    };
    // Ignore is tried on a chip with a pin open: the scan then runs on a chip that answers its ID.
    const Case cases[] = {
        {"chip seated", Socket::Seated, {}, 1},
        {"pin open, Ignore", Socket::OpenPin, {ignore}, 1},
        {"empty socket, Cancel", Socket::Empty, {cancel}, 0},
        {"empty socket, Retry then Cancel", Socket::Empty, {retry, cancel}, 0},
        {"pin open, Retry twice then Ignore", Socket::OpenPin, {retry, retry, ignore}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The status value 0 runs the contact check that the other tests' value 1 leaves out.
        ScanFixture f({1024, 2048, 64}, "0");
        f.sim.SetSocketEmpty(c.socket == Socket::Empty);
        if (c.socket == Socket::OpenPin) f.sim.SetOpenPins({17});
        ModalOperator op(f, [&f] { f.form->StartButton->click(); }, c.answers);
        EXPECT_EQ(f.form->check_1Click(), c.scans);
        EXPECT_EQ(f.Count("49 (1000, 0400)"), c.scans);
        EXPECT_EQ(op.showings, int(c.answers.size()));
        EXPECT_TRUE(f.messages.shown.empty());
    }
}

TEST(ScanDevice, ADeadLinkEndsTheGateWithOneMessage) {
    ScanFixture f({1024, 2048, 64}, "0");
    // The link dies before the gate can show Insert Test, so it ends with one message and no scan
    // request.
    f.sim.UnplugAtRequest(0x4A, 0xA000, 15);  // the pin-scan configuration never starts
    ModalOperator op(f, [&f] { f.form->StartButton->click(); });
    EXPECT_EQ(f.form->check_1Click(), 0);
    EXPECT_EQ(op.showings, 0);
    EXPECT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.Count("49 (1000, 0400)"), 0);
}

}  // namespace

namespace {

// Draws the window after a scan for tools/screenshots_copy.sh; not part of the test run.
TEST(ScanDevice, DISABLED_Screenshot) {
    // Runs only when the variable names an output folder. It saves the window after a scan and
    // three searches.
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    ScanFixture f({1024, 2048, 64});
    f.MarkBad({3, 300, 777, 1000});
    ModalOperator op(f, [&f, out] {
        f.form->StartButton->click();
        f.form->SearchButton->click();
        f.form->SearchButton->click();
        f.form->SearchButton->click();
        QApplication::processEvents();
        EXPECT_TRUE(f.form->grab().save(QString(out) + "/scan_device.png"));
    });
    f.form->check_1Click();
}

}  // namespace
