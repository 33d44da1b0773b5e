#include "ui/insert_test.h"

#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

#include "link/usb_transport.h"
#include "platform/message_box.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"

namespace {

// Modal results of the three answers, as the buttons' kinds gave them.
constexpr int kResultCancel = 3;
constexpr int kResultRetry = 4;
constexpr int kResultIgnore = 5;

constexpr QSize kLampSize{52, 68};
constexpr QSize kSocketSize{100, 230};
constexpr QSize kMarkSize{19, 3};
constexpr int kPinsPerSide = 24;
constexpr int kPinPitch = 9;
constexpr int kFirstPinY = 8;

QPixmap LampPixmap(const QColor& lens) {
    QPixmap pixmap(kLampSize);
    pixmap.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    painter.drawRoundedRect(QRect(QPoint(2, 2), kLampSize - QSize(4, 4)), 8, 8);
    QRadialGradient glow(QPointF(kLampSize.width() / 2.0 - 5, 26), 22);
    glow.setColorAt(0, lens.lighter(170));
    glow.setColorAt(1, lens);
    painter.setBrush(glow);
    painter.drawEllipse(QPoint(kLampSize.width() / 2, 30), 19, 19);
    return pixmap;
}

// Receives the watcher's wake-ups and nothing else. It never reads the event: the letter is taken under
// the mailbox's lock first, which is what orders the watcher's writes (and the event's making) before
// anything the window thread does with them.
class MailSlot : public QObject {
public:
    explicit MailSlot(std::function<void()> read) : read_(std::move(read)) {}
    bool event(QEvent*) override {
        read_();
        return true;
    }

private:
    std::function<void()> read_;
};

}  // namespace

TSocketView::TSocketView(QWidget* parent) : QWidget(parent) { setFixedSize(kSocketSize); }

void TSocketView::SetPinMark(int pin, bool shown) {
    if (pin < 1 || pin > kPins || marks_[pin - 1] == shown) return;
    marks_[pin - 1] = shown;
    update();
}

QRect TSocketView::PinMarkRect(int pin) {
    const bool left = pin <= kPinsPerSide;
    // Pins 25-48 run up the right side, so pin 48 sits opposite pin 1.
    const int row = left ? pin - 1 : kPins - pin;
    const int x = left ? 0 : kSocketSize.width() - kMarkSize.width();
    return QRect(QPoint(x, kFirstPinY + row * kPinPitch), kMarkSize);
}

void TSocketView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    // The socket body between the two rows of contacts, with its lever and pin-1 notch.
    const QRect body(kMarkSize.width() + 2, 2, width() - 2 * kMarkSize.width() - 4, height() - 4);
    painter.fillRect(body, QColor(0xD8, 0xC8, 0x90));
    painter.setPen(Qt::black);
    painter.drawRect(body.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(body.left() + 8, body.top() + 8), 3, 3);
    painter.setPen(QColor(0x60, 0x50, 0x30));
    painter.drawText(body, Qt::AlignCenter, "48 PIN");
    for (int pin = 1; pin <= kPins; ++pin) {
        const QRect mark = PinMarkRect(pin);
        painter.fillRect(mark, marks_[pin - 1] ? QColor(0x00, 0xFF, 0x00) : QColor(0x80, 0x80, 0x80));
    }
}

TPin_Scan_Message::TPin_Scan_Message(QWidget* parent, InsertTestHost host)
    : QDialog(parent), host_(std::move(host)), mailSlot_(std::make_unique<MailSlot>([this] { ReadMail(); })) {
    setObjectName("Pin_Scan_Message");
    setWindowTitle("Insert Test");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(201, 289);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 201, 289);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet("#Panel1 { border: 1px solid black; }");

    LampStack = new TPictureStack(Panel1, "Lamp");
    LampStack->move(12, 10);
    Red = LampStack->Add("Red", LampPixmap(Qt::red));
    Yellow = LampStack->Add("Yellow", LampPixmap(Qt::yellow));
    Green = LampStack->Add("Green", LampPixmap(Qt::green));

    Panel2 = new TSocketView(Panel1);
    Panel2->setObjectName("Panel2");
    Panel2->move(92, 8);

    const auto button = [this](const char* name, const char* caption, int y) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(name);
        b->setGeometry(8, y, 76, 26);
        b->setAutoDefault(false);
        return b;
    };
    P_Retry = button("P_Retry", "&Retry", 98);
    p_Ignore = button("p_Ignore", "&Ignore", 132);
    P_Close = button("P_Close", "&Cancel", 166);
    connect(P_Retry, &QPushButton::clicked, this, [this] { P_RetryClick(); });
    connect(p_Ignore, &QPushButton::clicked, this, [this] { p_IgnoreClick(); });
    connect(P_Close, &QPushButton::clicked, this, [this] { P_CloseClick(); });

    message = new QLabel(Panel1);
    message->setObjectName("message");
    message->setGeometry(8, 248, 185, 30);
    message->setAlignment(Qt::AlignCenter);
    message->setAutoFillBackground(true);
    QFont font = message->font();
    font.setPixelSize(16);
    message->setFont(font);

    // Created showing the empty socket with the yellow lamp and the invitation to insert a chip.
    TPin_Scan_Message::HidePinMarks();
    SetStatus(QString::fromUtf8("請放入 IC !"), Lamp::Yellow);
    Green->Hide();
}

TPin_Scan_Message::~TPin_Scan_Message() { StopWatcher(); }

void TPin_Scan_Message::HidePinMarks() {
    for (int pin = 1; pin <= TSocketView::kPins; ++pin) Panel2->SetPinMark(pin, false);
}

void TPin_Scan_Message::ShowPinMark(std::uint8_t value, std::uint8_t pin) {
    if (value != 0) Panel2->SetPinMark(int(pin), true);
}

int TPin_Scan_Message::MaskDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

void TPin_Scan_Message::ShowInsertStatus(int code) {
    if (code == 1) SetStatus("Please Insert IC!", Lamp::Yellow);
    if (code == 2) SetStatus("Please Check IC !", Lamp::Red);
}

void TPin_Scan_Message::ShowReplaceIc() { SetStatus("Please Replace IC !", Lamp::Yellow); }

void TPin_Scan_Message::ShowCheckIc() { SetStatus("Please Check IC!", Lamp::Red); }

void TPin_Scan_Message::SetStatus(const QString& text, Lamp lamp) {
    message->setText(text);
    QPalette palette = message->palette();
    palette.setColor(QPalette::Window, lamp == Lamp::Yellow ? QColor(0xFF, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    palette.setColor(QPalette::WindowText, Qt::black);
    message->setPalette(palette);
    // The lamps are stacked: hiding the ones above uncovers the colour wanted.
    Green->Hide();
    Yellow->SetShown(lamp == Lamp::Yellow);
}

QString TPin_Scan_Message::MessageText() const { return message->text(); }

TPin_Scan_Message::Lamp TPin_Scan_Message::LampShown() const {
    return LampStack->Top() == Yellow ? Lamp::Yellow : Lamp::Red;
}

void TPin_Scan_Message::ShowModal() {
    // Shown without modality (AutoRun waiting for a chip), the window already shows the new status.
    if (isVisible()) return;
    modal_ = true;
    ::ShowModal(*this);
    modal_ = false;
}

void TPin_Scan_Message::ShowWaiting() {
    if (isVisible()) return;
    show();
    // No programmer to watch the socket with: its one message has been shown and the waiting ends,
    // rather than leaving a window up that no chip can ever close.
    if (isVisible() && Waiting() && !ReadyThread && host_.AutoRunActive && host_.AutoRunActive()) hide();
}

void TPin_Scan_Message::Answer(int& flag, int modalResult) {
    flag = 1;
    // Shown without modality the answers only set their flags; the caller polls them.
    if (modal_) done(modalResult);
}

void TPin_Scan_Message::P_RetryClick() { Answer(RetryChosen, kResultRetry); }
void TPin_Scan_Message::p_IgnoreClick() { Answer(IgnoreChosen, kResultIgnore); }

void TPin_Scan_Message::P_CloseClick() {
    Answer(CancelChosen, kResultCancel);
    // Waiting for the next chip, Cancel is the operator's way out of AutoRun.
    if (!modal_ && isVisible()) hide();
}

void TPin_Scan_Message::reject() { P_CloseClick(); }

void TPin_Scan_Message::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous() && showing_ == Showing::None) FormShow();
}

void TPin_Scan_Message::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && showing_ != Showing::None) FormClose();
}


void TPin_Scan_Message::FormShow() {
    showing_ = modal_ ? Showing::Modal : Showing::Waiting;
    // Over the main window, clear of its title bar and step column.
    const QRect main = host_.MainWindowRect ? host_.MainWindowRect()
                       : parentWidget()    ? parentWidget()->window()->geometry()
                                           : QRect();
    if (main.isValid()) move(main.left() + 220, main.top() + 100);
    // The window answers for the socket while it shows, so the steps wait behind the cover.
    if (host_.PinScanStatusFlag && host_.SetPinScanStatusFlag) {
        SavedPinScanStatusFlag = host_.PinScanStatusFlag();
        host_.SetPinScanStatusFlag(1);
    }
    if (host_.CoverMainWindow) host_.CoverMainWindow();
    // Only the waiting showing watches the socket: a modal one inside a pass must not start a second
    // user of the programmer under the pass.
    if (showing_ == Showing::Waiting && host_.AutoRunActive && host_.AutoRunActive()) {
        if (UsbOpenDevice(ProgrammerProductId)) StartWatcher();
        else ShowMessage(host_.DemoMessage ? host_.DemoMessage() : std::string());
    }
    IgnoreChosen = 0;
    RetryChosen = 0;
    CancelChosen = 0;
}

void TPin_Scan_Message::FormClose() {
    const bool waiting = showing_ == Showing::Waiting;
    showing_ = Showing::None;
    if (host_.SetPinScanStatusFlag) host_.SetPinScanStatusFlag(SavedPinScanStatusFlag != 0 ? 1 : 0);
    if (host_.UncoverMainWindow) host_.UncoverMainWindow();
    if (!waiting) return;
    // The watcher is joined before anything it could report is acted on again.
    StopWatcher();
    if (host_.AutoRunActive && host_.AutoRunActive() && host_.EndAutoRunWaiting) host_.EndAutoRunWaiting();
}

void TPin_Scan_Message::StartWatcher() {
    StopWatcher();  // one watcher at a time
    TCheck_Ready::Start start;
    if (host_.TakeHandOver) start.handOver = host_.TakeHandOver();
    start.handOver.emptySeenFlag = EmptySeenFlag != 0;
    if (host_.ChipPins) start.chip = host_.ChipPins();
    start.period = WatchPeriod;
    ReadyThread = std::make_unique<TCheck_Ready>(start, mailbox_, mailSlot_.get());
}

void TPin_Scan_Message::StopWatcher() {
    if (!ReadyThread) return;
    ReadyThread->Terminate();
    ReadyThread->WaitFor();
    ReadyThread.reset();
    mailbox_.Take();  // what it left behind is about a waiting that has ended
}

void TPin_Scan_Message::ReadMail() {
    const SocketMailbox::Letter letter = mailbox_.Take();
    if (!Waiting() || !ReadyThread) return;  // a late wake-up from a watcher already joined
    if (letter.firstEmpty) EmptySeenFlag = 1;
    if (letter.reading && host_.ShowSocketReading) host_.ShowSocketReading(*letter.reading);
    if (!letter.startPass && !letter.stop) return;
    // The watcher has ended: a failed scan has told the operator once, a seated chip gets its pass.
    hide();
    if (letter.startPass && host_.SeatedChipStartsPass) host_.SeatedChipStartsPass();
}
