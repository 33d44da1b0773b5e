#include "ui/picture_stack.h"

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
    const QSize own = pictures_.size() == 1 ? QSize(0, 0) : size();
    resize(own.expandedTo(pixmap.size()));
    update();
    return pictures_.back().get();
}

TImage* TPictureStack::Top() const {
    for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
        if ((*it)->Visible()) return it->get();
    }
    return nullptr;
}

TImage* TPictureStack::MouseTarget() const {
    for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
        if ((*it)->Visible() && (*it)->Enabled()) return it->get();
    }
    return nullptr;
}

void TPictureStack::paintEvent(QPaintEvent*) {
    if (TImage* top = Top()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, top->Pixmap());
    }
}

void TPictureStack::mousePressEvent(QMouseEvent* event) {
    captured_ = MouseTarget();
    if (captured_ && captured_->OnMouseDown) captured_->OnMouseDown(event->button(), event->position().toPoint());
}

void TPictureStack::mouseMoveEvent(QMouseEvent* event) {
    TImage* target = captured_ ? captured_ : MouseTarget();
    if (target && target->OnMouseMove) target->OnMouseMove(event->buttons(), event->position().toPoint());
}

void TPictureStack::mouseReleaseEvent(QMouseEvent* event) {
    TImage* target = captured_ ? captured_ : MouseTarget();
    captured_ = nullptr;
    const bool afterDoubleClick = std::exchange(doubleClicked_, false);
    if (!target) return;
    const QPoint at = event->position().toPoint();
    if (target->OnMouseUp) target->OnMouseUp(event->button(), at);
    // A click needs the release over the button, as with any push button.
    if (event->button() == Qt::LeftButton && !afterDoubleClick && rect().contains(at) && target->OnClick)
        target->OnClick();
}

void TPictureStack::mouseDoubleClickEvent(QMouseEvent* event) {
    TImage* target = MouseTarget();
    if (target && target->OnDblClick && event->button() == Qt::LeftButton) {
        doubleClicked_ = true;
        target->OnDblClick();
        return;
    }
    mousePressEvent(event);  // a picture without a double click sees a second press
}
