// The developer panel on the simulated programmer: how it shows, what each button sends (the
// programmer's transcript), the typed values, the buffer moves, the project file and the operation guard.
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <functional>
#include <numeric>

#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "platform/profile.h"
#include "tests/ui/operator_fixture.h"
#include "ui/main_form_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeep = "<keep>";      // the input box accepted with its text as it was filled in
constexpr const char* kCancel = "<cancel>";  // the input box cancelled

// Records each input box the panel opens: its window title, its label, and the text it came up
// with before any typing, so tests can check both the prompts and the filled-in descriptions.
struct AskedValue {
    std::string caption, prompt, filledIn;
};

// Each test builds a fresh Application on the simulated programmer. Every modal dialog goes
// through Answer instead of waiting for an operator, and every strict-mode violation the simulator
// reports lands in violations.
class DeveloperPanelTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        application = std::make_unique<Application>();
        form = &application->MainForm();
        select = &application->SelectDialog();
        insertTest = &application->InsertTest();
        // The tests drive the simulator directly, so the ASSERT ends the test at once if the
        // current backend is not a SimProgrammer.
        sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
        ASSERT_NE(sim, nullptr);
        sim->SetStrict(true, [this](const std::string& violation) { violations.push_back(violation); });
        SetModalRunner([this](QDialog& dialog) { return Answer(dialog); });
        // Boxes shown while the application started are dropped, so each test sees only the boxes
        // its own clicks cause.
        messages.shown.clear();
    }
    // The held program folder is released and the USB device closed before the application is
    // destroyed, and all of that before the base fixture's own teardown.
    void TearDown() override {
        HoldAppDir(false);
        SetEventPump({});
        UsbCloseDevice();
        application.reset();
        OperatorTest::TearDown();
    }

    // Stands in for the operator in every modal dialog. An input box takes the next entry of
    // typedValues, and an empty queue cancels it. The selection dialog is shown, runs the
    // selectShown hook, then is closed with OK or Cancel. The load dialog is filled with loadFile
    // as a binary file and confirmed. The insert test window is closed. Any other dialog returns
    // its result untouched.
    int Answer(QDialog& dialog) {
        if (auto* box = qobject_cast<QInputDialog*>(&dialog)) {
            asked.push_back({box->windowTitle().toStdString(), box->labelText().toStdString(),
                             box->textValue().toStdString()});
            // For example, typedValues {"0", kCancel} answers the first box with "0" and cancels
            // the second; a third box, with the queue empty, would be cancelled as well.
            const std::string typed = typedValues.empty() ? kCancel : typedValues.front();
            if (!typedValues.empty()) typedValues.erase(typedValues.begin());
            if (typed == kCancel) return QDialog::Rejected;
            // With kKeep the box is accepted with its filled-in description still in place, which
            // the panel then has to read as a value.
            if (typed != kKeep) box->setTextValue(QString::fromStdString(typed));
            return QDialog::Accepted;
        }
        if (&dialog == select) {
            dialog.show();
            if (selectShown) selectShown();
            // The chip is typed into the maker and type fields before OK, so what counts is what
            // the dialog accepts, not what a list shows.
            if (chooseChip) {
                select->ManuEdit->setText(chip.first);
                select->IcTypeEdit->setText(chip.second);
                select->OKBtn->click();
            } else {
                select->CancelBtn->click();
            }
            return dialog.result();
        }
        // There is no early return here, so after BitBtn2 the code falls through to the final
        // dialog.result().
        if (&dialog == &application->LoadDialog()) {
            ++loads;
            application->LoadDialog().NameEdit->setCurrentText(QString::fromStdString(loadFile.string()));
            application->LoadDialog().SetFormatIndex(int(FileFormat::Binary));
            application->LoadDialog().BitBtn2->click();
        }
        if (&dialog == insertTest) insertTest->P_Close->click();
        return dialog.result();
    }
    // The transcript of what `click` sends, from a clean start.
    std::vector<std::string> Sent(QPushButton* button) {
        sim->ClearTranscript();
        button->click();
        return sim->TranscriptText();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown) texts.push_back(m.text);
        return texts;
    }
    // The Copy page's Type step must return 1 with chooseChip set, meaning the chip was chosen
    // with OK; its boxes are cleared so they don't count against the test.
    void ChooseChip() {
        chooseChip = true;
        ASSERT_EQ(form->type_hClick(), 1);
        messages.shown.clear();
    }
    // The program folder deleted under the program, which holds it as start-up does.
    void DeleteProgramFolder() {
        // The folder is held first, the way start-up holds it, so the delete happens under a
        // running program rather than before it.
        HoldAppDir();
        fs::remove_all(dir);
        ASSERT_TRUE(OwnFolderGone());
    }
    // Sends a synthetic mouse event at (4, 4) inside Image6Stack. A release carries no held
    // buttons, while a press or double click carries the button itself, matching what Qt delivers
    // from a real mouse.
    void Mouse(QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, QPointF(4, 4), form->Image6Stack->mapToGlobal(QPointF(4, 4)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(form->Image6Stack, &event);
    }

    std::unique_ptr<Application> application;
    TMainForm* form = nullptr;
    TSelectICDialog* select = nullptr;
    TPin_Scan_Message* insertTest = nullptr;
    SimProgrammer* sim = nullptr;
    std::vector<std::string> violations;
    fs::path loadFile;
    int loads = 0;
    std::vector<std::string> typedValues;
    std::vector<AskedValue> asked;
    // OK is the default answer in the selection dialog; tests that need Cancel clear this flag.
    bool chooseChip = true;
    std::function<void()> selectShown;  // what the operator does first in the selection dialog
    // The maker and type typed into the selection dialog; tests replace it to pick the Big5 chip.
    std::pair<const char*, const char*> chip{"SAMSUNG", "K9F1G08U0E"};
};

TEST_F(DeveloperPanelTest, AClickOnImage6HidesThePanelAndADoubleClickShowsItWithTheWindowGrown) {
    EXPECT_FALSE(form->Panel4->isVisibleTo(form));
    EXPECT_EQ(form->height(), TMainForm::kClientHeight);
    // A double click: the first click hides, the double click shows, and the release after it is no click.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        Mouse(type);
    EXPECT_TRUE(form->Panel4->isVisibleTo(form));
    // Showing the panel grows the window by exactly the panel's height, and shrinking it back
    // restores kClientHeight.
    EXPECT_EQ(form->height(), TMainForm::kClientHeight + form->Panel4->height());
    EXPECT_EQ(form->Main_Panel->height(), form->height()) << "the panel lies inside what is drawn";
    EXPECT_GE(form->Panel4->geometry().bottom(), TMainForm::kClientHeight);

    // The right button neither hides nor shows it.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) Mouse(type, Qt::RightButton);
    EXPECT_TRUE(form->Panel4->isVisibleTo(form));
    Mouse(QEvent::MouseButtonPress);
    Mouse(QEvent::MouseButtonRelease);
    EXPECT_FALSE(form->Panel4->isVisibleTo(form));
    EXPECT_EQ(form->height(), TMainForm::kClientHeight);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        Mouse(type, Qt::RightButton);
    EXPECT_FALSE(form->Panel4->isVisibleTo(form));

    // Shows the panel directly, so the next line checks that CopyBtnClick alone hides it again.
    form->Image6DblClick();
    form->CopyBtnClick();  // showing the Copy page again hides it
    EXPECT_FALSE(form->Panel4->isVisibleTo(form));
    EXPECT_EQ(form->height(), TMainForm::kClientHeight);
}

// Numbers are read as hex and cut to 16 bits. "800" becomes 0800, "0x900" becomes 0900, "10"
// becomes a 16-byte data stage, and "12345" keeps only 2345. A cancelled box or a value that is no
// number sends nothing.
TEST_F(DeveloperPanelTest, TypedValuesAreAskedForAndSentAsTheyWereTyped) {
    struct Case {
        const char* what;
        QPushButton* TMainForm::*button;
        std::vector<std::string> typed;
        std::vector<std::string> sent;
        std::vector<std::string> prompts;
    } cases[] = {
        {"Page 0 E", &TMainForm::Button15, {"0", "E"}, {"43 (0000, 000E)"}, {"Addr", "Index"}},
        {"0x48 with a data stage", &TMainForm::Button18, {"800", "0", "10"}, {"48 (0800, 0000) [16]"},
         {"Addr", "Index", "Size"}},
        {"0x49", &TMainForm::Button19, {"1000", "0x900", "0"}, {"49 (1000, 0900)"}, {"Addr", "Index", "Size"}},
        {"0x4a sends the index 0", &TMainForm::Button20, {"A000", "2"}, {"4A (A000, 0000) [2]"}, {"Addr", "Size"}},
        {"a 16-bit value", &TMainForm::Button15, {"12345", "1"}, {"43 (2345, 0001)"}, {"Addr", "Index"}},
        {"cancelled second value", &TMainForm::Button15, {"0", kCancel}, {}, {"Addr", "Index"}},
        {"the description left as it was", &TMainForm::Button18, {kKeep}, {}, {"Addr"}},
        {"not a number", &TMainForm::Button20, {"A000", "zz"}, {}, {"Addr", "Size"}},
    };
    // The device is opened once; each case then starts from an empty transcript through Sent.
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    for (const Case& c : cases) {
        typedValues = c.typed;
        asked.clear();
        EXPECT_EQ(Sent(form->*c.button), c.sent) << c.what;
        std::vector<std::string> prompts;
        for (const AskedValue& a : asked) {
            prompts.push_back(a.prompt);
            EXPECT_EQ(a.caption, "Input") << c.what;
            EXPECT_FALSE(a.filledIn.empty()) << c.what << ": the value's description is filled in";
        }
        EXPECT_EQ(prompts, c.prompts) << c.what;
    }
    // asked was cleared per case, so it holds only the last case's two prompts, Addr and Size.
    EXPECT_EQ(asked.size(), 2u);
    // Two kKeep answers are queued but only one is used: the first description is no number, so
    // the panel asks nothing more.
    typedValues = {kKeep, kKeep};
    asked.clear();
    form->Button15->click();
    ASSERT_EQ(asked.size(), 1u) << "the first value that is no number stops the button";
    EXPECT_EQ(asked[0].filledIn, "程式記憶體選擇");
    EXPECT_TRUE(messages.shown.empty());
}

// The 0x4B read length is the count in bytes 16 and 17 of the 18-byte version record times 20,
// kept between 0 and 1076. Two components give 40; 54 gives 1080, which is cut to 1076.
TEST_F(DeveloperPanelTest, TheReadLengthComesFromTheVersionRecordAndStaysWithinTheReceiveBuffer) {
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    // Before any version record has been read, the length is 0.
    EXPECT_EQ(Sent(form->Button21), (std::vector<std::string>{"4B (0000, 0000) [0]"})) << "nothing read yet";
    struct Case {
        const char* what;
        uint8_t count16, count17;
        const char* read;
    } cases[] = {
        {"two components", 2, 0, "4B (0000, 0000) [40]"},
        {"a count far past the buffer", 0x7F, 0x7F, "4B (0000, 0000) [1076]"},
        {"a negative count", 0x80, 0x00, "4B (0000, 0000) [0]"},
        {"one past the buffer", 54, 0, "4B (0000, 0000) [1076]"},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 18> version;
        // Every text byte is 0xFF, so the panel must not look for a terminating zero when it reads
        // the count.
        version.fill(0xFF);  // hostile text fields, no terminating zero anywhere
        version[16] = c.count16;
        version[17] = c.count17;
        sim->SetVersion(version);
        EXPECT_EQ(Sent(form->Button12), (std::vector<std::string>{"4D (0000, 0000) [18]"})) << c.what;
        EXPECT_EQ(Sent(form->Button21), (std::vector<std::string>{c.read})) << c.what;
    }
    EXPECT_TRUE(messages.shown.empty()) << "0x41 and 0x4B show nothing";
    // Only the next version request fails, so the length from the last case above, 1076, must
    // survive it.
    sim->FailRequest(ReqVersion);
    form->Button12->click();
    EXPECT_EQ(Sent(form->Button21), (std::vector<std::string>{"4B (0000, 0000) [1076]"}))
        << "a failed version request keeps the length";
    EXPECT_TRUE(violations.empty()) << violations.front();
}

TEST_F(DeveloperPanelTest, StatusIsShownAsRawCharactersUpToTheFirstZero) {
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    // The box shows only its label, with no status characters after it.
    EXPECT_EQ(Sent(form->Button13), (std::vector<std::string>{"42 (0000, 0000) [16]"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"系統狀態="}));
    messages.shown.clear();
    // When the status request fails, no box at all comes up.
    sim->FailRequest(ReqStatus);
    form->Button13->click();
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DeveloperPanelTest, TheBufferGoesToTheControlAreaWordByWordAndComesBack) {
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    std::span<uint8_t> bytes = application->Buffer().Bytes();
    // The buffer counts up from 7 and wraps at 256, so each byte tells its own offset modulo 256.
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    const std::vector<std::string> sent = Sent(form->Button17);
    ASSERT_EQ(sent.size(), 513u);
    // Word i goes to 0x0800 + 2*i and is written high byte first. Word 0 is bytes 1 and 0, that is
    // 08 and 07; word 512 goes to 0x0800 + 1024 = 0x0C00. 513 words make 1026 bytes.
    EXPECT_EQ(sent.front(), "45 (0800, 0807)");
    char last[32];
    std::snprintf(last, sizeof last, "45 (0C00, %02X%02X)", bytes[1025], bytes[1024]);
    EXPECT_EQ(sent.back(), last) << "word 512 goes last, to 0x0C00";
    EXPECT_EQ(sim->Memory(ControlAddress, 1026), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1026));

    std::fill(bytes.begin(), bytes.end(), 0);
    // Reading back asks for only 512 bytes with 0x44, less than the 1026 written, which the check
    // on bytes[512] relies on.
    EXPECT_EQ(Sent(form->Button16), (std::vector<std::string>{"44 (0800, 0000) [512]"}));
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[511], uint8_t(7 + 511));
    EXPECT_EQ(bytes[512], 0) << "only the 512 bytes read";
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(violations.empty()) << violations.front();
}

TEST_F(DeveloperPanelTest, AFailedBufferRequestRunsTheFailTailAndSaysSoForEachRequest) {
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    application->Buffer().Bytes()[0] = 0x5A;
    sim->FailRequest(ReqReadControl);
    form->Button16->click();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"UsbDataRead()...N/A"}));
    EXPECT_EQ(application->Buffer().Bytes()[0], 0x5A) << "a failed read leaves the buffer alone";
    // The fail tail leaves the progress bar full, and it runs even though nothing was transferred.
    EXPECT_EQ(form->ProgressBar2->value(), form->ProgressBar2->maximum()) << "the fail tail";
    messages.shown.clear();
    // One failed word write out of 513 gives a single box, and the remaining words are still sent.
    sim->FailRequest(ReqWriteWord);  // the next one only
    EXPECT_EQ(Sent(form->Button17).size(), 513u) << "the loop goes on after a failure";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"UsbDataRead()...N/A"}));
}

TEST_F(DeveloperPanelTest, OpenUsbReopensTheProgrammerOrShowsTheDemoText) {
    form->Button6->click();
    EXPECT_NE(ProgrammerHandle(), 0u);
    EXPECT_TRUE(messages.shown.empty());
    // With slot 0 emptied, the programmer can no longer be found: the handle drops to 0 and the
    // demo text is shown.
    sim->SetSlot(0, SlotKind::Empty);
    form->Button6->click();
    EXPECT_EQ(ProgrammerHandle(), 0u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{form->State.DemoMessage}));
    EXPECT_FALSE(form->Pass->Visible()) << "the fail tail";
}

TEST_F(DeveloperPanelTest, TheTypeButtonNamesTheProjectsChipOnlyWhenChosenWithOk) {
    const fs::path project = dir / "Project.ini";
    // "OLD" marks the list, so the next check proves that Cancel left it alone.
    form->SelectedType->item(0)->setText("OLD");
    chooseChip = false;
    form->Button14->click();
    EXPECT_FALSE(fs::exists(project)) << "Cancel writes nothing";
    EXPECT_EQ(form->SelectedType->item(0)->text(), "OLD");

    chooseChip = true;
    form->Button14->click();
    EXPECT_EQ(ReadProfileString(project, "Temp", "Vendor", ""), "SAMSUNG");
    EXPECT_EQ(ReadProfileString(project, "Temp", "ID", ""), "K9F1G08U0E");
    EXPECT_EQ(form->SelectedType->item(0)->text(), "SAMSUNG");
    EXPECT_EQ(form->SelectedType->item(1)->text(), "K9F1G08U0E");
    // The selection dialog is placed at the form's position offset by Create_Panel's position.
    EXPECT_EQ(select->pos(), form->pos() + form->Create_Panel->pos());
    // A chip named in Big5 is named in the project as its library writes it.
    AddBig5Chip(dir);
    select->LoadManufacturerList();
    chip = {"測試", "晶片"};
    form->Button14->click();
    // The project file gets the Big5 bytes from the chip library, while the list shows the same
    // name as Unicode text.
    EXPECT_EQ(ReadProfileString(project, "Temp", "Vendor", ""), kBig5Maker);
    EXPECT_EQ(ReadProfileString(project, "Temp", "ID", ""), kBig5Type);
    EXPECT_EQ(form->SelectedType->item(0)->text(), "測試");

    fs::remove(project);
    // A directory in the file's place makes the profile write fail, which has to surface as the
    // single box checked below.
    fs::create_directories(project);  // a folder where the file should be
    messages.shown.clear();
    form->Button14->click();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Can't Write File"}));
}

// The operator browsed to another maker and cancelled: the Type button opens the dialog on the chip in
// use again, named in Big5, as the list of the chip in use keeps its bytes.
TEST_F(DeveloperPanelTest, TheTypeButtonOpensTheDialogOnTheBig5ChipInUseAfterBrowsingElsewhere) {
    AddBig5Chip(dir);
    select->LoadManufacturerList();
    chip = {"測試", "晶片"};
    form->Button14->click();
    ASSERT_EQ(form->SelectedType->item(0)->text(), "測試");
    chooseChip = false;
    // Clicking the SAMSUNG maker moves the dialog's current maker there before Cancel, so the next
    // open has to find the chip in use again.
    selectShown = [this] {
        select->MaunListBox->setCurrentItem(select->MaunListBox->findItems("SAMSUNG", Qt::MatchExactly).value(0));
        select->MaunListBoxClick();
    };
    form->Button14->click();
    ASSERT_EQ(select->CurrentMaker, "SAMSUNG") << "browsed elsewhere";
    std::string makerShown, typeShown, noteShown;
    // Captured while the dialog is up, before Cancel runs.
    selectShown = [&] {
        const auto shown = [](const QListWidgetItem* item) { return item ? item->text().toStdString() : std::string(); };
        makerShown = shown(select->MaunListBox->currentItem());
        typeShown = shown(select->NumListBox->currentItem());
        noteShown = select->NoteLabel->text().toStdString();
    };
    form->Button14->click();
    EXPECT_EQ(makerShown, "測試");
    EXPECT_EQ(typeShown, "晶片");
    EXPECT_EQ(noteShown, "Note : 測試 晶片");
    // Even after the Cancel, CurrentMaker and CurrentType hold the library's Big5 bytes, not the
    // Unicode text.
    EXPECT_EQ(select->CurrentMaker, kBig5Maker);
    EXPECT_EQ(select->CurrentType, kBig5Type);
}

TEST_F(DeveloperPanelTest, PanelButtonsWaitTheirTurnWhileAnOperationRuns) {
    ChooseChip();
    sim->ClearTranscript();
    ASSERT_EQ(form->erace_nClick(), 1);
    // The transcript of an erase run with no interference, used as the reference below.
    const std::vector<std::string> alone = sim->TranscriptText();
    // While the Copy page's Erase pumps its messages, the operator clicks the panel's buttons: the
    // programmer sees the same erase as without them.
    int pumped = 0;
    SetEventPump([&] {
        // Only the first pump clicks the buttons, so each panel button is tried exactly once while
        // the erase is running.
        if (pumped++ > 0) return;
        EXPECT_TRUE(form->OperationRunning());
        for (QPushButton* button : {form->Erase, form->program, form->verify, form->Prot, form->check, form->read,
                                    form->Button12, form->Button13, form->Button16, form->Button17, form->Button6})
            button->click();
    });
    sim->ClearTranscript();
    EXPECT_EQ(form->erace_nClick(), 1);
    ASSERT_GT(pumped, 0);
    // Any button that slipped past the operation guard would add requests to this transcript, or
    // put up a box.
    EXPECT_EQ(sim->TranscriptText(), alone);
    EXPECT_TRUE(messages.shown.empty());
    // Afterwards the panel's Erase runs the erase engine by itself.
    SetEventPump({});
    sim->ClearTranscript();
    form->Erase->click();
    const std::vector<std::string> erased = sim->TranscriptText();
    // Run on its own, the panel's Erase has to send the erase command four times.
    EXPECT_EQ(std::count(erased.begin(), erased.end(), "49 (1000, 0200)"), 4) << "1024 blocks, 256 a command";
    EXPECT_TRUE(violations.empty()) << violations.front();
}

TEST_F(DeveloperPanelTest, OpenLoadsAFileThroughTheEditorAndResizeDoesNothing) {
    ChooseChip();
    loadFile = dir / "data.bin";
    WriteBytes(loadFile, std::vector<uint8_t>(4096, 0x01));
    sim->ClearTranscript();
    form->Button3->click();
    // Button3 opens no load dialog; only Button4 goes through LoadDialog.
    EXPECT_EQ(loads, 0);
    form->Button4->click();
    EXPECT_EQ(loads, 1);
    // 4096 bytes of 0x01 sum to 4096, which is 00001000 in hex.
    EXPECT_EQ(form->SumEdit->text(), "00001000") << "the load's own sum";
    EXPECT_TRUE(sim->TranscriptText().empty()) << "neither touches the programmer";
}

// The raw requests go to the programmer alone: with the program folder deleted under the program, each
// sends and shows what it does with the folder there.
TEST_F(DeveloperPanelTest, RawRequestsNeedNoProgramFolder) {
    struct Request {
        const char* what;
        QPushButton* TMainForm::*button;
        std::vector<std::string> typed;
    } const requests[] = {
        {"Open USB", &TMainForm::Button6, {}},
        {"version", &TMainForm::Button12, {}},
        {"status", &TMainForm::Button13, {}},
        {"page select", &TMainForm::Button15, {"0", "E"}},
        {"0x44", &TMainForm::Button16, {}},
        {"0x45", &TMainForm::Button17, {}},
        {"0x48", &TMainForm::Button18, {"800", "0", "10"}},
        {"0x49", &TMainForm::Button19, {"1000", "0x900", "0"}},
        {"0x4a", &TMainForm::Button20, {"A000", "2"}},
        {"0x4B", &TMainForm::Button21, {}},
    };
    // What the programmer got and the boxes that came up.
    auto seen = [this](const Request& r) {
        typedValues = r.typed;
        messages.shown.clear();
        std::vector<std::string> seen = Sent(form->*r.button);
        for (const std::string& text : Texts()) seen.push_back("box: " + text);
        return seen;
    };
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    std::vector<std::vector<std::string>> withFolder;
    for (const Request& r : requests) withFolder.push_back(seen(r));
    // Every request first runs with the folder in place; only then is the folder deleted and each
    // one compared, index by index, against that run.
    ASSERT_NO_FATAL_FAILURE(DeleteProgramFolder());
    for (std::size_t i = 0; i < std::size(requests); ++i) EXPECT_EQ(seen(requests[i]), withFolder[i]) << requests[i].what;
}

// Check and "Tpye" open windows over the program folder's files: with the folder gone they open nothing and
// are refused as the Copy page's Check and Type are, with the folder's message alone (Check after FAIL).
TEST_F(DeveloperPanelTest, ItsWindowsAreRefusedWithoutTheProgramFolder) {
    ChooseChip();
    std::vector<std::string> opened;
    // Every dialog is logged by object name before Answer handles it, so a refused button must
    // leave opened empty.
    SetModalRunner([&](QDialog& dialog) {
        opened.push_back(dialog.objectName().toStdString());
        return Answer(dialog);
    });
    ASSERT_NO_FATAL_FAILURE(DeleteProgramFolder());
    for (QPushButton* button : {form->check, form->Button14}) {
        SCOPED_TRACE(button->text().toStdString());
        // Fail is hidden and Pass shown before each click, so the status panel's top widget tells
        // whether the click itself put FAIL up.
        form->Fail->Hide();
        form->Pass->Show();
        messages.shown.clear();
        opened.clear();
        button->click();
        EXPECT_EQ(Texts(), (std::vector<std::string>{kOwnFolderGoneText}));
        EXPECT_TRUE(opened.empty()) << opened.front();
        // Only Check shows FAIL; the Type button leaves Pass on top.
        EXPECT_EQ(form->StatusPanel->Top(), button == form->check ? form->Fail : form->Pass);
    }
}

TEST_F(DeveloperPanelTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    // Without the output folder in the environment, the test is skipped; it is also disabled by
    // default.
    if (!out) GTEST_SKIP();
    ChooseChip();
    form->show();
    // The panel is opened before the grab so the picture includes it.
    form->Image6DblClick();
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QString(out) + "/developer_panel.png"));
}

}  // namespace
