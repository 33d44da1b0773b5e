/*
 * Builds the Fill Data dialog on the shared buffer-tool base and runs the fill. A program-driven
 * show resets the range to the chip size and reloads the pattern, the user values and the check
 * box from the dialog's profile section. The check box and the Byte/Word buttons then decide which
 * controls are enabled. Fill checks the range and builds a FillRequest from either the chosen
 * pattern or the user value. It passes that request, with a spare-area ECC builder, to FillData
 * over the image. On success it has the checksum dialog sum the same byte range before closing.
 */
#include "ui/fill_data_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <ctime>

#include "buffer/fill_tool.h"
#include "platform/int_text.h"
#include "platform/own_folder.h"
#include "platform/profile.h"
#include "ui/get_sum_dialog.h"
#include "ui/load_dialog.h"

// Global instance, null until set.
TFillDataDialog* FillDataDialog = nullptr;

namespace {

constexpr const char* kSection = "FillDataDlg";
// Each label's index here becomes its button id, and that id is cast straight to FillPattern when
// filling.
constexpr const char* kPatterns[] = {"All Bit 1", "All Bit 0", "Random Data", "Sequential Byte", "Sequential Word"};
// Button ids of Byte and Word in UserDefineButtons.
constexpr int kByte = 0, kWord = 1;

// Adds one radio button per text, stacked step pixels apart, with its list position as its id. The
// exclusive QButtonGroup is parented to the box, so it is deleted with it.
QButtonGroup* Items(QGroupBox* group, std::initializer_list<const char*> items, int width, int step) {
    auto* buttons = new QButtonGroup(group);
    int i = 0;
    for (const char* text : items) {
        auto* item = new QRadioButton(text, group);
        item->setGeometry(12, 22 + i * step, width, 22);
        buttons->addButton(item, i++);
    }
    return buttons;
}

}  // namespace

TFillDataDialog::TFillDataDialog(BufferToolHost host, QWidget* parent)
    : TBufferToolDialog(std::move(host), kSection, parent) {
    BuildLayout();
    // The default seed is the current time; a test can replace it.
    Seed = [] { return uint64_t(std::time(nullptr)); };
    InstallHexEdit(UserDefineByteEdit, kByteDigits);
    InstallHexEdit(UserDefineWordEdit, kWordDigits);
    // Ticked or cleared from code or by the operator, the box runs its handler.
    connect(UserDefineCheckBox, &QCheckBox::toggled, this, [this] { UserDefineCheckBoxClick(); });
    // idClicked fires only for the operator's clicks and not for setChecked, which is why
    // SetUserWord calls the handler itself.
    connect(UserDefineButtons, &QButtonGroup::idClicked, this, [this] { UserDefineRadioGroupClick(); });
    connect(FillBtn, &QPushButton::clicked, this, [this] { FillBtnClick(); });
}

void TFillDataDialog::BuildLayout() {
    setObjectName("FillDataDialog");
    setWindowTitle("Fill Data");
    setFixedSize(380, 302);
    FillDataRadioGroup = new QGroupBox("Fill Data Select", this);
    FillDataRadioGroup->setObjectName("FillDataRadioGroup");
    FillDataRadioGroup->setGeometry(8, 8, 176, 150);
    FillDataButtons = Items(FillDataRadioGroup, {kPatterns[0], kPatterns[1], kPatterns[2], kPatterns[3], kPatterns[4]}, 150, 24);
    // Item 0 starts checked, so Pattern() has a checked id before any settings are read.
    FillDataButtons->button(0)->setChecked(true);

    UserDefineCheckBox = new QCheckBox("User define[BYTE] :", this);
    UserDefineCheckBox->setObjectName("UserDefineCheckBox");
    UserDefineCheckBox->setGeometry(198, 8, 174, 22);
    UserDefineRadioGroup = new QGroupBox("User Define", this);
    UserDefineRadioGroup->setObjectName("UserDefineRadioGroup");
    UserDefineRadioGroup->setGeometry(196, 36, 176, 86);
    UserDefineButtons = Items(UserDefineRadioGroup, {"Byte", "Word"}, 64, 28);
    UserDefineButtons->button(kByte)->setChecked(true);
    UserDefineByteEdit = new QLineEdit("FF", UserDefineRadioGroup);
    UserDefineByteEdit->setObjectName("UserDefineByteEdit");
    UserDefineByteEdit->setGeometry(84, 22, 40, 22);
    UserDefineWordEdit = new QLineEdit("FFFF", UserDefineRadioGroup);
    UserDefineWordEdit->setObjectName("UserDefineWordEdit");
    UserDefineWordEdit->setGeometry(84, 50, 56, 22);

    const RangeEdits range = RangePanel("Range :", QRect(8, 164, 364, 94), "8 Bit", "16 Bit", "SAddEdit8", "SAddEdit16",
                                        "EAddEdit8", "EAddEdit16");
    SAddEdit8 = range.byteStart;
    SAddEdit16 = range.wordStart;
    EAddEdit8 = range.byteEnd;
    EAddEdit16 = range.wordEnd;
    const ButtonRow buttons =
        ToolButtons(266, "FillICSizeBtn", "FillMaxRangeBtn", "FillFileRangeBtn", "File", "FillBtn", "CancelBtn");
    FillICSizeBtn = buttons.ic;
    FillMaxRangeBtn = buttons.max;
    FillFileRangeBtn = buttons.file;
    FillBtn = buttons.ok;
    CancelBtn = buttons.cancel;
}

void TFillDataDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only program-driven shows reload the settings; a re-show by the window system, such as a
    // restore, keeps the operator's edits.
    if (!event->spontaneous()) FormShow();
}

int TFillDataDialog::Setting(const char* key, int fallback) const {
    // The fallback goes in as the profile's default text before LenientInt parses the result.
    return LenientInt(ReadProfileString(host_.settingsIni, kSection, key, std::to_string(fallback)), 0);
}

int TFillDataDialog::Pattern() const { return FillDataButtons->checkedId(); }

void TFillDataDialog::SetPattern(int item) {
    // A stored item with no button, such as an out-of-range value, leaves the current choice as it
    // was.
    if (QAbstractButton* button = FillDataButtons->button(item)) button->setChecked(true);
}

bool TFillDataDialog::UserWord() const { return UserDefineButtons->checkedId() == kWord; }

void TFillDataDialog::SetUserWord(bool word) {
    UserDefineButtons->button(word ? kWord : kByte)->setChecked(true);
    UserDefineRadioGroupClick();
}

void TFillDataDialog::FormShow() {
    // The range is reset to the whole chip first, then the stored choices are applied.
    FillICSizeBtnClick();
    SetPattern(Setting("Select", 0));
    // Unpadded hex: a stored 15 shows as "F".
    UserDefineByteEdit->setText(QString::number(unsigned(Setting("UserData", 255)), 16).toUpper());
    // Masked to 16 bits and padded to four digits: 255 shows as "00FF".
    UserDefineWordEdit->setText(QString::asprintf("%04X", unsigned(Setting("UserWordData", 65535)) & 0xFFFFu));
    if (Setting("UserCheck", 0) == 1) {
        UserDefineCheckBox->setChecked(true);
        // setChecked(true) emits toggled only when the state changes, so this explicit call also
        // covers a box that was already ticked.
        UserDefineCheckBoxClick();
        // Only a stored 1 picks Word; any other value picks Byte.
        SetUserWord(Setting("UserByteWordSel", 0) == kWord);
    } else {
        // The box keeps the state the last showing left; the controls it governs follow it, so a ticked
        // box never sits beside a value that cannot be edited.
        UserDefineCheckBoxClick();
    }
}

void TFillDataDialog::UserDefineCheckBoxClick() {
    const bool user = UserDefineCheckBox->isChecked();
    // The preset patterns and the user value exclude each other: only one group is enabled at a
    // time.
    FillDataRadioGroup->setEnabled(!user);
    UserDefineRadioGroup->setEnabled(user);
    UserDefineRadioGroupClick();
}

void TFillDataDialog::UserDefineRadioGroupClick() {
    const bool user = UserDefineCheckBox->isChecked();
    // Only the edit for the chosen width is enabled, and only while the box is ticked.
    UserDefineByteEdit->setEnabled(user && !UserWord());
    UserDefineWordEdit->setEnabled(user && UserWord());
}

void TFillDataDialog::FillBtnClick() {
    if (RefusedWithoutOwnFolder()) return;  // the image this works on went with the folder
    const auto start = HexValue(SAddEdit8);
    // The end is read only after the start has parsed.
    const auto end = start ? HexValue(EAddEdit8) : std::nullopt;
    // The word end takes part in the range check whatever it holds, so an empty one cannot pass.
    if (!end || !HexValue(EAddEdit16) || !RangeAccepted(*start, *end, EAddEdit16)) return;
    FillRequest request;
    request.range = {*start, *end};
    request.pattern = FillPattern(Pattern());
    if (UserDefineCheckBox->isChecked()) {
        // The word is padded to four digits on screen before it is read, so "F" becomes "000F".
        if (UserWord()) UserDefineWordEdit->setText(UserDefineWordEdit->text().rightJustified(kWordDigits, '0'));
        const auto value = HexValue(UserWord() ? UserDefineWordEdit : UserDefineByteEdit);
        // A user value that does not parse stops the fill before anything is written.
        if (!value) return;
        request.pattern = UserWord() ? FillPattern::UserWord : FillPattern::UserByte;
        request.userValue = uint16_t(*value);
    }
    request.seed = Seed();
    request.chipBytes = host_.ChipBytes();
    // A default SparePolicy is used when the host supplies none. The policy is captured by value,
    // so later changes do not affect this fill.
    const SparePolicy policy = host_.Policy ? host_.Policy() : SparePolicy{};
    const PageSpareBuilder spare = [policy](std::span<const uint8_t> data, std::span<uint8_t> out) {
        GenerateSpareEcc(data.data(), int32_t(data.size()), 1, out.data(), policy);
    };
    ChunkSeries image = Image();
    // A failure is reported and leaves the dialog open.
    if (IoResult result = FillData(image, host_.Geometry(), request, spare, ToolProgress()); !result) {
        ShowFailure(result);
        return;
    }
    if (GetSumDialog) {
        // The checksum dialog gets the same byte range and then runs its OK.
        GetSumDialog->SetByteRange(SAddEdit8->text(), EAddEdit8->text());
        GetSumDialog->GetSumBtnClick();
    }
    accept();
}
