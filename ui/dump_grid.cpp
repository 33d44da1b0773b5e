/*
 * Backs the dump editor's grids with a Qt table model and a table view. The model works out each
 * cell's text from the editor's model only when asked. The view's delegate paints that text
 * directly and opens a one-line editor on a cell. Every public row number counts from 1 and is
 * shifted by one against Qt's 0-based rows. Typed text never reaches the model through Qt:
 * keystrokes go to the view's OnEditText callback, and setData and setModelData store nothing, so
 * the owner calls Refresh or RefreshRow to repaint after the buffer changes.
 */
#include "ui/dump_grid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace {

// Number of table rows. The public row numbers run from 1 to kRows, so table row i is data row i +
// 1.
constexpr int kRows = static_cast<int>(DumpEditModel::kRows);
constexpr int kFreeTextChars = 9;  // what the grids read of a cell editor's text
// Dynamic property that setEditorData sets the first time it fills an editor, so later data-change
// calls leave the operator's text alone.
constexpr const char* kOpenedProperty = "dumpCellOpened";

// Two upper-case hex digits, zero-padded: 10 gives "0A".
QString ByteText(uint8_t byte) { return QString("%1").arg(byte, 2, 16, QChar('0')).toUpper(); }

// A byte as one character; a zero byte shows as an empty cell.
QString CharText(uint8_t byte) { return byte == 0 ? QString() : QString(QChar(char16_t{byte})); }

}  // namespace

// ---- cells ----

DumpGridModel::DumpGridModel(const DumpEditModel& model, DumpGrid grid, QObject* parent)
    : QAbstractTableModel(parent), model_(model), grid_(grid) {}

// Child indexes get no rows, as a flat table needs; the top level always has kRows.
int DumpGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }

int DumpGridModel::columnCount(const QModelIndex& parent) const {
    // The column count depends only on the grid kind, through DumpEditTyping::Columns.
    return parent.isValid() ? 0 : static_cast<int>(DumpEditTyping::Columns(grid_));
}

// The row is the 1-based data row. Address grids show one character of the row's address text per
// column, and nothing past its end. Byte grids show what model_.Byte returns, and that call yields
// nothing outside the block, which leaves those cells empty.
QString DumpGridModel::CellText(int column, int row) const {
    const auto r = static_cast<uint32_t>(row);
    const auto c = static_cast<uint32_t>(column);
    switch (grid_) {
    case DumpGrid::AddressGB8bit:
    case DumpGrid::AddressSG16Bit: {
        const std::string digits = model_.RowAddressText(r, DumpEditTyping::ViewOf(grid_));
        return c < digits.size() ? QString(QChar(digits[c])) : QString();
    }
    case DumpGrid::HexCodeSG8bit: {
        const auto byte = model_.Byte(r, c);
        return byte ? ByteText(*byte) : QString();
    }
    case DumpGrid::ASCIICode8bitSG: {
        const auto byte = model_.Byte(r, c);
        return byte ? CharText(*byte) : QString();
    }
    case DumpGrid::HexCodeSG16Bit: {
        // Column c covers bytes 2c and 2c+1 and shows the high byte first: a low byte 0x34 and a
        // high byte 0x12 give "1234". The word is shown only when both bytes exist.
        const auto low = model_.Byte(r, c * 2), high = model_.Byte(r, c * 2 + 1);
        return low && high ? ByteText(*high) + ByteText(*low) : QString();
    }
    case DumpGrid::ASCIICode16BisSG: {
        // For example, column 4 reads byte 5 and column 5 reads byte 4.
        const auto byte = model_.Byte(r, c ^ 1u);  // the even column shows the word's high byte
        return byte ? CharText(*byte) : QString();
    }
    }
    // A grid value outside the six cases shows nothing.
    return {};
}

QVariant DumpGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The display and edit roles both come from CellText with the row shifted to 1-based, so an
    // editor opens holding the cell's shown text.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return CellText(index.column(), index.row() + 1);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

QVariant DumpGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers get text; the address grids fall to the default and show
    // none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (grid_) {
    case DumpGrid::HexCodeSG8bit: return ByteText(static_cast<uint8_t>(section));
    case DumpGrid::ASCIICode8bitSG: return QString::number(section, 16).toUpper();
    // Four zero-padded hex digits: section 3 gives "0003".
    case DumpGrid::HexCodeSG16Bit: return QString("%1").arg(section, 4, 16, QChar('0')).toUpper();
    // Only odd columns carry the word number: columns 0 and 1 are word 0, and only column 1 shows
    // "0"; column 7 shows "3".
    case DumpGrid::ASCIICode16BisSG: return section % 2 == 1 ? QString::number((section - 1) / 2, 16) : QString();
    default: return QString();
    }
}

Qt::ItemFlags DumpGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every cell is selectable. Address grids fall to the default case, so all their cells stay
    // editable.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A cell past the block takes no typing: nothing there could be stored.
    const auto row = static_cast<uint32_t>(index.row() + 1);
    const auto column = static_cast<uint32_t>(index.column());
    bool inside = true;
    switch (grid_) {
    case DumpGrid::HexCodeSG8bit:
    case DumpGrid::ASCIICode8bitSG: inside = model_.Offset(row, column).has_value(); break;
    // A word cell counts as inside only when its high byte 2c+1 exists, so a word whose second
    // byte falls past the block takes no typing.
    case DumpGrid::HexCodeSG16Bit: inside = model_.Offset(row, column * 2 + 1).has_value(); break;
    // This uses the same column swap as CellText, so the flag matches the byte the cell shows.
    case DumpGrid::ASCIICode16BisSG: inside = model_.Offset(row, column ^ 1u).has_value(); break;
    default: break;
    }
    return inside ? flags | Qt::ItemIsEditable : flags;
}

// An open editor keeps its text through this refresh, because setEditorData ignores every call
// after the first.
void DumpGridModel::Refresh() { emit dataChanged(index(0, 0), index(kRows - 1, columnCount() - 1)); }

void DumpGridModel::RefreshRow(int row) { emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1)); }

// ---- the cell editor ----

class DumpCellDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the view, so the view owns it.
    explicit DumpCellDelegate(DumpGridView* view) : QStyledItemDelegate(view), view_(view) {}

    // The editor's length and accepted characters depend on the grid kind. The editor is recorded
    // as the view's editor_.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignCenter);
        switch (view_->grid_) {
        // Only the 8-bit address grid is limited to one letter or digit; the 16-bit address grid
        // takes the default length.
        case DumpGrid::AddressGB8bit:  // one letter or digit
            editor->setMaxLength(1);
            editor->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]"), editor));
            break;
        case DumpGrid::ASCIICode8bitSG: editor->setMaxLength(1); break;  // one character
        default: editor->setMaxLength(kFreeTextChars); break;
        }
        const int column = index.column(), row = index.row() + 1;
        // The column and row are captured by value here, so the editor keeps reporting the cell it
        // opened on even if the current index moves.
        QObject::connect(editor, &QLineEdit::textEdited, view_, [view = view_, editor, column, row] {
            if (view->OnEditText) view->OnEditText(column, row, editor);
        });
        view_->editor_ = editor;
        return editor;
    }

    // Qt also calls this when the cell's data changes while its editor is open: the operator's text is
    // only set once, when the editor opens.
    void setEditorData(QWidget* widget, const QModelIndex& index) const override {
        // Every editor this delegate creates is a QLineEdit.
        auto* editor = static_cast<QLineEdit*>(widget);
        if (editor->property(kOpenedProperty).toBool()) return;
        editor->setProperty(kOpenedProperty, true);
        editor->setText(index.data(Qt::EditRole).toString());
        // The text is selected so that the first keystroke replaces it. OnEditorOpened then fires
        // once per editor.
        editor->selectAll();
        if (view_->OnEditorOpened) view_->OnEditorOpened(index.column(), index.row() + 1);
    }

    // Committing an editor writes nothing; values have already reached the buffer through
    // OnEditText.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    // A cell is its text on the view's colours: drawn directly, so a scroll step costs little more than
    // the text itself.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // Only selected cells get a fill; no focus frame or style background is drawn.
        if (selected) painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter, view_->cells_->CellText(index.column(), index.row() + 1));
    }

private:
    // Non-owning pointer to the view that parents this delegate; it is used to reach the grid
    // kind, the model and the callbacks.
    DumpGridView* view_;
};

// ---- the grid ----

DumpGridView::DumpGridView(DumpGrid grid, DumpGridModel* model, QWidget* parent)
    : QTableView(parent), grid_(grid), cells_(model) {
    setModel(model);
    setItemDelegate(new DumpCellDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key or a double click opens the editor on the current cell, so typing starts editing
    // without a click.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setTextElideMode(Qt::ElideNone);  // cells are as narrow as their text
    setCornerButtonEnabled(false);
    // The view starts on the first cell of data row 1.
    MoveTo(0, 1);
}

// With no current index, these report column 0 and row 1, the cell the constructor selects.
int DumpGridView::Col() const { return currentIndex().isValid() ? currentIndex().column() : 0; }
int DumpGridView::Row() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 1; }

void DumpGridView::MoveTo(int column, int row) {
    // Going through the selection model makes the cell current and the only selection without
    // opening an editor.
    selectionModel()->setCurrentIndex(model()->index(row - 1, column), QItemSelectionModel::ClearAndSelect);
}

void DumpGridView::EditAt(int column, int row) {
    if (editor_) closeEditor(editor_, QAbstractItemDelegate::NoHint);  // deleted later: safe in its own signal
    const QModelIndex next = model()->index(row - 1, column);
    setCurrentIndex(next);
    // A cell past the block becomes current but gets no editor, so editor_ stays null.
    if (model()->flags(next) & Qt::ItemIsEditable) edit(next);
}

void DumpGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // editor_ is a QPointer, which also becomes null once Qt deletes the editor.
    if (editor == editor_) editor_ = nullptr;  // closed editors are deleted only later
    QTableView::closeEditor(editor, hint);
}

void DumpGridView::mousePressEvent(QMouseEvent* event) {
    // Qt's own handling runs first, so the clicked cell is already current when OnMouseDown gets
    // its 1-based position. Clicks outside any cell are not reported.
    QTableView::mousePressEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && OnMouseDown) OnMouseDown(at.column(), at.row() + 1);
}

void DumpGridView::wheelEvent(QWheelEvent* event) {
    // Only vertical steps are reported, with true meaning a negative delta (scrolling down). The
    // event is accepted either way and never reaches QTableView, so the table does not scroll
    // itself.
    if (event->angleDelta().y() != 0 && OnMouseWheel) OnMouseWheel(event->angleDelta().y() < 0);
    event->accept();
}
