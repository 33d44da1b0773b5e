#pragma once
// The six grids of the dump editor: a table model that reads its cells from the editor's model when
// they are painted (the buffer only, never a file), and a table view with the grids' in-place cell
// editor, mouse wheel and selection moves. Data row r of the designer's grid (1 to 16) is table row r - 1;
// the header row 0 is the table's column header.
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "buffer/dump_edit_typing.h"


class DumpGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DumpGridModel(const DumpEditModel& model, DumpGrid grid, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Values go into the buffer keystroke by keystroke; a cell editor's commit stores nothing.
    bool setData(const QModelIndex&, const QVariant&, int) override { return false; }

    // The text a cell shows (row 1 to 16); cells past the block are empty.
    QString CellText(int column, int row) const;
    void Refresh();                // every cell
    void RefreshRow(int row);      // one data row

private:
    const DumpEditModel& model_;
    DumpGrid grid_;
};

class DumpGridView : public QTableView {
    Q_OBJECT
public:
    DumpGridView(DumpGrid grid, DumpGridModel* model, QWidget* parent);

    DumpGrid Grid() const { return grid_; }
    DumpGridModel* Cells() const { return cells_; }
    // The selected cell as the designer counts it: column, row 1 to 16.
    int Col() const;
    int Row() const;
    // Moves the selection only: no focus, no cell editor.
    void MoveTo(int column, int row);
    // Closes the open cell editor and opens one on that cell (where the typing goes on).
    void EditAt(int column, int row);
    QLineEdit* CellEditor() const { return editor_; }

    // Every change the operator makes to the open cell editor's text.
    std::function<void(int column, int row, QLineEdit* editor)> OnEditText;
    // A cell editor opened on a cell: it reports its text once, as the grids' editor always did.
    std::function<void(int column, int row)> OnEditorOpened;
    std::function<void(int column, int row)> OnMouseDown;
    std::function<void(bool down)> OnMouseWheel;

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class DumpCellDelegate;
    DumpGrid grid_;
    DumpGridModel* cells_;
    QPointer<QLineEdit> editor_;
};
