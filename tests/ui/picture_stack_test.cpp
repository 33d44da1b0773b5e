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

// The mouse comes onto a panel without moving when a window over it goes: the panel takes that as a move
// there, filtered like one; the mouse leaving the panel is reported.
TEST(PictureStack, ComingOntoThePanelActsAsAMoveAndLeavingItIsReported) {
    // Drops every move, as the window's input guard does while an operation runs.
    struct DropMoves : QObject {
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MouseMove; }
    };
    struct Case {
        const char* what;
        bool top_shown, moves_dropped;
        std::vector<std::string> log;
    } cases[] = {
        {"normal look", true, false, {"X:move", "leave"}},
        {"top hidden", false, false, {"X_Hint:move", "leave"}},
        {"moves dropped", true, true, {"leave"}},
    };
    for (const Case& c : cases) {
        Button b;
        b.stack->OnMouseLeave = [&b] { b.log.push_back("leave"); };
        b.top->SetShown(c.top_shown);
        DropMoves filter;
        if (c.moves_dropped) QApplication::instance()->installEventFilter(&filter);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), b.stack->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(b.stack, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b.stack, &leave);
        QApplication::instance()->removeEventFilter(&filter);
        EXPECT_EQ(b.log, c.log) << c.what;
    }
}

// The pointer rests on the button with its plain look on top, no move having brought the hover look (as
// after a box answered from the keyboard). A plain picture that takes neither the press nor a click gets
// the move first, and the press goes where the move's look puts it; one that takes either keeps the press
// as it comes (a step's PASS picture answers a click without a move).
TEST(PictureStack, APressOnAPictureThatTakesNoneOfItComesAfterAMoveThere) {
    struct Case {
        const char* what;
        bool down, click;  // the plain picture's handlers
        std::vector<std::string> log;
    } cases[] = {
        {"neither", false, false, {"X:move", "X_Hint:down", "X_Hint:up", "X_Hint:click"}},
        {"the click only", false, true, {"X:up", "X:click"}},
        {"the press only", true, false, {"X:down", "X:up"}},
    };
    for (const Case& c : cases) {
        Button b;
        b.top->OnMouseMove = [&b](Qt::MouseButtons, QPoint) {
            b.log.push_back("X:move");
            b.top->Hide();  // the hover look
        };
        if (!c.down) b.top->OnMouseDown = nullptr;
        if (!c.click) b.top->OnClick = nullptr;
        Send(b.stack, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
        Send(b.stack, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(b.log, c.log) << c.what;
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

// The panel of `b` with a frame of two pixels around its 20 x 10 pictures, and its own click logged.
void Frame(Button& b) {
    b.stack->move(30, 20);
    b.stack->SetFrame(2);
    b.stack->OnClick = [&b] { b.log.push_back("panel:click"); };
}

TEST(PictureStack, AFrameGrowsThePanelAroundItsPicturesWhichStayWhereTheyWere) {
    Button b;
    b.stack->move(30, 20);
    b.stack->SetFrame(2);
    EXPECT_EQ(b.stack->geometry(), QRect(28, 18, 24, 14));
    EXPECT_EQ(b.stack->mapTo(&b.parent, b.stack->PictureArea().topLeft()), QPoint(30, 20));
    // Drawn: the picture fills its old place exactly, the frame lies around it.
    const QImage drawn = b.stack->grab().toImage();
    for (QPoint inside : {QPoint(2, 2), QPoint(21, 2), QPoint(2, 11), QPoint(21, 11)})
        EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::blue)) << inside.x() << "," << inside.y();
    const QColor under = b.parent.palette().color(QPalette::Window);
    for (QPoint frame : {QPoint(0, 0), QPoint(1, 5), QPoint(22, 5), QPoint(23, 13), QPoint(10, 1), QPoint(10, 12)}) {
        const QColor colour = drawn.pixelColor(frame);
        EXPECT_TRUE(colour != QColor(Qt::blue) && colour != under) << frame.x() << "," << frame.y() << " "
                                                                   << colour.name().toStdString();
    }
}

TEST(PictureStack, TheFrameTakesThePanelsOwnClickAndThePicturesKeepTheirs) {
    struct Case {
        const char* what;
        QPoint press, release;
        std::vector<std::string> log;
    } cases[] = {
        {"left frame, its last pixel", {1, 5}, {1, 5}, {"panel:click"}},
        {"lower right corner", {23, 13}, {23, 13}, {"panel:click"}},
        {"picture, its first pixel", {2, 2}, {2, 2}, {"X:down", "X:move", "X:up", "X:click"}},
        {"picture, its last pixel", {21, 11}, {21, 11}, {"X:down", "X:move", "X:up", "X:click"}},
        {"frame to picture: the panel keeps the mouse", {1, 5}, {10, 5}, {"panel:click"}},
        {"picture to frame: no click", {10, 5}, {1, 5}, {"X:down", "X:move", "X:up"}},
        {"frame to outside: no click", {1, 5}, {40, 5}, {}},
    };
    for (const Case& c : cases) {
        Button b;
        Frame(b);
        Send(b.stack, QEvent::MouseButtonPress, c.press, Qt::LeftButton, Qt::LeftButton);
        Send(b.stack, QEvent::MouseMove, c.release, Qt::NoButton, Qt::LeftButton);
        Send(b.stack, QEvent::MouseButtonRelease, c.release, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(b.log, c.log) << c.what;
    }
    // The mouse over the frame touches no picture.
    Button b;
    Frame(b);
    Send(b.stack, QEvent::MouseMove, {0, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(b.log.empty());
}

}  // namespace
