/*
 * Builds and runs the Save File dialog over the buffer image: the constructor lays out a name box
 * with history, six format radio buttons, a hex start and end range and the buttons, then loads
 * the saved name. Browse stores the chosen name in the settings at once. Save checks the name, the
 * range and the target, asks once before overwriting any existing output, and writes the image,
 * passing ToolProgress(). The saved name is read again on each non-spontaneous show.
 */
#include "ui/save_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <system_error>

#include "buffer/save_file.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "platform/profile.h"
#include "ui/application_look.h"
#include "ui/history_combo.h"
#include "ui/load_dialog.h"
#include "ui/modal.h"

namespace {

constexpr const char* kSection = "SaveDlg";
constexpr const char* kNoName = "None";
constexpr const char* kFormats[] = {"Binary/Machine Code", "Intel Hex",   "Motorola S1",
                                    "Motorola S2",         "Motorola S3", "Tektronix HEX"};
constexpr int kHistoryLength = 10;

}  // namespace

// Any file may be named, existing or not, and the chooser asks nothing about overwriting:
// BitBtn2Click asks once it knows every output.
void SetUpSaveBrowseFile(QFileDialog& chooser) {
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    ShowWholeFileColumns(chooser);
}

TLoadSaveDlg::TLoadSaveDlg(BufferToolHost host, QWidget* parent) : TBufferToolDialog(std::move(host), kSection, parent) {
    BuildLayout();
    SetRangeEdits(SourceSAdd, SourceEAdd, nullptr, nullptr);
    InstallHexEdit(SourceSAdd, kAddressDigits);
    InstallHexEdit(SourceEAdd, kAddressDigits);
    BrowseFile = [this] {
        QFileDialog chooser(this, "Save File", QString(), "Binary (*.bin);;All File (*)");
        SetUpSaveBrowseFile(chooser);
        // A cancelled chooser, or one with no selection, yields an empty string, which
        // BitBtn1Click treats as no choice.
        const bool chosen = ShowModal(chooser) == QDialog::Accepted && !chooser.selectedFiles().isEmpty();
        return chosen ? chooser.selectedFiles().front() : QString();
    };
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(FillFileBtn, &QPushButton::clicked, this, [this] { FillFileBtnClick(); });
    connect(FillMaxBtn, &QPushButton::clicked, this, [this] { FillMaxBtnClick(); });
    connect(FillICSizeBB, &QPushButton::clicked, this, [this] { FillICSizeBBClick(); });
    // FormCreate runs last, after every widget and connection exists, since it fills NameEdit and
    // runs the IC fill.
    FormCreate();
}

void TLoadSaveDlg::BuildLayout() {
    setObjectName("LoadSaveDlg");
    setWindowTitle("Save File");
    setFixedSize(424, 262);
    Caption(this, "Name :", QPoint(12, 17));
    NameEdit = new THistoryComboBox(this);
    NameEdit->setObjectName("NameEdit");
    NameEdit->setEditable(true);
    NameEdit->setGeometry(60, 12, 272, 24);
    NameEdit->IniSection = "BinSaveFileHistory";
    NameEdit->MaxHistoryLength = kHistoryLength;
    BitBtn1 = Button(this, "BitBtn1", "Browse", QRect(340, 11, 72, 26));

    FormatGroup = new QGroupBox("Format", this);
    FormatGroup->setObjectName("FormatGroup");
    FormatGroup->setGeometry(12, 46, 174, 170);
    FormatButtons = new QButtonGroup(this);
    // Each radio button's id is its index in kFormats, which Format() returns and SaveFormat maps;
    // button 0 is checked at start.
    for (int i = 0; i < int(std::size(kFormats)); ++i) {
        auto* item = new QRadioButton(kFormats[i], FormatGroup);
        item->setGeometry(10, 22 + i * 24, 158, 22);
        FormatButtons->addButton(item, i);
    }
    FormatButtons->button(0)->setChecked(true);

    auto* range = new QGroupBox("Save Range  :", this);
    range->setGeometry(196, 46, 216, 122);
    Caption(range, "Start Address [HEX-Byte]:", QPoint(10, 22));
    SourceSAdd = new QLineEdit("0000000000", range);
    SourceSAdd->setObjectName("SourceSAdd");
    SourceSAdd->setGeometry(10, 40, 196, 22);
    Caption(range, "End Address [HEX-Byte] :", QPoint(10, 70));
    SourceEAdd = new QLineEdit("0000000000", range);
    SourceEAdd->setObjectName("SourceEAdd");
    SourceEAdd->setGeometry(10, 88, 196, 22);
    FillFileBtn = Button(this, "FillFileBtn", "File", QRect(196, 176, 68, 28));
    FillMaxBtn = Button(this, "FillMaxBtn", "Max", QRect(270, 176, 68, 28));
    FillICSizeBB = Button(this, "FillICSizeBB", "IC", QRect(344, 176, 68, 28));

    BitBtn2 = Button(this, "BitBtn2", "Save", QRect(236, 224, 84, 28));
    BitBtn2->setDefault(true);
    BitBtn3 = Button(this, "BitBtn3", "Cancel", QRect(328, 224, 84, 28));
}

int TLoadSaveDlg::SaveFileClick(const BufferToolHost& host, QWidget* parent) {
    TLoadSaveDlg dialog(host, parent);
    return dialog.Execute();
}

void TLoadSaveDlg::FormCreate() {
    // Without a saved name the box shows "None", which is not empty and so passes the empty-name
    // check in BitBtn2Click.
    NameEdit->setCurrentText(QString::fromStdString(ReadProfileString(host_.settingsIni, kSection, "Name", kNoName)));
    FillICSizeBBClick();
}

void TLoadSaveDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, sent by the window system, skip the reload, so a name being edited is not
    // overwritten.
    if (!event->spontaneous()) FormShow();
}

void TLoadSaveDlg::FormShow() {
    NameEdit->setCurrentText(QString::fromStdString(ReadProfileString(host_.settingsIni, kSection, "Name", kNoName)));
}

// The group is exclusive by default and button 0 starts checked, so this stays within 0–5.
int TLoadSaveDlg::Format() const { return FormatButtons->checkedId(); }

void TLoadSaveDlg::SetFormat(int item) {
    // An item outside 0–5 has no button and is ignored.
    if (QAbstractButton* button = FormatButtons->button(item)) button->setChecked(true);
}

void TLoadSaveDlg::BitBtn1Click() {
    // The choice goes into the settings, and the file browser writes settings of its own as it closes.
    if (RefusedWithoutOwnFolder()) return;
    const QString chosen = BrowseFile ? BrowseFile() : QString();
    if (chosen.isEmpty()) return;
    NameEdit->setCurrentText(chosen);
    // Stored at once, so the next show reads this name.
    WriteProfileString(host_.settingsIni, kSection, "Name", chosen.toStdString());
}

void TLoadSaveDlg::BitBtn2Click() {
    if (RefusedWithoutOwnFolder()) return;  // the image this works on went with the folder
    const std::string name = NameEdit->currentText().toStdString();
    if (name.empty()) {
        ShowMessage("No File Name!!");
        return;
    }
    const auto start = HexValue(SourceSAdd);
    // The end is read only when the start parses; either failing, or a range RangeAccepted
    // rejects, ends the click with no save.
    const auto end = start ? HexValue(SourceEAdd) : std::nullopt;
    if (!end || !RangeAccepted(*start, *end, nullptr)) return;
    const auto format = SaveFormat(Format());
    const ToolRange range{*start, *end};
    const ChunkSeries image = Image();
    const auto outputs = SaveOutputs(name, format, image.Layout(), range.end);
    // The range is checked against the image and chip size first, the output target only if that
    // passes; the first failure is shown.
    IoResult checked = CheckToolRange(image, range, host_.ChipBytes());
    if (checked) checked = CheckSaveTarget(format, range, outputs);
    if (!checked) {
        ShowFailure(checked);
        return;
    }
    // Any one existing output among those SaveOutputs lists triggers the single overwrite
    // question; a filesystem error counts as not existing.
    const bool exists = std::any_of(outputs.begin(), outputs.end(), [](const std::filesystem::path& output) {
        std::error_code ec;
        return std::filesystem::exists(output, ec);
    });
    if (exists && Messages().Show("File is Exist ! Are sure to save ?", "Save File", MsgIcon::None,
                                  MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    // On failure the dialog stays open, so the operator can change the name or range and try
    // again; it closes only after a successful save.
    if (IoResult saved = SaveImage(image, format, name, range, ToolProgress()); !saved) {
        ShowFailure(saved);
        return;
    }
    accept();
}
