// Mouse routing and painting of a stacked picture button.
#include "ui/picture_stack.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QPixmap Solid(QColor colour) {
    QPixmap pixmap(20, 10);
    pixmap.fill(colour);
    return pixmap;
}

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A three-picture button whose handlers log "<picture>:<event>".
struct Button {
    QWidget parent;
    TPictureStack* stack;
    TImage *down, *hint, *top;
    std::vector<std::string> log;

    Button() {
        stack = new TPictureStack(&parent, "Btn");
        down = stack->Add("X_Down", Solid(Qt::red));
        hint = stack->Add("X_Hint", Solid(Qt::green));
        top = stack->Add("X", Solid(Qt::blue));
        for (TImage* p : {down, hint, top}) {
            p->OnMouseDown = [this, p](Qt::MouseButton, QPoint) { log.push_back(p->Name() + ":down"); };
            p->OnMouseUp = [this, p](Qt::MouseButton, QPoint) { log.push_back(p->Name() + ":up"); };
            p->OnMouseMove = [this, p](Qt::MouseButtons, QPoint) { log.push_back(p->Name() + ":move"); };
            p->OnClick = [this, p] { log.push_back(p->Name() + ":click"); };
        }
    }
    QColor Painted() { return stack->grab().toImage().pixelColor(5, 5); }
};

TEST(PictureStack, TakesTheSizeOfItsPicturesAndPaintsTheTopmostVisibleOne) {
    Button b;
    EXPECT_EQ(b.stack->size(), QSize(20, 10));
    struct Case {
        bool top, hint;
        QColor painted;
    } cases[] = {{true, true, Qt::blue}, {false, true, Qt::green}, {false, false, Qt::red}, {true, false, Qt::blue}};
    for (const Case& c : cases) {
        b.top->SetShown(c.top);
        b.hint->SetShown(c.hint);
        EXPECT_EQ(b.Painted(), c.painted) << c.top << c.hint;
    }
    b.down->Hide();
    b.hint->Hide();
    b.top->Hide();
    EXPECT_EQ(b.stack->Top(), nullptr);
}

TEST(PictureStack, RoutesTheMouseToTheTopmostVisibleAndEnabledPicture) {
    struct Case {
        const char* what;
        bool top_shown, top_enabled;
        const char* expected;
    } cases[] = {
        {"normal look", true, true, "X:move"},
        {"top hidden", false, true, "X_Hint:move"},
        {"top disabled", true, false, "X_Hint:move"},
    };
    for (const Case& c : cases) {
        Button b;
        b.top->SetShown(c.top_shown);
        b.top->SetEnabled(c.top_enabled);
        Send(b.stack, QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(b.log, std::vector<std::string>{c.expected}) << c.what;
    }
}

TEST(PictureStack, PressedPictureKeepsTheMouseUntilReleaseEvenWhenItHides) {
    Button b;
    b.top->Hide();  // the hover look shows
    b.hint->OnMouseDown = [&](Qt::MouseButton, QPoint) {
        b.log.push_back("X_Hint:down");
        b.hint->Hide();  // as the skin engine's press does
    };
    Send(b.stack, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
    Send(b.stack, QEvent::MouseMove, {4, 4}, Qt::NoButton, Qt::LeftButton);
    Send(b.stack, QEvent::MouseButtonRelease, {4, 4}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(b.log, (std::vector<std::string>{"X_Hint:down", "X_Hint:move", "X_Hint:up", "X_Hint:click"}));

    // After the release the mouse goes by visibility again.
    b.log.clear();
    Send(b.stack, QEvent::MouseMove, {4, 4}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(b.log, std::vector<std::string>{"X_Down:move"});
}

TEST(PictureStack, ReleaseOutsideTheButtonIsNoClick) {
    Button b;
    Send(b.stack, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
    Send(b.stack, QEvent::MouseButtonRelease, {40, 3}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(b.log, (std::vector<std::string>{"X:down", "X:up"}));
}

TEST(PictureStack, NothingVisibleTakesNoMouse) {
    Button b;
    for (TImage* p : {b.down, b.hint, b.top}) p->SetEnabled(false);
    Send(b.stack, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
    Send(b.stack, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(b.log.empty());
}

}  // namespace
