#pragma once
// While an operation runs, the operator's input to the main window (clicks, keys, wheel, drops, context
// menus) is dropped, except on its Stop button: nothing that changes the image, the chip in use or the
// link starts from inside the operation's message pumping. Painting goes on, and the windows the
// operation opens (Scan Device, Insert Test, message boxes, progress) are windows of their own and take
// input as ever.
#include <QObject>
#include <functional>

class QEvent;
class QWidget;

class OperationInputGuard : public QObject {
public:
    // Watches every event of the application until it is destroyed; `running` says whether an operation
    // holds the window, and is asked only while the guard lives.
    OperationInputGuard(QWidget& window, QWidget& stop, std::function<bool()> running);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ForWindow(QObject* receiver) const;  // aimed at the main window or a child of it, Stop aside

    QWidget& window_;
    QWidget& stop_;
    std::function<bool()> running_;
};
