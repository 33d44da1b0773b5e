#include "ui/application_look.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QTreeView>
#include <algorithm>

namespace {

// The skin's colours (see the main window's and the selection dialog's style sheets).
const QColor kWindow(0x22, 0x28, 0x30);
const QColor kInk(0xC9, 0xD3, 0xDD);
const QColor kBrightInk(0xE8, 0xEE, 0xF4);
const QColor kField(0x10, 0x15, 0x1B);
const QColor kReadOnlyField(0x18, 0x1E, 0x25);
const QColor kButton(0x30, 0x38, 0x43);
const QColor kBorder(0x46, 0x51, 0x5E);
const QColor kAccent(0x3D, 0x9B, 0xFF);
const QColor kDimInk(0x5B, 0x63, 0x6D);

QPalette SkinPalette() {
    QPalette p;
    p.setColor(QPalette::Window, kWindow);
    p.setColor(QPalette::WindowText, kInk);
    p.setColor(QPalette::Base, kField);
    p.setColor(QPalette::AlternateBase, kReadOnlyField);
    p.setColor(QPalette::Text, kBrightInk);
    p.setColor(QPalette::PlaceholderText, kDimInk);
    p.setColor(QPalette::Button, kButton);
    p.setColor(QPalette::ButtonText, kBrightInk);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kAccent);
    p.setColor(QPalette::ToolTipBase, kReadOnlyField);
    p.setColor(QPalette::ToolTipText, kBrightInk);
    p.setColor(QPalette::Light, kBorder);
    p.setColor(QPalette::Midlight, kButton.lighter(115));
    p.setColor(QPalette::Mid, kReadOnlyField);
    p.setColor(QPalette::Dark, kField);
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kDimInk);
    p.setColor(QPalette::Disabled, QPalette::Base, kReadOnlyField);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kBorder);
    return p;
}

}  // namespace

void ApplyApplicationLook() {
    // Fusion draws every control from the palette alone, the same on every desktop.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(SkinPalette());
    // The desktop's own file browser would bring its own colours.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void SetTextColour(QLineEdit* edit, const QColor& colour) {
    if (!colour.isValid()) {  // back to the look's own ink
        edit->setStyleSheet(QString());
        edit->setPalette(QPalette());
        return;
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
    edit->setStyleSheet(QString("color: %1;").arg(colour.name()));
}

QString PlainHint(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

namespace {

// Widens a file browser, as it first shows and its parts have their places, so that the names keep the
// room the browser's own layout gives them (26 "w") beside the whole columns, measured on what those
// show for a typical file. On a screen too narrow for that it takes the screen's free width, frame
// included.
class WideEnoughForNames : public QObject {
public:
    WideEnoughForNames(QFileDialog& chooser, QTreeView& details) : QObject(&chooser), details_(details) {
        chooser.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* chooser = static_cast<QWidget*>(watched);
        const QWidget* owner = chooser->parentWidget() ? chooser->parentWidget()->window() : nullptr;
        // The browser comes up over the middle of its owner, on the screen that shows that middle.
        const QScreen* screen = owner ? QGuiApplication::screenAt(owner->frameGeometry().center()) : nullptr;
        if (!screen) screen = chooser->screen();
        deleteLater();  // once: the operator's own resizing stands
        if (!screen) return false;
        const QRect room = screen->availableGeometry();
        // The frame as far as the window system has told it by now; the screen must hold it too.
        const QSize frame = chooser->frameGeometry().size() - chooser->size();
        const int wanted = std::max(chooser->width(), chooser->width() + Wanted() - details_.viewport()->width());
        const int width = std::min(wanted, room.width() - frame.width());
        const int height = std::min(chooser->height(), room.height() - frame.height());
        chooser->resize(std::max(width, chooser->minimumWidth()), std::max(height, chooser->minimumHeight()));
        // Placed here, the browser is not placed again by the dialog's own centring, which can leave the
        // right part of the frame off the screen when the owner lies against its edge.
        QRect placed(QPoint(), chooser->frameGeometry().size());
        placed.moveCenter(owner ? owner->frameGeometry().center() : room.center());
        if (placed.right() > room.right()) placed.moveRight(room.right());
        if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
        if (placed.left() < room.left()) placed.moveLeft(room.left());
        if (placed.top() < room.top()) placed.moveTop(room.top());
        chooser->move(placed.topLeft());
        return false;
    }

private:
    int Wanted() const {
        const QFontMetrics text(details_.font());
        const int margins = 2 * (details_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &details_) + 1);
        const QLocale locale = QLocale::system();
        const QDateTime lateInTheYear(QDate(2000, 12, 28), QTime(23, 59, 59));
        const QString typical[] = {locale.formattedDataSize(999'900'000), QStringLiteral("plain text document"),
                                   locale.toString(lateInTheYear, QLocale::ShortFormat)};
        const QHeaderView* header = details_.header();
        int wanted = text.horizontalAdvance(QString(26, QLatin1Char('w')));
        for (int column = 1; column < header->count() && column <= int(std::size(typical)); ++column)
            wanted += std::max(header->sectionSizeHint(column), text.horizontalAdvance(typical[column - 1]) + margins);
        return wanted;
    }

    QTreeView& details_;
};

}  // namespace

void ShowWholeFileColumns(QFileDialog& chooser) {
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto* details = chooser.findChild<QTreeView*>("treeView");
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    new WideEnoughForNames(chooser, *details);
}
