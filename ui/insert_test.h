#pragma once
// The "Insert Test" window: the 48-pin socket with a mark on every pin in contact, a lamp, a status
// line and the Retry / Ignore / Cancel answers the pin-contact gate acts on.
#include <QDialog>
#include <QRect>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "operations/pin_contact.h"
#include "operations/socket_watch.h"
#include "ui/check_ready.h"

class QLabel;
class QPushButton;
class TPictureStack;
class TImage;

// The socket picture with its 48 pin marks: pins 1-24 down the left side, 25-48 up the right side.
class TSocketView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPins = 48;
    explicit TSocketView(QWidget* parent);

    bool PinMarkShown(int pin) const { return pin >= 1 && pin <= kPins && marks_[pin - 1]; }
    void SetPinMark(int pin, bool shown);
    // Where a pin's mark lies in the socket picture (for painting and for the operator's eye).
    static QRect PinMarkRect(int pin);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<bool, kPins> marks_{};
};

// What the window changes on the main window while it shows; the main window installs the handlers.
struct InsertTestHost {
    std::function<QRect()> MainWindowRect;   // placement at left + 220, top + 100; default: the parent window
    std::function<void()> CoverMainWindow;   // disable the steps and show the cover picture
    std::function<void()> UncoverMainWindow; // undo it when the window closes
    std::function<int()> PinScanStatusFlag;  // the main window's flag, kept while the window shows
    std::function<void(int)> SetPinScanStatusFlag;

    // AutoRun waiting for the next chip. Unset ones do nothing (no AutoRun: no watcher starts).
    std::function<bool()> AutoRunActive;                  // a pass started and its waiting has not ended
    std::function<SocketWatch::Start()> TakeHandOver;     // the last watcher's memory, taken over once
    std::function<PinChipSnapshot()> ChipPins;            // what the watcher judges the contacts by
    std::function<void()> EndAutoRunWaiting;              // the waiting showing closed: AutoRun disarmed
    std::function<void(const SocketReading&)> ShowSocketReading;  // pin marks and status, or the failure
    std::function<void()> SeatedChipStartsPass;           // the window has closed for the next pass
    std::function<std::string()> DemoMessage;             // no programmer to watch the socket with
};

class TPin_Scan_Message : public QDialog, public InsertTestView {
    Q_OBJECT
public:
    enum class Lamp { Yellow, Red };

    explicit TPin_Scan_Message(QWidget* parent = nullptr, InsertTestHost host = {});

    void HidePinMarks() override;
    // Shows the mark of `pin` when `value` is not 0; never hides a mark.
    void ShowPinMark(std::uint8_t value, std::uint8_t pin);
    void ShowPinMark(int pin) override { ShowPinMark(1, std::uint8_t(pin)); }
    static int MaskDigitValue(char c);
    // Code 1: the socket is empty ("Please Insert IC!"); code 2: a pin is wrong ("Please Check IC !").
    void ShowInsertStatus(int code) override;
    void ShowReplaceIc();
    void ShowCheckIc();

    // Modal showing for the pin-contact check; returns when a button answered, with the answer in the
    // flags and the button's modal result in result(). A window already showing is only updated. A modal
    // showing starts no watcher and its closing does not disarm AutoRun.
    void ShowModal() override;
    // The waiting showing of AutoRun: while AutoRunActive it opens the programmer and starts the socket
    // watcher; without a programmer it shows the one message and closes again. Cancel (or Escape)
    // closes it, and only its closing disarms AutoRun.
    void ShowWaiting();
    bool Waiting() const { return showing_ == Showing::Waiting; }
    bool Watching() const { return ReadyThread != nullptr; }
    // What the watcher has put for the window and the window has not taken yet.
    SocketMailbox::Letter UnreadMail() const { return mailbox_.Peek(); }

    void P_RetryClick();
    void p_IgnoreClick();
    void P_CloseClick();

    // The answer flags: the handlers set them, every showing clears them.
    int IgnoreChosen = 0;
    int RetryChosen = 0;
    int CancelChosen = 0;
    int SavedPinScanStatusFlag = 0;
    // 1 once a watcher saw an empty socket since the AutoRun button cleared it.
    std::uint8_t EmptySeenFlag = 0;
    // The watcher the waiting showing started; stopped and joined when that showing closes.
    std::unique_ptr<TCheck_Ready> ReadyThread;
    // How often the watcher scans the socket, and the wait between a seated chip and its pass.
    std::chrono::milliseconds WatchPeriod{100};

    ~TPin_Scan_Message() override;

    // Components, named as the window's designer named them.
    QWidget* Panel1 = nullptr;
    TPictureStack* LampStack = nullptr;
    TImage* Red = nullptr;
    TImage* Yellow = nullptr;
    TImage* Green = nullptr;
    TSocketView* Panel2 = nullptr;
    QLabel* message = nullptr;
    QPushButton* P_Retry = nullptr;
    QPushButton* p_Ignore = nullptr;
    QPushButton* P_Close = nullptr;

    // What the operator reads: the status text and which lamp shows.
    QString MessageText() const;
    Lamp LampShown() const;

    // Escape and the close box answer Cancel, so every way out of the window is one the caller knows.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Showing { None, Modal, Waiting };
    void FormShow();
    void FormClose();
    void StartWatcher();
    void StopWatcher();
    void ReadMail();
    void SetStatus(const QString& text, Lamp lamp);
    void Answer(int& flag, int modalResult);

    InsertTestHost host_;
    SocketMailbox mailbox_;
    std::unique_ptr<QObject> mailSlot_;  // where the watcher's wake-ups arrive
    bool modal_ = false;
    Showing showing_ = Showing::None;
};
