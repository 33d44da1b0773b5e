/*
 * Draws a lamp from a skin picture chosen by its style, made into an on image and an off image by
 * flood-filling the lens at the centre with the true and false colours. paintEvent shows one of
 * them according to showingOff_. ChangeValue and ChangeBlink start or delete a QTimer whose ticks
 * flip that flag and call OnTimer. Changing a colour or the style rebuilds both images.
 */
#include "ui/aled.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <vector>

#include "ui/skin_pictures.h"

namespace {

// FloodFill starts from this colour at each picture's centre; only the area of it joined to the
// centre is recoloured.
const QRgb kLensColour = qRgb(0x00, 0xFF, 0x00);

struct StyleInfo {
    int width, height;
    const char* picture;
};

StyleInfo InfoOf(TLEDStyle style) {
    switch (style) {
    case TLEDStyle::LEDLarge: return {22, 22, "ALEDLG"};
    case TLEDStyle::LEDSqSmall: return {16, 16, "ALEDSQSM"};
    case TLEDStyle::LEDSqLarge: return {22, 22, "ALEDSQLG"};
    case TLEDStyle::LEDVertical: return {14, 22, "ALEDVT"};
    case TLEDStyle::LEDHorizontal: return {22, 14, "ALEDHZ"};
    case TLEDStyle::LEDSmall: break;
    }
    // LEDSmall, and any value outside the enum, get the 16 by 16 small picture.
    return {16, 16, "ALEDSM"};
}

}  // namespace

void FloodFill(QImage& image, QPoint seed, QRgb from, QRgb to) {
    // If from equalled to, each filled pixel would still match and be pushed again without end.
    if (!image.rect().contains(seed) || from == to) return;
    // Pixels are compared with alpha forced to full, so only their RGB has to match.
    const QRgb match = from | 0xFF000000u;
    std::vector<QPoint> pending{seed};
    // Uses an explicit stack instead of recursion; neighbours off the image are pushed and then
    // dropped when popped.
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        if (!image.rect().contains(p) || (image.pixel(p) | 0xFF000000u) != match) continue;
        image.setPixel(p, to);
        pending.push_back({p.x() + 1, p.y()});
        pending.push_back({p.x() - 1, p.y()});
        pending.push_back({p.x(), p.y() + 1});
        pending.push_back({p.x(), p.y() - 1});
    }
}

TALed::TALed(QWidget* parent) : QWidget(parent) {
    resize(16, 16);
    CreateLedBitmap();
}

TALed::~TALed() { ResetLedTimer(); }

void TALed::CreateLedBitmap() {
    const StyleInfo info = InfoOf(style_);
    setFixedSize(info.width, info.height);
    const QImage base = SkinPixmap(info.picture).toImage().convertToFormat(QImage::Format_RGB32);
    onBitmap_ = base;
    offBitmap_ = base;
    // The fill starts here: a 14 by 22 vertical lamp is filled from (7, 11), so that pixel must
    // lie in the lens.
    const QPoint centre(info.width / 2, info.height / 2);
    FloodFill(onBitmap_, centre, kLensColour, trueColor_.rgb());
    FloodFill(offBitmap_, centre, kLensColour, falseColor_.rgb());
}

void TALed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), showingOff_ ? offBitmap_ : onBitmap_);
}

void TALed::SetToTrueColor() {
    showingOff_ = false;
    update();
}

void TALed::SetToFalseColor() {
    showingOff_ = true;
    update();
}

void TALed::SetLedTimer() {
    if (timer_) return;
    showingOff_ = false;
    timer_ = new QTimer(this);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &TALed::OnLedTimer);
    // A period of 0 never ticks, unlike a Qt zero timer that would fire at every idle pass.
    if (interval_ > 0) timer_->start();
}

void TALed::ResetLedTimer() {
    // Deleting the timer stops it; Blinking() reads false from then on.
    delete timer_;
    timer_ = nullptr;
}

void TALed::OnLedTimer() {
    showingOff_ = !showingOff_;
    update();
    if (OnTimer) OnTimer(this);
}

void TALed::ChangeValue(bool value) {
    if (value == value_) return;
    value_ = value;
    if (value) {
        SetToTrueColor();
        if (blink_) SetLedTimer();
    } else {
        ResetLedTimer();
        SetToFalseColor();
    }
}

void TALed::ChangeBlink(bool blink) {
    if (blink == blink_) return;
    // Sets the picture to match the value before the timer changes, so a blink stopped while dark
    // does not leave a true lamp showing its off picture.
    if (value_) SetToTrueColor();
    else SetToFalseColor();
    blink_ = blink;
    if (blink_ && value_) SetLedTimer();
    else ResetLedTimer();
}

void TALed::Recolour(QColor& slot, const QColor& color) {
    if (color == slot) return;
    // Blinking is stopped around the rebuild and then restored, so a blinking true lamp restarts
    // its timer from the on picture.
    const bool blink = blink_;
    if (blink) ChangeBlink(false);
    slot = color;
    CreateLedBitmap();
    ChangeBlink(blink);
    update();
}

void TALed::SetTrueColor(const QColor& color) { Recolour(trueColor_, color); }
void TALed::SetFalseColor(const QColor& color) { Recolour(falseColor_, color); }

void TALed::SetInterval(int milliseconds) {
    interval_ = milliseconds;
    if (!timer_) return;
    timer_->setInterval(milliseconds);
    // A period of 0 or less stops the timer but keeps it, so Blinking() stays true and the lamp
    // holds its last picture.
    if (milliseconds > 0) timer_->start();
    else timer_->stop();
}

void TALed::ChangeStyle(TLEDStyle style) {
    if (style == style_) return;
    style_ = style;
    CreateLedBitmap();
    update();
}

void TALed::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TALed::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave(this);
}

void TALed::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick(this);
}
