#pragma once
// While an operation runs, the operator's input to the main window (clicks, keys, wheel, drops, context
// menus) is dropped, except on its Stop button and the mouse on the background the window is dragged by:
// nothing that changes the image, the chip in use or the link starts from inside the operation's message
// pumping, and the window can still be moved. Painting goes on, and the windows the operation opens (Scan
// Device, Insert Test, message boxes, progress) are windows of their own and take input as ever.
#include <QEvent>
#include <QObject>
#include <functional>

class QWidget;

class OperationInputGuard : public QObject {
public:
    // Watches every event of the application until it is destroyed; `running` says whether an operation
    // holds the window, and is asked only while the guard lives. `drag` is the background the window is
    // moved by: presses, moves and releases on it go through, and its handler does nothing else meanwhile.
    OperationInputGuard(QWidget& window, QWidget& stop, QWidget& drag, std::function<bool()> running);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ForWindow(QObject* receiver) const;  // aimed at the main window or a child of it, Stop aside
    bool Drags(QObject* receiver, QEvent::Type type) const;  // the mouse on the drag background

    QWidget& window_;
    QWidget& stop_;
    QWidget& drag_;
    std::function<bool()> running_;
};
