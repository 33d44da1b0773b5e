// The Scan Device window's controls, placed as the window's designer placed them.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "ui/scan_device.h"

namespace {

// Each block column is 26 pixels wide; with the 2 pixels StringGrid adds for the frame, the block
// grid is 16 × 26 + 2 = 418 wide.
constexpr int kCellWidth = 26;
constexpr int kCellHeight = 20;
// 17 rows; Cell(column, 0) reads this header row.
constexpr int kGridRows = TScanDeviceForm::kRows + 1;  // with the header row

// A string grid: fixed-size cells, no headers of its own, read-only text.
QTableWidget* StringGrid(QWidget* parent, const char* name, int columns, int columnWidth) {
    // An item is made for every cell, so the grid code can call item(row, column)->setText without
    // a null check.
    auto* grid = new QTableWidget(kGridRows, columns, parent);
    grid->setObjectName(name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grids never scroll themselves; DeviceScrollBar pages them, and each grid shows exactly
    // its 17 rows.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int column = 0; column < columns; ++column) grid->setColumnWidth(column, columnWidth);
    for (int row = 0; row < kGridRows; ++row) {
        grid->setRowHeight(row, kCellHeight);
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // Row 0 is the fixed header row, drawn like a header.
            if (row == 0) {
                // Header cells are enabled but not selectable.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(parent->palette().button());
            }
            grid->setItem(row, column, item);
        }
    }
    // For the block grid this gives 418 by 17 × 20 + 2 = 342 pixels.
    grid->setFixedSize(columns * columnWidth + 2, kGridRows * kCellHeight + 2);
    return grid;
}

QLineEdit* CountEdit(QWidget* parent, const char* name, const char* caption, int y) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(548, y, 110, 22);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setGeometry(660, y, 80, 22);
    return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int y) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(548, y, 192, 32);
    // With auto-default off, Enter in the dialog does not press the button, since QDialog makes an
    // auto-default button its default one.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

void TScanDeviceForm::BuildLayout() {
    setObjectName("ScanDeviceForm");
    setWindowTitle("Scan Device");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(752, 364);

    AddressStringGrid = StringGrid(this, "AddressStringGrid", 1, 76);
    // The one-column address grid is 76 wide at x 8, so the block grid at 86 sits 2 pixels right
    // of it.
    AddressStringGrid->move(8, 8);
    BlockStringGrid = StringGrid(this, "BlockStringGrid", kColumns, kCellWidth);
    BlockStringGrid->move(86, 8);
    DeviceScrollBar = new QScrollBar(Qt::Vertical, this);
    DeviceScrollBar->setObjectName("DeviceScrollBar");
    // x is 86 + 418 + 2 = 506, with the bar as tall as the grid.
    DeviceScrollBar->setGeometry(86 + BlockStringGrid->width() + 2, 8, 18, BlockStringGrid->height());
    // The value counts grid rows, so a page step moves one full page of 16 rows.
    DeviceScrollBar->setPageStep(kRows);
    // The range stays 0 to 0 until InitScanGridAddresses sets the maximum from the block count.
    DeviceScrollBar->setRange(0, 0);

    StartButton = Button(this, "StartButton", "Start To Scan Device", 8);
    SearchButton = Button(this, "SearchButton", "Search The Invalid Block(s)", 48);
    TotalEdit = CountEdit(this, "TotalEdit", "Total Blocks", 110);
    InvalidEdit = CountEdit(this, "InvalidEdit", "Invalid Block(s)", 140);
    ValidEdit = CountEdit(this, "ValidEdit", "Valid Blcok(s)", 170);
    ExitButton = Button(this, "ExitButton", "EXIT", 318);
}
