// The lamp control: its pictures per style and colour, and its blinking.
#include "ui/aled.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
// Lime is the colour the lens areas are recoloured from, so no lime may remain in the on picture.
const QRgb kLime = qRgb(0, 255, 0);
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);

// Alpha is forced to 0xFF on both sides, so pixels compare by colour alone, whatever their alpha.
int Count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
    return n;
}

// Runs the event loop for about `ms` milliseconds so that lamp timers can fire. The 2 ms sleep
// keeps the loop from spinning.
void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// The lamp is first resized to 40 by 40. `ChangeStyle` must then set the style's own size, for
// example 14 by 22 for vertical.
TEST(ALed, EveryStyleHasItsSizeFrameAndRecolouredLens) {
    struct Case {
        TLEDStyle style;
        QSize size;
    } cases[] = {{TLEDStyle::LEDSmall, {16, 16}},    {TLEDStyle::LEDLarge, {22, 22}},
                 {TLEDStyle::LEDSqSmall, {16, 16}},  {TLEDStyle::LEDSqLarge, {22, 22}},
                 {TLEDStyle::LEDVertical, {14, 22}}, {TLEDStyle::LEDHorizontal, {22, 14}}};
    for (const Case& c : cases) {
        TALed led;
        led.resize(40, 40);
        led.ChangeStyle(c.style);
        led.SetTrueColor(QColor(255, 0, 0));
        EXPECT_EQ(led.size(), c.size);
        const QImage& on = led.OnBitmap();
        const QImage& off = led.OffBitmap();
        ASSERT_EQ(on.size(), c.size);
        const QPoint centre(c.size.width() / 2, c.size.height() / 2);
        EXPECT_EQ(on.pixel(centre) | 0xFF000000u, qRgb(255, 0, 0));
        EXPECT_EQ(off.pixel(centre) | 0xFF000000u, kSilver);
        EXPECT_EQ(Count(on, kLime), 0) << "the whole lens takes the colour";
        EXPECT_GT(Count(on, qRgb(255, 0, 0)), 8);
        // The highlight stays white and the frame keeps white top-left and grey bottom-right edges.
        EXPECT_EQ(Count(on, kWhite), Count(off, kWhite));
        EXPECT_EQ(on.pixel(0, 0) | 0xFF000000u, kWhite);
        EXPECT_EQ(on.pixel(c.size.width() - 1, c.size.height() - 1) | 0xFF000000u, qRgb(0x80, 0x80, 0x80));
    }
}

// A new lamp has `Blink` set but no running timer, because it is off.
TEST(ALed, NewLampIsOffWithoutTimerAndPaintsItsOffPicture) {
    TALed led;
    EXPECT_FALSE(led.Value());
    EXPECT_TRUE(led.Blink());
    EXPECT_TRUE(led.ShowingOff());
    EXPECT_FALSE(led.Blinking());
    EXPECT_EQ(led.size(), QSize(16, 16));
    EXPECT_EQ(led.grab().toImage().pixel(8, 8) | 0xFF000000u, kSilver);
}

// At a 30 ms interval, 200 ms of events must give at least two ticks. After switching off, no tick
// may come in the next 100 ms.
TEST(ALed, BlinksWhileOnAndBlinkingAndStopsWhenSwitchedOff) {
    TALed led;
    led.SetInterval(30);
    int ticks = 0;
    led.OnTimer = [&](TALed*) { ++ticks; };
    led.ChangeValue(true);
    EXPECT_FALSE(led.ShowingOff()) << "on at once";
    EXPECT_TRUE(led.Blinking());
    Pump(200);
    EXPECT_GE(ticks, 2);
    led.ChangeValue(false);
    EXPECT_FALSE(led.Blinking());
    EXPECT_TRUE(led.ShowingOff());
    const int after = ticks;
    Pump(100);
    EXPECT_EQ(ticks, after);
}

// The on picture shows at once in every case. Ticks come only when the interval is non-zero and
// blinking is on.
TEST(ALed, TimerRules) {
    struct Case {
        const char* what;
        int interval;
        bool blink;
        bool ticks;
    } cases[] = {{"interval 0 never fires", 0, true, false},
                 {"steady lamp has no timer", 30, false, false},
                 {"blinking lamp ticks", 30, true, true}};
    for (const Case& c : cases) {
        TALed led;
        led.SetInterval(c.interval);
        led.ChangeBlink(c.blink);
        int ticks = 0;
        led.OnTimer = [&](TALed*) { ++ticks; };
        led.ChangeValue(true);
        EXPECT_FALSE(led.ShowingOff()) << c.what << ": the on picture shows at once";
        Pump(120);
        EXPECT_EQ(ticks > 0, c.ticks) << c.what;
    }
}

// On a steady lamp that is on, a colour change must repaint the new colour and leave the lamp on,
// without starting a timer.
TEST(ALed, ColourChangeOnASteadyLampKeepsItOn) {
    TALed led;
    led.ChangeBlink(false);
    led.ChangeValue(true);
    led.SetTrueColor(QColor(255, 0, 0));
    EXPECT_FALSE(led.ShowingOff());
    EXPECT_FALSE(led.Blinking());
    EXPECT_EQ(led.grab().toImage().pixel(8, 8) | 0xFF000000u, qRgb(255, 0, 0));
}

// In a row of lime, lime, white, lime, lime, a fill from (0, 0) turns only the first two pixels
// red. The white pixel stops it, and the lime beyond stays lime.
TEST(FloodFill, StopsAtOtherColoursAndKeepsUnconnectedAreas) {
    QImage image(5, 1, QImage::Format_RGB32);
    const QRgb row[] = {kLime, kLime, kWhite, kLime, kLime};
    for (int x = 0; x < 5; ++x) image.setPixel(x, 0, row[x]);
    FloodFill(image, {0, 0}, kLime, qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0) | 0xFF000000u, qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 0) | 0xFF000000u, kWhite);
    EXPECT_EQ(image.pixel(3, 0) | 0xFF000000u, kLime);
}

}  // namespace
