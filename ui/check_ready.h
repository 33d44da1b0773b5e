#pragma once
// The socket watcher, the only thread besides the window thread. While AutoRun waits for the next chip it
// scans the socket once a period under the link lock, lets SocketWatch decide, puts what the window must
// know into the mailbox and wakes the window with an event that carries nothing. It never waits on the
// window thread and never touches a widget or the main window's state; it ends after one pass's start,
// a failed scan or a terminate request, and whoever started it joins it.
#include <QEvent>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "operations/socket_watch.h"

class QObject;

class TCheck_Ready {
public:
    // The wake-up the window receives; it takes the mailbox's letter and reads nothing of the event.
    static QEvent::Type MailEvent();

    struct Start {
        SocketWatch::Start handOver;
        PinChipSnapshot chip;
        std::chrono::milliseconds period{100};
    };

    // Runs at once. `window` (the receiver of the wake-ups) outlives the watcher, whose owner joins it
    // before either goes.
    TCheck_Ready(const Start& start, SocketMailbox& mailbox, QObject* window);
    ~TCheck_Ready();  // terminates and joins
    TCheck_Ready(const TCheck_Ready&) = delete;
    TCheck_Ready& operator=(const TCheck_Ready&) = delete;

    // Asks the watcher to end: a wait ends at once, a scan under way is finished first.
    void Terminate();
    // Joins the thread; returns at once when it has been joined before.
    void WaitFor();

private:
    void Execute();
    bool Pause();  // one period; false when a terminate request came

    const Start start_;
    SocketMailbox& mailbox_;
    QObject* window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool terminated_ = false;
    std::thread thread_;  // last: starts once everything above is in place
};
