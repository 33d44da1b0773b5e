// The desktop's sound service: each kind of beep plays its own sample, and a desktop without sound
// output makes every sound fail, which the operator is told once.
#include <QFile>
#include <gtest/gtest.h>

#include <set>

#include "link/operation_feedback.h"
#include "platform/sound_samples.h"
#include "ui/qt_services.h"

namespace {

constexpr Beep kKinds[] = {Beep::Default, Beep::Error, Beep::Pass};

TEST(QtSoundService, EachKindPlaysItsOwnSample) {
    QtSoundService service;
    std::set<QString> files;
    for (Beep kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QUrl sample = service.SampleOf(kind);
        ASSERT_TRUE(sample.isLocalFile());
        files.insert(sample.toLocalFile());
        QFile file(sample.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<std::uint8_t> expected = BeepSample(kind);
        EXPECT_EQ(file.readAll(), QByteArray(reinterpret_cast<const char*>(expected.data()),
                                             static_cast<qsizetype>(expected.size())));
    }
    EXPECT_EQ(files.size(), std::size(kKinds));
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
