// The desktop's sound service: each kind of beep plays its own sample, which comes with the program (no
// file of it is written), and a desktop without sound output makes every sound fail, which the operator is
// told once.
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "link/operation_feedback.h"
#include "platform/sound_samples.h"
#include "ui/qt_services.h"

namespace {

constexpr Beep kKinds[] = {Beep::Default, Beep::Error, Beep::Pass};
// Loading runs on a thread of Qt Multimedia's; only a sample that never loads waits this long.
constexpr int kLoadPatienceMs = 30000;

// Each kind plays its own sample, and a sample that loads: the service writes nothing into the temp
// folder while it lives (a killed program would leave it there), its samples come from the program.
TEST(QtSoundService, EachKindPlaysItsOwnSampleWrittenNowhere) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::optional<QByteArray> systemTemp =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QtSoundService service;
    if (systemTemp) qputenv("TMPDIR", *systemTemp);
    else qunsetenv("TMPDIR");
    const QStringList left =
        QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    EXPECT_EQ(left.join(' ').toStdString(), "");
    std::set<QString> samples;
    for (Beep kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QUrl sample = service.SampleOf(kind);
        ASSERT_EQ(sample.scheme().toStdString(), "qrc");
        samples.insert(sample.path());
        QFile file(":" + sample.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<std::uint8_t> expected = BeepSample(kind);
        EXPECT_EQ(file.readAll(), QByteArray(reinterpret_cast<const char*>(expected.data()),
                                             static_cast<qsizetype>(expected.size())));
        // What Qt Multimedia makes of it: a sample it can play, not a source it failed to read.
        QSoundEffect effect;
        effect.setSource(sample);
        EXPECT_TRUE(QTest::qWaitFor([&] { return effect.status() != QSoundEffect::Loading; }, kLoadPatienceMs));
        EXPECT_EQ(effect.status(), QSoundEffect::Ready);
    }
    EXPECT_EQ(samples.size(), std::size(kKinds));
}

TEST(QtSoundService, WithoutSoundOutputEverySoundFailsAndIsReportedOnce) {
    QtSoundService service([] { return false; });
    for (Beep kind : kKinds) EXPECT_FALSE(service.Play(kind));
    ScopedMessages messages;
    SetSoundService(&service);
    PlayPassSound();
    PlayFailSound(0);
    PlayFailSound(1);
    PlayPassSound();
    SetSoundService(nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Sound Command Fail !!");
    EXPECT_EQ(messages.shown[0].caption, "Error");
}

}  // namespace
