#pragma once
// A skinned button: one widget holding a stack of same-sized pictures, with an optional frame around
// them. It paints the topmost visible picture and routes the mouse to the topmost visible and enabled
// one (a disabled picture lets the mouse through to the one beneath), to the panel itself on its frame;
// what took a press keeps the mouse until the release, so a press and its release reach the same picture.
// A press that would land on a picture taking neither the press nor a click comes after a move there, so
// a button under a pointer that has not moved takes the press as when the pointer had just come onto it.
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/skin_engine.h"

class TPictureStack;

// One picture of a stack, named as its designer component. Visible() is its own flag, whatever its
// stack or window shows.
class TImage : public SkinPicture {
public:
    TImage(TPictureStack* owner, std::string name, QPixmap pixmap);

    const std::string& Name() const override { return name_; }
    void SetShown(bool shown) override;
    void Show() { SetShown(true); }
    void Hide() { SetShown(false); }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    const QPixmap& Pixmap() const { return pixmap_; }
    void SetPixmap(const QPixmap& pixmap);
    TPictureStack* Stack() const { return owner_; }

    // Handlers of the picture's events, as the designer bound them; unset ones do nothing.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButtons, QPoint)> OnMouseMove;
    std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;
    std::function<void(Qt::MouseButton, QPoint)> OnMouseUp;

private:
    TPictureStack* owner_;
    std::string name_;
    QPixmap pixmap_;
    bool visible_ = true;
    bool enabled_ = true;
};

class TPictureStack : public QWidget {
    Q_OBJECT
public:
    explicit TPictureStack(QWidget* parent, const std::string& name = {});

    // Adds a picture on top of the stack; the stack takes the size of its largest picture and its frame.
    TImage* Add(const std::string& name, const QPixmap& pixmap);
    // A frame `width` pixels wide around the pictures, drawn as a thin bevel. The pictures keep their size
    // and their place on the parent; the panel grows around them.
    void SetFrame(int width);
    int Frame() const { return frame_; }
    // Where the pictures lie in the panel.
    QRect PictureArea() const;
    // The picture the operator sees: the topmost visible one, or none.
    TImage* Top() const;
    // The picture that receives the mouse at `at`: the topmost visible and enabled one when `at` lies on
    // the pictures, or none (the panel itself takes it).
    TImage* MouseTarget(QPoint at) const;
    const std::vector<std::unique_ptr<TImage>>& Pictures() const { return pictures_; }

    // The panel's own click: a press where no picture takes the mouse (its frame), released over the panel.
    std::function<void()> OnClick;
    // The mouse left the panel, onto another control or out of the window (a window that came up over it
    // took the mouse away too).
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // A move of the pointer to `at` with no button held, through the window's event filters as any move.
    void MoveTo(QPointF at, QPointF global);

    std::vector<std::unique_ptr<TImage>> pictures_;
    int frame_ = 0;
    TImage* captured_ = nullptr;   // the picture that took the press
    bool panelPressed_ = false;    // the panel itself took the press
    bool doubleClicked_ = false;   // the release that ends a double click is no click
};
