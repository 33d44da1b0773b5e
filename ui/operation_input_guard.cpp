#include "ui/operation_input_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

namespace {

bool IsOperatorInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:  // hover looks would cover the step pictures the operation shows
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

OperationInputGuard::OperationInputGuard(QWidget& window, QWidget& stop, QWidget& drag, std::function<bool()> running)
    : window_(window), stop_(stop), drag_(drag), running_(std::move(running)) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool OperationInputGuard::ForWindow(QObject* receiver) const {
    // A shortcut or action belongs to the widget that holds it.
    while (receiver && !receiver->isWidgetType()) receiver = receiver->parent();
    if (!receiver) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    return widget->window() == &window_ && widget != &stop_ && !stop_.isAncestorOf(widget);
}

// Moving the window touches no data.
bool OperationInputGuard::Drags(QObject* receiver, QEvent::Type type) const {
    return receiver == &drag_ &&
           (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease);
}

bool OperationInputGuard::eventFilter(QObject* watched, QEvent* event) {
    // The event itself is looked at last: the socket watcher's wake-ups, posted from its thread, are
    // ordered for their receiver only, which is no widget of this window.
    return running_() && ForWindow(watched) && IsOperatorInput(event->type()) && !Drags(watched, event->type());
}
