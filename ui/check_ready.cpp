#include "ui/check_ready.h"

#include <QCoreApplication>
#include <memory>
#include <optional>

#include "operations/programmer_link.h"

QEvent::Type TCheck_Ready::MailEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TCheck_Ready::TCheck_Ready(const Start& start, SocketMailbox& mailbox, QObject* window)
    : start_(start), mailbox_(mailbox), window_(window), thread_([this] { Execute(); }) {}

TCheck_Ready::~TCheck_Ready() {
    Terminate();
    WaitFor();
}

void TCheck_Ready::Terminate() {
    {
        const std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

void TCheck_Ready::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

bool TCheck_Ready::Pause() {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, start_.period, [this] { return terminated_; });
}

void TCheck_Ready::Execute() {
    TransportLink link;
    SocketWatch watch(start_.handOver);
    std::optional<SocketReading> shown;  // the reading the window was last given
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (terminated_) return;
        }
        const SocketReading reading = ReadSocket(link);
        const SocketWatch::Decision decision = watch.Poll(JudgeReading(reading, start_.chip));
        const bool changed = !shown || !(*shown == reading);
        if (changed || decision.Any()) {
            // Made before the letter goes in: the window takes the letter under the box's lock before
            // Qt deletes the event, so the event's whole life is ordered after this line.
            auto wake = std::make_unique<QEvent>(MailEvent());
            if (mailbox_.Put(changed ? std::optional(reading) : std::nullopt, decision))
                QCoreApplication::postEvent(window_, wake.release());
            shown = reading;
        }
        if (decision.Ends()) return;
        if (!Pause()) return;
    }
}
