#include "ui/picture_stack.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

TImage::TImage(TPictureStack* owner, std::string name, QPixmap pixmap)
    : owner_(owner), name_(std::move(name)), pixmap_(std::move(pixmap)) {}

void TImage::SetShown(bool shown) {
    if (visible_ == shown) return;
    visible_ = shown;
    owner_->update();
}

void TImage::SetPixmap(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    owner_->update();
}

TPictureStack::TPictureStack(QWidget* parent, const std::string& name) : QWidget(parent) {
    setObjectName(QString::fromStdString(name));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
}

TImage* TPictureStack::Add(const std::string& name, const QPixmap& pixmap) {
    pictures_.push_back(std::make_unique<TImage>(this, name, pixmap));
    const QSize own = pictures_.size() == 1 ? QSize(0, 0) : PictureArea().size();
    resize(own.expandedTo(pixmap.size()) + QSize(2 * frame_, 2 * frame_));
    update();
    return pictures_.back().get();
}

void TPictureStack::SetFrame(int width) {
    const int grown = width - frame_;
    setGeometry(geometry().adjusted(-grown, -grown, grown, grown));
    frame_ = width;
    update();
}

QRect TPictureStack::PictureArea() const { return rect().adjusted(frame_, frame_, -frame_, -frame_); }

TImage* TPictureStack::Top() const {
    for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
        if ((*it)->Visible()) return it->get();
    }
    return nullptr;
}

TImage* TPictureStack::MouseTarget(QPoint at) const {
    if (!PictureArea().contains(at)) return nullptr;
    for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
        if ((*it)->Visible() && (*it)->Enabled()) return it->get();
    }
    return nullptr;
}

void TPictureStack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (frame_ > 0) {
        // A raised outer edge and a sunken inner one, as a panel's bevels are drawn.
        const QColor light(0x8A, 0x96, 0xA4), dark(0x0B, 0x0F, 0x14);
        auto edge = [&painter](QRect r, const QColor& topLeft, const QColor& bottomRight) {
            painter.setPen(topLeft);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(bottomRight);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        };
        QRect r = rect();
        for (int i = 0; i < frame_; ++i, r.adjust(1, 1, -1, -1)) edge(r, i == 0 ? light : dark, i == 0 ? dark : light);
    }
    if (TImage* top = Top()) painter.drawPixmap(PictureArea().topLeft(), top->Pixmap());
}

// Picture handlers get the point in the picture's own coordinates.
static QPoint OnPicture(const TPictureStack& stack, QPointF at) {
    return at.toPoint() - stack.PictureArea().topLeft();
}

void TPictureStack::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A picture that takes neither the press nor a click is on top only while the look the pointer gives
    // is not: the pointer came to rest here with no move to bring that look (a box over the panel answered
    // from the keyboard while an operation held the window, or a release that put the plain look back).
    // The press first gets that move, and goes to the picture the move puts on top.
    if (const TImage* target = MouseTarget(at); target && !target->OnMouseDown && !target->OnClick)
        MoveTo(event->position(), event->globalPosition());
    captured_ = MouseTarget(at);
    panelPressed_ = captured_ == nullptr;
    if (captured_ && captured_->OnMouseDown)
        captured_->OnMouseDown(event->button(), OnPicture(*this, event->position()));
}

void TPictureStack::mouseMoveEvent(QMouseEvent* event) {
    if (panelPressed_) return;  // the panel keeps the mouse until the release
    TImage* target = captured_ ? captured_ : MouseTarget(event->position().toPoint());
    if (target && target->OnMouseMove) target->OnMouseMove(event->buttons(), OnPicture(*this, event->position()));
}

void TPictureStack::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TImage* target = captured_;
    bool panel = std::exchange(panelPressed_, false);
    if (!target && !panel) {
        target = MouseTarget(at);
        panel = target == nullptr;
    }
    captured_ = nullptr;
    const bool afterDoubleClick = std::exchange(doubleClicked_, false);
    // A click needs the release over what took the press, as with any push button.
    const bool click = event->button() == Qt::LeftButton && !afterDoubleClick;
    if (panel) {
        if (click && rect().contains(at) && OnClick) OnClick();
        return;
    }
    if (target->OnMouseUp) target->OnMouseUp(event->button(), OnPicture(*this, event->position()));
    if (click && PictureArea().contains(at) && target->OnClick) target->OnClick();
}

void TPictureStack::mouseDoubleClickEvent(QMouseEvent* event) {
    TImage* target = MouseTarget(event->position().toPoint());
    if (target && target->OnDblClick && event->button() == Qt::LeftButton) {
        doubleClicked_ = true;
        target->OnDblClick();
        return;
    }
    mousePressEvent(event);  // a picture without a double click sees a second press
}

// The mouse comes onto a panel without moving when a window over it goes away (a box answered from the
// keyboard or closed under the mouse): the panel takes it as a move there, so it shows the look a move
// would give, the one that takes the click. It goes through the window's event filters, as a move does.
void TPictureStack::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (QApplication::mouseButtons() == Qt::NoButton) MoveTo(event->position(), event->globalPosition());
}

void TPictureStack::MoveTo(QPointF at, QPointF global) {
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, QApplication::keyboardModifiers());
    QApplication::sendEvent(this, &move);
}

void TPictureStack::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave();
}
