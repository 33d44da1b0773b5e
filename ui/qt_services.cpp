#include "ui/qt_services.h"

#include <QApplication>
#include <QAudioDevice>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QMediaDevices>
#include <QMessageBox>
#include <QShowEvent>
#include <QScreen>
#include <QSoundEffect>
#include <algorithm>

#include "platform/sound_samples.h"
#include "ui/modal.h"
#include "ui/progress_window.h"

namespace {

// What a window manager draws beside the title: the window's icon, the minimise, maximise and close
// buttons and their margins (Openbox, Xfwm and Metacity themes all stay inside it).
constexpr int kTitleBarFrameWidth = 120;
// What a window manager draws on the left and right of a window (its borders), with room to spare.
constexpr int kSideFramesWidth = 16;
// The widest a line of a box's text grows before its box wraps it: half the screen, at most this.
constexpr int kWidestLine = 500;
constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kZeroWidthSpace(0x200B);

// The spaces before a closing "!" or "?" made unbreakable: the mark stays with the word it ends.
QString KeepMarksWithTheirWord(QString text) {
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != '!' && text[i] != '?') continue;
        for (qsizetype j = i - 1; j >= 0 && text[j] == ' '; --j) text[j] = kNoBreakSpace;
    }
    return text;
}

// A word wider than `widest` (a path or a file's name) may break between any two of its characters, so
// that it wraps within the box like the words around it instead of running past the box's edge. No break
// comes beside a no-break space, before a closing mark, or inside a character of two code units.
QString LetLongWordsBreak(const QString& text, const QFontMetrics& metrics, int widest) {
    QString out;
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) <= widest) {
            out += word;
        } else {
            for (qsizetype i = 0; i < word.size(); ++i) {
                out += word[i];
                if (i + 1 == word.size() || word[i].isHighSurrogate() || word[i] == kNoBreakSpace) continue;
                const QChar next = word[i + 1];
                if (next != kNoBreakSpace && next != '!' && next != '?') out += kZeroWidthSpace;
            }
        }
        if (end < text.size()) out += text[end];
        start = end + 1;
    }
    return out;
}

QMessageBox::Icon IconOf(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

MsgAnswer AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    default: return MsgAnswer::Ok;
    }
}

// A box that comes up above every window and takes the keyboard: the program's own windows that stay on
// top (the Insert Test window, the load and buffer tool dialogs) would otherwise cover it.
class ProgramMessageBox : public QMessageBox {
public:
    ProgramMessageBox(Icon icon, const QString& title, StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, title, QString(), buttons, parent) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
        // The operator may select the text and copy it (a file's name, to look for the file): neither the
        // copy nor the selection a middle click pastes may carry the invisible break points that only lay a
        // long name out.
        QClipboard* clipboard = QGuiApplication::clipboard();
        for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            const auto changed = mode == QClipboard::Clipboard ? &QClipboard::dataChanged : &QClipboard::selectionChanged;
            connect(clipboard, changed, this, [clipboard, mode] {
                const QString copied = clipboard->text(mode);
                if (copied.contains(kZeroWidthSpace)) clipboard->setText(QString(copied).remove(kZeroWidthSpace), mode);
            });
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        KeepWithinTheScreen();
        raise();
        activateWindow();
    }

private:
    // The box widens itself for a long caption up to the whole screen; its borders would then run past
    // the screen's edges. It keeps within them, its text wrapped to the narrower width.
    void KeepWithinTheScreen() {
        const int widest = screen()->availableGeometry().width() - kSideFramesWidth;
        if (width() <= widest) return;
        setFixedSize(widest, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(widest) : height());
    }
};

// The window a box belongs to. The topmost modal window comes first: it is known at once, while the
// active window follows the window manager's focus, which may still be on its way back to that window
// (from a box just answered, or from the progress window).
QWidget* BoxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    // The progress window goes aside while the box is up, and never owns it.
    if (active != nullptr && active == ProgressWindow) return ProgressWindow->parentWidget();
    return active;
}

// The width a window manager's title bar needs to show `title` whole: the text in a bold title font and
// the frame's icon and buttons.
int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarFrameWidth;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                            MsgButtons buttons, QWidget* parent) {
    // A box without a caption of its own bears the program's name, so the operator knows who asks.
    const QString title = caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption);
    auto box = std::make_unique<ProgramMessageBox>(IconOf(icon), title, ButtonsOf(buttons), parent);
    box->setTextFormat(Qt::PlainText);
    const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 0;
    const int widestLine = screenWidth > 0 ? std::min(screenWidth / 2, kWidestLine) : kWidestLine;
    box->setText(LetLongWordsBreak(KeepMarksWithTheirWord(QString::fromStdString(text)),
                                   QFontMetrics(box->font()), widestLine));
    // The box sizes itself to its text alone; the row of buttons spans it, so a floor on the row's width
    // is a floor on the box's, which the title bar needs (never wider than the screen and its borders).
    int width = TitleBarWidth(title);
    if (screenWidth > 0) width = std::min(width, screenWidth - kSideFramesWidth);
    const QMargins margins = box->layout()->contentsMargins();
    if (auto* row = box->findChild<QDialogButtonBox*>()) row->setMinimumWidth(width - margins.left() - margins.right());
    return box;
}

MsgAnswer QtMessageService::Show(const std::string& text, const std::string& caption, MsgIcon icon,
                                 MsgButtons buttons) {
    // The progress window stays on top of every window: it goes aside while the box is up.
    const ProgressWindowAside aside;
    const auto box = MakeMessageBox(text, caption, icon, buttons, BoxOwner());
    return AnswerOf(ShowModal(*box));
}

QtSoundService::QtSoundService(std::function<bool()> hasOutput) : hasOutput_(std::move(hasOutput)) {
    if (!hasOutput_) hasOutput_ = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
    static const bool resources = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    (void)resources;
    for (Beep beep : kBeeps) {
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QStringLiteral("qrc:/sounds/") + QLatin1String(SampleFileName(beep))));
        effects_[beep] = std::move(effect);
    }
}

QtSoundService::~QtSoundService() = default;

QUrl QtSoundService::SampleOf(Beep beep) const { return effects_.at(beep)->source(); }

bool QtSoundService::Play(Beep beep) {
    QSoundEffect* effect = effects_.at(beep).get();
    if (effect->status() == QSoundEffect::Error || !hasOutput_()) return false;
    // Played on the window thread, whichever thread asks.
    QMetaObject::invokeMethod(effect, &QSoundEffect::play);
    return true;
}
