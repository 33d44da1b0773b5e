#include "ui/logo_form.h"

#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QGuiApplication>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/file_owner.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"
#include "ui/skin_pictures.h"

namespace {
constexpr std::size_t kBmpHeaderBytes = 54;  // file header and information header
constexpr int kBuiltInInterval = 4000;
constexpr int kWidth = 447;
constexpr int kHeight = 319;
}  // namespace

bool RestoreCueBitmap(const std::filesystem::path& folder, const std::string& cue, const std::string& bitmap) {
    // Read at start-up: a FIFO or device under the picture's name is refused, never opened or waited on.
    const std::optional<std::string> read = ReadRegularFile(folder / cue, FileOpenMode::Read);
    if (!read) {
        ShowMessage("Can't Open File");
        return false;
    }
    const std::string& bytes = *read;
    // A file shorter than its header holds no picture; nothing is written for it.
    if (bytes.size() < kBmpHeaderBytes) {
        ShowMessage("Can't open file_buffer !!");
        return false;
    }
    // The bitmap is the program's own file: whatever stands under its name (a link planted there
    // included) is removed and the file made afresh, never written through.
    const std::filesystem::path out_path = folder / bitmap;
    ::unlink(out_path.c_str());
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ShowMessage("Can't Write File");
        return false;
    }
    GiveToFolderOwner(out, folder);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t body = bytes.size() - kBmpHeaderBytes;
    const bool written = WriteAllAt(out, 0, std::span(data + body, kBmpHeaderBytes)) &&
                         WriteAllAt(out, kBmpHeaderBytes, std::span(data, body));
    const bool closed = ::close(out) == 0;  // a full disk may show only here
    if (!written || !closed) {
        ::unlink(out_path.c_str());
        ShowMessage("Can't Write File");
        return false;
    }
    return true;
}

TLogo::TLogo(const std::filesystem::path& folder, QWidget* parent) : QWidget(parent) {
    setObjectName("Logo");
    setWindowTitle("LogoForm");
    // Takes no mouse or keyboard input (a disabled widget would grey its picture out).
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
    Logo_pan = new QWidget(this);
    Logo_pan->setObjectName("Logo_pan");
    Logo_pan->setGeometry(0, 0, kWidth + 1, kHeight + 1);
    Logo_phto = new QLabel(Logo_pan);
    Logo_phto->setObjectName("Logo_phto");
    Logo_phto->setPixmap(SkinPixmap("Logo"));  // the built-in picture
    Logo_phto->setGeometry(0, 0, kWidth, kHeight);
    Logo_Timer = new QTimer(this);
    Logo_Timer->setObjectName("Logo_Timer");
    Logo_Timer->setSingleShot(true);
    Logo_Timer->setInterval(kBuiltInInterval);
    connect(Logo_Timer, &QTimer::timeout, this, &TLogo::Logo_TimerTimer);
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    FormCreate(folder);
    // A period of 0 never fires: the splash then stays until the program ends.
    if (Logo_Timer->interval() > 0) Logo_Timer->start();
}

int TLogo::TimerInterval() const { return Logo_Timer->interval(); }

void TLogo::Logo_TimerTimer() { close(); }

void TLogo::FormCreate(const std::filesystem::path& folder) {
    RestoreCueBitmap(folder, "Temp1.cue", "1.bmp");
    const std::string shortText = ReadProfileString(folder / "History_1.ini", "System", "Short", "0");
    int seconds = 0;
    try {
        seconds = StrictInt(shortText);
    } catch (const IntConversionError& error) {
        ShowMessage(error.what());  // the built-in picture and time stay
        return;
    }
    const std::filesystem::path bitmap = folder / "1.bmp";
    if (!std::filesystem::exists(bitmap)) {
        ShowMessage("No found 1.bmp");
        return;
    }
    // The restored bitmap is the program's own file: read as it stands, never through a link.
    if (const QPixmap picture = FilePixmap(bitmap, FileOpenMode::ReadOwn); !picture.isNull())
        Logo_phto->setPixmap(picture);
    constexpr int kMaxSeconds = 24 * 3600;  // keeps the milliseconds within the timer's range
    Logo_Timer->setInterval(seconds <= 0 ? 0 : std::min(seconds, kMaxSeconds) * 1000);
    std::error_code ignored;
    std::filesystem::remove(bitmap, ignored);
}
