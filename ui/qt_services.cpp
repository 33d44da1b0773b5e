#include "ui/qt_services.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QMessageBox>
#include <QSoundEffect>

#include "platform/sound_samples.h"

namespace {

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

}  // namespace

MsgAnswer QtMessageService::Show(const std::string& text, const std::string& caption, MsgIcon icon,
                                 MsgButtons buttons) {
    // An empty caption takes the application's title, as the platform's plain message did.
    const QString title = caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(IconOf(icon), title, QString::fromStdString(text), ButtonsOf(buttons), QApplication::activeWindow());
    return AnswerOf(box.exec());
}

QtSoundService::QtSoundService(std::function<bool()> hasOutput) : hasOutput_(std::move(hasOutput)) {
    if (!hasOutput_) hasOutput_ = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
    const struct {
        Beep beep;
        const char* file;
    } kinds[] = {{Beep::Default, "default.wav"}, {Beep::Error, "error.wav"}, {Beep::Pass, "pass.wav"}};
    for (const auto& kind : kinds) {
        auto effect = std::make_unique<QSoundEffect>();
        const QString path = folder_.filePath(kind.file);
        QFile file(path);
        const std::vector<std::uint8_t> wav = BeepSample(kind.beep);
        // A sample that cannot be written stays without a source, and playing it fails.
        if (folder_.isValid() && file.open(QIODevice::WriteOnly) &&
            file.write(reinterpret_cast<const char*>(wav.data()), static_cast<qint64>(wav.size())) ==
                static_cast<qint64>(wav.size())) {
            file.close();
            effect->setSource(QUrl::fromLocalFile(path));
        }
        effects_[kind.beep] = std::move(effect);
    }
}

QtSoundService::~QtSoundService() = default;

QUrl QtSoundService::SampleOf(Beep beep) const { return effects_.at(beep)->source(); }

bool QtSoundService::Play(Beep beep) {
    QSoundEffect* effect = effects_.at(beep).get();
    if (effect->source().isEmpty() || effect->status() == QSoundEffect::Error || !hasOutput_()) return false;
    // Played on the window thread, whichever thread asks.
    QMetaObject::invokeMethod(effect, &QSoundEffect::play);
    return true;
}
