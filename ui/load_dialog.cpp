#include "ui/load_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <vector>

#include "buffer/geometry.h"
#include "buffer/input_filters.h"
#include "buffer/posix_file.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/application_look.h"
#include "ui/history_combo.h"
#include "ui/modal.h"

namespace {

constexpr const char* kNoFile = "None";
constexpr const char* kZeroAddress = "0000000000";
constexpr std::uint64_t kFillLimit = 0x100;

// The chooser's filters: each shows the text before its last parentheses, which hold what it lists.
constexpr const char* kBrowseFilters =
    "All File (*.*) (*);;Binary (*.bin) (*.bin);;Hex (*.hex) (*.hex);;MS-DOS fn.com (*.com);;"
    "MS-DOS fn.exe (*.exe);;POF (*.pof)";

// Format detection looks at the first 64 KB and at most 64 line starts after the first line.
constexpr std::size_t kDetectWindow = 65536;
constexpr int kDetectLines = 64;

int FormatOfMark(char c) {
    switch (c) {
    case ':': return int(FileFormat::IntelHex);
    case 'S':
    case 's': return int(FileFormat::MotorolaHex);
    case '/':
    case '%': return int(FileFormat::TektronixHex);  // standard and extended records
    default: return int(FileFormat::AutoDetect);
    }
}

// An integer setting as the profile's integer read takes it: missing gives the default, bad text 0.
int SettingInt(const std::filesystem::path& file, const char* key, int fallback) {
    return LenientInt(ReadProfileString(file, kLoadSection, key, std::to_string(fallback)), 0);
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Drops every typed character FilterHexKey drops; control keys and navigation pass.
class HexKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() > 0x7E) return false;
        const char typed = char(text[0].unicode());
        const char kept = FilterHexKey(typed);
        if (kept == typed) return false;
        if (kept != 0) static_cast<QLineEdit*>(watched)->insert(QString(QChar(kept)));
        return true;
    }
};

}  // namespace

void InstallHexKeys(QLineEdit* edit) { edit->installEventFilter(new HexKeyFilter(edit)); }

void InstallHexEdit(QLineEdit* edit, int digits) {
    InstallHexKeys(edit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, digits](const QString& text) {
        const std::string limited = LimitEditText(text.toStdString(), std::size_t(digits));
        const std::string clean = FilterHexEdit(limited).value_or(limited);
        if (clean.size() == std::size_t(text.size())) return;
        edit->setText(QString::fromStdString(clean));  // runs this handler once more, on a clean text
        edit->end(false);
    });
}

void SetUpBrowseFile(QFileDialog& chooser) {
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setNameFilter(kBrowseFilters);
    ShowWholeFileColumns(chooser);
}

int TLoadDlg::DetectLoadFormat(const std::string& fileName) {
    if (fileName.empty()) return int(FileFormat::AutoDetect);
    // One byte past the window tells whether the window holds the whole file. A FIFO or a folder in the
    // file's place is refused at once, never waited on.
    std::vector<std::uint8_t> bytes(kDetectWindow + 1);
    PosixFile in;
    const std::int64_t got = in.Open(fileName, PosixFile::Mode::Read) ? in.ReadAt(0, bytes) : -1;
    if (got < 0) {
        if (fileName != "NULL") ShowMessage("Format Error !", "");
        return int(FileFormat::AutoDetect);
    }
    const auto n = std::min(std::size_t(got), kDetectWindow);
    // An empty file gives nothing to look at, and nothing to load.
    if (n == 0) {
        ShowMessage("Lock File Error !", "Error");
        return int(FileFormat::AutoDetect);
    }
    const bool wholeFile = std::size_t(got) <= kDetectWindow;
    const auto* head = reinterpret_cast<const char*>(bytes.data());

    // A line start is a mark right after a line feed (CR LF or LF line ends); a mark anywhere else is
    // stray, and more than one stray mark (the first line's own mark is one) means binary data.
    int counts[int(FileFormat::Pof) + 1] = {};
    int lines = 0;
    int stray = -1;
    for (std::size_t p = 0; p < n && lines < kDetectLines; ++p) {
        const int kind = FormatOfMark(head[p]);
        if (kind == int(FileFormat::AutoDetect)) continue;
        const bool lineStart = p >= 1 && head[p - 1] == '\n';
        if (lineStart) {
            ++counts[kind];
            ++lines;
        } else {
            ++stray;
        }
        // An extended Tektronix record may name symbols with any character: its line holds no marks.
        if (head[p] == '%' && (lineStart || p == 0)) {
            while (p + 1 < n && head[p + 1] != '\n') ++p;
        }
    }
    if (stray > 0) return int(FileFormat::Binary);
    // A full window of line starts decides by itself; a shorter file needs its first line to carry the
    // same mark as every later one, so a short hex file is not taken for binary data.
    const int first = FormatOfMark(head[0]);
    for (int kind : {int(FileFormat::IntelHex), int(FileFormat::MotorolaHex), int(FileFormat::TektronixHex)}) {
        if (lines == kDetectLines && counts[kind] == kDetectLines) return kind;
        if (lines < kDetectLines && wholeFile && first == kind && counts[kind] == lines) return kind;
    }
    return int(FileFormat::Binary);
}

TLoadDlg::TLoadDlg(std::filesystem::path settingsIni, QWidget* parent)
    : QDialog(parent), settingsIni_(std::move(settingsIni)) {
    BuildLayout();
    BrowseFile = [this] {
        QFileDialog chooser(this, "Open");
        SetUpBrowseFile(chooser);
        const bool chosen = ShowModal(chooser) == QDialog::Accepted && !chooser.selectedFiles().isEmpty();
        return chosen ? chooser.selectedFiles().front() : QString();
    };
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(FormatButtons, &QButtonGroup::idClicked, this, [this] { FormatGroupClick(); });
    // Set from code or by the operator, the spare switch runs its handler (the main window relies on it).
    connect(IncludeSpareCheckBox, &QCheckBox::toggled, this, [this] { IncludeSpareCheckBoxClick(); });
    connect(NameEdit, &QComboBox::currentTextChanged, this, [this](const QString& name) { ShowFileEndAddress(name); });
    InstallHexEdit(SourceSAdd, kAddressDigits);
    InstallHexEdit(SourceEAdd, kAddressDigits);
    InstallHexEdit(DistSAdd, kAddressDigits);
    InstallHexEdit(UserFill, kByteDigits);
    FormatGroupClick();
}

int TLoadDlg::FormatIndex() const { return FormatButtons->checkedId(); }

void TLoadDlg::SetFormatIndex(int index) {
    if (QAbstractButton* item = FormatButtons->button(index)) item->setChecked(true);
    FormatGroupClick();
}

bool TLoadDlg::IncludeSpare() const { return IncludeSpareCheckBox->isChecked(); }

QString TLoadDlg::FileName() const { return NameEdit->currentText(); }

void TLoadDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TLoadDlg::FormShow() {
    const std::string name = ReadProfileString(settingsIni_, kLoadSection, "Name", kNoFile);
    // A remembered file that is gone leaves every control as the last showing left it.
    if (GetFileLength(name) < 0) return;
    NameEdit->setCurrentText(QString::fromStdString(name));
    ShowFileEndAddress(QString::fromStdString(name));
    DistSAdd->setText(kZeroAddress);
    SetFormatIndex(DetectLoadFormat(name));
    UserFill->setText(QString::asprintf("%02X", unsigned(SettingInt(settingsIni_, "UserFill", 255)) & 0xFFu));
    UnuserFillCheck->setChecked(SettingInt(settingsIni_, "UnuserFillCheck", 1) != 0);
}

void TLoadDlg::ShowFileEndAddress(const QString& name) {
    const FileEndTexts texts = ::ShowFileEndAddress(name.toStdString());
    SourceSAdd->setText(QString::fromStdString(texts.start));
    SourceEAdd->setText(QString::fromStdString(texts.end));
}

void TLoadDlg::BitBtn1Click() {
    // Its Load is refused, and the file browser writes settings of its own in the home folder as it closes.
    if (RefusedWithoutOwnFolder()) return;
    const QString chosen = BrowseFile ? BrowseFile() : QString();
    if (chosen.isEmpty()) return;
    // The chosen file heads the recent-file list, once.
    const int old = NameEdit->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (old >= 0) NameEdit->removeItem(old);
    NameEdit->insertItem(0, chosen);
    NameEdit->setCurrentIndex(0);
    ShowFileEndAddress(chosen);
}

void TLoadDlg::FormatGroupClick() {
    const int index = FormatIndex();
    const bool binaryRange = index >= int(FileFormat::MsDosExe) && index <= int(FileFormat::Binary);
    SourceSAdd->setEnabled(binaryRange);
    SourceEAdd->setEnabled(binaryRange);
    DistSAdd->setEnabled(binaryRange);
    // Hex formats place their data themselves, so the rest of the buffer is always filled.
    if (index > int(FileFormat::Binary)) {
        UnuserFillCheck->setChecked(true);
        UserFill->setEnabled(true);
    }
}

bool TLoadDlg::CheckValues(std::uint64_t fileLength) {
    // The end must lie after the start: start = end is refused with its reason, so a file of
    // one byte cannot be loaded from here (the loader itself still takes one byte when asked for it).
    if (!CheckHexOrder(Text(SourceEAdd), Text(SourceSAdd), 1)) return false;
    // The range must lie in the file, compared with its whole length: files of 4 GiB and more are not
    // cut. The destination is checked by the load against the chip it must fit.
    std::uint64_t value = 0;
    return CheckHexBelow(Text(SourceSAdd), fileLength, 1, value) && CheckHexBelow(Text(SourceEAdd), fileLength, 1, value) &&
           CheckHexBelow(Text(UserFill), kFillLimit, 1, value);
}

void TLoadDlg::BitBtn2Click() {
    if (RefusedWithoutOwnFolder()) return;  // the image and the settings went with the folder
    int format = FormatIndex();
    const std::string name = FileName().toStdString();
    if (!CheckFileExists(name, 1)) return;
    const std::int64_t length = GetFileLength(name);
    if (length < 0) {
        ShowMessage("Format Error !", "");  // a folder, or a file we may not read: it cannot be opened
        return;
    }
    if (format == int(FileFormat::AutoDetect)) {
        format = DetectLoadFormat(name);
        if (format == int(FileFormat::AutoDetect)) return;  // nothing to detect: its message has been shown
    }
    if (!CheckValues(std::uint64_t(length)) || !WriteSettings(format, std::uint64_t(length))) return;
    if (OnLoadAccepted) OnLoadAccepted();
    // The old image stays until the loader has checked and decoded the new file.
    accept();
}

bool TLoadDlg::WriteSettings(int format, std::uint64_t fileLength) {
    // In full: decimal, as the loader reads it back (below 2^31 as integer reads have always taken it).
    const auto number = [](std::uint64_t value) { return LoadSettingText(value); };
    const auto hex = [&number](const QLineEdit* edit) {
        std::uint64_t value = 0;
        HexTextToValue(Text(edit), value);
        return number(value);
    };
    const std::pair<const char*, std::string> values[] = {
        {"SourceSAdd", hex(SourceSAdd)},
        {"SourceEAdd", hex(SourceEAdd)},
        {"DistSAdd", hex(DistSAdd)},
        {"UserFill", hex(UserFill)},
        {"FileLength", number(fileLength)},
        {"Format", std::to_string(format)},
        {"UnuserFillCheck", UnuserFillCheck->isChecked() ? "1" : "0"},
        {"Name", FileName().toStdString()},
        {"OK", "1"},
    };
    for (const auto& [key, value] : values) {
        if (!WriteProfileString(settingsIni_, kLoadSection, key, value)) {
            ShowMessage("Can't write the settings file " + ShownFile(settingsIni_), "ERROR", MsgIcon::Error);
            return false;
        }
    }
    return true;
}

void TLoadDlg::BitBtn3Click() { reject(); }

void TLoadDlg::reject() {
    if (!OwnFolderGone()) WriteProfileString(settingsIni_, kLoadSection, "OK", "0");  // nothing where the folder was
    QDialog::reject();
}

void TLoadDlg::IncludeSpareCheckBoxClick() {
    if (OnIncludeSpareChanged) OnIncludeSpareChanged(IncludeSpareCheckBox->isChecked());
}

LoadRequest TLoadDlg::MakeLoadRequest() const {
    LoadRequest request;
    ReadLoadSettings(settingsIni_, request);
    request.fileName = FileName().toStdString();
    request.format = FileFormat(FormatIndex());
    request.fillUnused = UnuserFillCheck->isChecked();
    request.reportDetection = request.format == FileFormat::AutoDetect ? 1 : 0;
    request.settingsIni = settingsIni_;
    return request;
}

int TLoadDlg::LoadFileClick(const ChipRecord& chip, const MainWindowState& state, DataBufferStore& buffer,
                            std::uint64_t currentBlock, LoadOutcome& outcome, Progress& progress) {
    // Only Load loads: a closed dialog (or a settings file that kept an old OK) does not.
    if (ShowModal(*this) != QDialog::Accepted || ReadIniOkFlag(settingsIni_, kLoadSection) != 1) return 0;
    LoadRequest request = MakeLoadRequest();
    request.currentBlock = currentBlock;
    request.imageReplaced = OnImageReplaced;
    return LoadFileToBuffer(request, GeometryForChip(chip, state, IncludeSpare()), buffer, outcome, progress);
}
