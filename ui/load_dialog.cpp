#include "ui/load_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/int_text.h"

namespace {

constexpr const char* kSection = "LoadDlg";
constexpr const char* kNoFile = "None";
constexpr const char* kZeroAddress = "0000000000";
// A fixed limit of the destination address, whatever the buffer's size.
constexpr std::uint32_t kDestinationLimit = 0xF00000;
constexpr std::uint32_t kFillLimit = 0x100;
constexpr int kAddressDigits = 10;
constexpr int kFillDigits = 2;

// Format detection looks at the first 64 KB and at most 64 line starts after the first line.
constexpr std::size_t kDetectWindow = 65536;
constexpr int kDetectLines = 64;

LoadFormat FormatOfMark(char c) {
    switch (c) {
    case ':': return LoadFormat::IntelHex;
    case 'S':
    case 's': return LoadFormat::MotorolaHex;
    case '/':
    case '%': return LoadFormat::TektronixHex;  // standard and extended records
    default: return LoadFormat::AutoDetect;
    }
}

std::optional<std::uint64_t> FileLength(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    return size;
}

bool IsHexDigit(QChar c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An integer setting as the profile's integer read takes it: missing gives the default, bad text 0.
int ProfileInt(const std::filesystem::path& file, const char* key, int fallback) {
    return LenientInt(ReadProfileString(file, kSection, key, std::to_string(fallback)), 0);
}

std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdString()); }

}  // namespace

namespace {

// Drops every typed character but hex digits, backspace and control keys; turns a-f into A-F.
class HexKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() != 1 || text[0].unicode() < 0x20) return false;  // navigation and shortcuts pass
        const QChar c = text[0];
        if (!IsHexDigit(c)) return true;
        if (c.isLower()) {
            static_cast<QLineEdit*>(watched)->insert(c.toUpper());
            return true;
        }
        return false;
    }
};

}  // namespace

void InstallHexEdit(QLineEdit* edit, int digits) {
    edit->installEventFilter(new HexKeyFilter(edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, digits](const QString& text) {
        qsizetype keep = std::min<qsizetype>(text.size(), digits);
        for (qsizetype i = 0; i < keep; ++i) {
            if (!IsHexDigit(text[i])) keep = i;
        }
        if (keep == text.size()) return;
        edit->setText(text.left(keep));  // runs this handler once more, on a clean text
        edit->end(false);
    });
}

std::uint32_t HexTextToValue(const QString& text) {
    std::uint64_t value = 0;
    for (QChar c : text) {
        if (!IsHexDigit(c)) break;
        value = value * 16 + std::uint64_t(QString(c).toUInt(nullptr, 16));
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return std::uint32_t(value);
}

bool CheckHexOrder(const QString& a, const QString& b, bool show) {
    if (HexTextToValue(a) > HexTextToValue(b)) return true;
    if (show) ShowMessage("Input Value Error !", "Error", MsgIcon::Error);
    return false;
}

bool CheckHexBelow(const QString& text, std::uint64_t limit, bool show, std::uint32_t& value) {
    const std::uint32_t v = HexTextToValue(text);
    if (v < limit) {
        value = v;
        return true;
    }
    if (show) ShowMessage("Input Value Error !", "ERROR", MsgIcon::Error);
    return false;
}

bool CheckFileExists(const std::string& name, bool show) {
    if (name.empty()) return false;
    if (FileLength(name)) return true;
    if (show) ShowMessage("Not Found File ! ", "ERROR", MsgIcon::Error);
    return false;
}

LoadFormat DetectFileFormat(const std::filesystem::path& file, const std::string& name) {
    if (name.empty()) return LoadFormat::AutoDetect;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> head(kDetectWindow);
    if (in) in.read(head.data(), std::streamsize(head.size()));
    if (!in && !in.eof()) {
        if (name != "NULL") ShowMessage("Format Error !", "");
        return LoadFormat::AutoDetect;
    }
    const auto n = std::size_t(in.gcount());
    const bool wholeFile = in.eof() || in.peek() == std::char_traits<char>::eof();

    // A line start is a mark right after a line feed (CR LF or LF line ends); a mark anywhere else is
    // stray, and more than one stray mark (the first line's own mark is one) means binary data.
    int counts[8] = {};
    int lines = 0;
    int stray = -1;
    for (std::size_t p = 0; p < n && lines < kDetectLines; ++p) {
        const LoadFormat kind = FormatOfMark(head[p]);
        if (kind == LoadFormat::AutoDetect) continue;
        if (p >= 1 && head[p - 1] == '\n') {
            ++counts[int(kind)];
            ++lines;
        } else {
            ++stray;
        }
    }
    if (stray > 0 || n == 0) return LoadFormat::Binary;
    // A full window of line starts decides by itself; a shorter file needs its first line to carry the
    // same mark as every later one, so a short hex file is not taken for binary data.
    const LoadFormat first = FormatOfMark(head[0]);
    for (LoadFormat kind : {LoadFormat::IntelHex, LoadFormat::MotorolaHex, LoadFormat::TektronixHex}) {
        if (lines == kDetectLines && counts[int(kind)] == kDetectLines) return kind;
        if (lines < kDetectLines && wholeFile && first == kind && counts[int(kind)] == lines) return kind;
    }
    return LoadFormat::Binary;
}

TLoadDlg::TLoadDlg(std::filesystem::path settingsIni, QWidget* parent)
    : QDialog(parent), settingsIni_(std::move(settingsIni)) {
    BuildLayout();
    BrowseFile = [this] {
        QFileDialog chooser(this, "Open", QString(),
                            "All File (*.*);;Binary (*.bin);;Hex (*.hex);;MS-DOS fn.com (*.com);;"
                            "MS-DOS fn.exe (*.exe);;POF (*.pof)");
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setOption(QFileDialog::ReadOnly, false);
        return chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty() ? chooser.selectedFiles().front()
                                                                                          : QString();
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
    InstallHexEdit(UserFill, kFillDigits);
    FormatGroupClick();
}

int TLoadDlg::DetectLoadFormat(const std::string& fileName) { return int(DetectFileFormat(fileName, fileName)); }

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
    const std::string name = ReadProfileString(settingsIni_, kSection, "Name", kNoFile);
    // A remembered file that is gone leaves every control as the last showing left it.
    if (!FileLength(name)) return;
    NameEdit->setCurrentText(QString::fromStdString(name));
    ShowFileEndAddress(QString::fromStdString(name));
    DistSAdd->setText(kZeroAddress);
    SetFormatIndex(DetectLoadFormat(name));
    const int fill = ProfileInt(settingsIni_, "UserFill", 255);
    UserFill->setText(QString::asprintf("%02X", unsigned(fill) & 0xFFu));
    UnuserFillCheck->setChecked(ProfileInt(settingsIni_, "UnuserFillCheck", 1) != 0);
}

void TLoadDlg::ShowFileEndAddress(const QString& name) {
    SourceSAdd->setText(kZeroAddress);
    const auto length = FileLength(PathOf(name));
    // A file that cannot be read (or is empty) gets end 0, which the Load checks then refuse.
    const std::uint64_t end = length && *length > 0 ? *length - 1 : 0;
    SourceEAdd->setText(QString::asprintf("%010llX", static_cast<unsigned long long>(end)));
}

void TLoadDlg::BitBtn1Click() {
    const QString chosen = BrowseFile ? BrowseFile() : QString();
    if (chosen.isEmpty()) return;
    // The chosen file heads the recent-file list, once.
    const int old = NameEdit->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (old >= 0) NameEdit->removeItem(old);
    NameEdit->insertItem(0, chosen);
    NameEdit->setCurrentText(chosen);
    ShowFileEndAddress(chosen);
}

void TLoadDlg::FormatGroupClick() {
    const int index = FormatIndex();
    const bool binaryRange = index >= int(LoadFormat::MsDosExe) && index <= int(LoadFormat::Binary);
    SourceSAdd->setEnabled(binaryRange);
    SourceEAdd->setEnabled(binaryRange);
    DistSAdd->setEnabled(binaryRange);
    // Hex formats place their data themselves, so the rest of the buffer is always filled.
    if (index > int(LoadFormat::Binary)) {
        UnuserFillCheck->setChecked(true);
        UserFill->setEnabled(true);
    }
}

bool TLoadDlg::CheckValues(std::uint64_t fileLength) {
    if (!CheckHexOrder(SourceEAdd->text(), SourceSAdd->text(), true)) return false;
    std::uint32_t value = 0;
    // The range must lie in the file; compared with the whole length, so files over 4 GiB are not cut.
    const auto below = [&value](const QString& text, std::uint64_t limit) {
        return CheckHexBelow(text, limit, true, value);
    };
    return below(SourceSAdd->text(), fileLength) && below(SourceEAdd->text(), fileLength) &&
           below(DistSAdd->text(), kDestinationLimit) && below(UserFill->text(), kFillLimit);
}

void TLoadDlg::BitBtn2Click() {
    int format = FormatIndex();
    const std::string name = FileName().toStdString();
    if (!CheckFileExists(name, true)) return;
    if (format == int(LoadFormat::AutoDetect)) format = DetectLoadFormat(name);
    const auto length = FileLength(name);
    if (!length || !CheckValues(*length)) return;
    if (!WriteSettings(format, *length)) return;
    if (OnLoadAccepted) OnLoadAccepted();
    // The old image stays until the loader has checked and decoded the new file.
    accept();
}

bool TLoadDlg::WriteSettings(int format, std::uint64_t fileLength) {
    // Signed 32-bit decimal, as integer reads of the file take the values back (2^31 and up read negative
    // and come back as the same 32 bits).
    const auto number = [](std::uint64_t value) { return std::to_string(std::int32_t(std::uint32_t(value))); };
    const auto hex = [&number](const QLineEdit* edit) { return number(HexTextToValue(edit->text())); };
    const bool written =
        WriteProfileString(settingsIni_, kSection, "SourceSAdd", hex(SourceSAdd)) &&
        WriteProfileString(settingsIni_, kSection, "SourceEAdd", hex(SourceEAdd)) &&
        WriteProfileString(settingsIni_, kSection, "DistSAdd", hex(DistSAdd)) &&
        WriteProfileString(settingsIni_, kSection, "UserFill", hex(UserFill)) &&
        WriteProfileString(settingsIni_, kSection, "FileLength", number(fileLength)) &&
        WriteProfileString(settingsIni_, kSection, "Format", std::to_string(format)) &&
        WriteProfileString(settingsIni_, kSection, "UnuserFillCheck", UnuserFillCheck->isChecked() ? "1" : "0") &&
        WriteProfileString(settingsIni_, kSection, "Name", FileName().toStdString()) &&
        WriteProfileString(settingsIni_, kSection, "OK", "1");
    if (!written) ShowMessage("Can't write the settings file " + settingsIni_.string(), "ERROR", MsgIcon::Error);
    return written;
}

void TLoadDlg::BitBtn3Click() {
    WriteProfileString(settingsIni_, kSection, "OK", "0");
    reject();
}

void TLoadDlg::IncludeSpareCheckBoxClick() {
    if (OnIncludeSpareChanged) OnIncludeSpareChanged(IncludeSpareCheckBox->isChecked());
}
