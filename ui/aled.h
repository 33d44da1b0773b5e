#pragma once
// A small lamp: an on picture and an off picture of one of six shapes, lens recoloured by flood fill,
// optionally blinking between them.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;

enum class TLEDStyle { LEDSmall, LEDLarge, LEDSqSmall, LEDSqLarge, LEDVertical, LEDHorizontal };

class TALed : public QWidget {
    Q_OBJECT
public:
    explicit TALed(QWidget* parent = nullptr);
    ~TALed() override;

    QColor TrueColor() const { return trueColor_; }
    QColor FalseColor() const { return falseColor_; }
    bool Blink() const { return blink_; }
    bool Value() const { return value_; }
    int Interval() const { return interval_; }
    TLEDStyle LEDStyle() const { return style_; }

    void SetTrueColor(const QColor& color);
    void SetFalseColor(const QColor& color);
    void ChangeBlink(bool blink);
    void ChangeValue(bool value);
    void SetInterval(int milliseconds);
    void ChangeStyle(TLEDStyle style);

    // Which picture shows: false = on picture, true = off picture.
    bool ShowingOff() const { return showingOff_; }
    const QImage& OnBitmap() const { return onBitmap_; }
    const QImage& OffBitmap() const { return offBitmap_; }
    bool Blinking() const { return timer_ != nullptr; }

    std::function<void(TALed*)> OnTimer;
    std::function<void(TALed*)> OnMouseEnter;
    std::function<void(TALed*)> OnMouseLeave;
    std::function<void(TALed*)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateLedBitmap();
    void Recolour(QColor& slot, const QColor& color);
    void SetToTrueColor();
    void SetToFalseColor();
    void SetLedTimer();
    void ResetLedTimer();
    void OnLedTimer();

    QColor trueColor_{0x00, 0xFF, 0x00};
    QColor falseColor_{0xC0, 0xC0, 0xC0};
    bool blink_ = true;
    bool value_ = false;
    int interval_ = 1000;
    TLEDStyle style_ = TLEDStyle::LEDSmall;
    bool showingOff_ = true;
    QImage onBitmap_;
    QImage offBitmap_;
    QTimer* timer_ = nullptr;
};

// Replaces the 4-connected area of `from` pixels around `seed` with `to`, as a canvas flood fill.
void FloodFill(QImage& image, QPoint seed, QRgb from, QRgb to);
