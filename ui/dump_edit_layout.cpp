// The dump editor's layout: the block bar, the three pages with their grids and scroll bars, the buffer
// information labels and the "Action" menu, named as the designer named them.
#include <QAction>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTabWidget>

#include "ui/dump_edit.h"
#include "ui/dump_grid.h"

namespace {

// The pages fill the rest of the client height, 305 - 20 = 285 pixels.
constexpr int kBarHeight = 20;  // DC_Panel
constexpr int kRowHeight = 14;
constexpr int kHeaderHeight = 16;
constexpr int kGridTop = 3;
// A header, sixteen rows and 2 pixels for the frame: 16 + 16 × 14 + 2 = 242.
constexpr int kGridHeight = kHeaderHeight + 16 * kRowHeight + 2;
// Column widths in pixels. A 16-bit word column is twice a byte column, 36 = 2 × 18.
constexpr int kAddressColumn = 8, kByteColumn = 18, kWordColumn = 36, kCharColumn = 8;
// Left edges in pixels. The scroll bar spans 516 to 530, inside the 534-pixel client width.
constexpr int kAddressX = 4, kHexX = 90, kCharX = 384, kScrollX = 516, kScrollWidth = 14;

// Rules keyed by object name match the names set with setObjectName. These are the two address
// grids, the "Caption" labels and CheckSumLabel. The "QTableView QLineEdit" rule styles the cell
// editors that open inside the grids.
const char* const kEditorStyle = R"(
TMainEdit { background: #1B2129; }
QTableView { background: #10151B; color: #E8EEF4; gridline-color: #262E38; border: 1px solid #46515E;
             selection-background-color: #3D9BFF; selection-color: #FFFFFF; }
QTableView:focus { border-color: #3D9BFF; }
QTableView#AddressGB8bit, QTableView#AddressSG16Bit { color: #8CC4FF; }
QTableView::item { padding: 0; border: 0; }
QHeaderView::section { background: #232B35; color: #9FB0C2; border: 0; border-right: 1px solid #2C3540;
                       border-bottom: 1px solid #46515E; padding: 0; }
QTableView QLineEdit { background: #FFF4C2; color: #10151B; border: 0; padding: 0; border-radius: 0;
                       selection-background-color: #3D9BFF; selection-color: #FFFFFF; }
QTabWidget::pane { border: 1px solid #46515E; background: #181E25; }
QTabBar::tab { background: #232B35; color: #9FB0C2; padding: 2px 12px; border: 1px solid #46515E;
               border-top: 0; font-size: 11px; margin-right: 2px; }
QTabBar::tab:selected { background: #181E25; color: #E8EEF4; }
QPushButton { background: #2C3540; color: #E8EEF4; border: 1px solid #5A6674; border-radius: 3px;
              font-size: 11px; padding: 0 6px; }
QPushButton:hover { background: #3A4653; }
QPushButton:pressed { background: #3D9BFF; }
QPushButton:disabled, QLineEdit:disabled { color: #5B636D; }
QScrollBar:vertical { background: #10151B; width: 14px; border: 1px solid #46515E; margin: 0; }
QScrollBar::handle:vertical { background: #5A6674; min-height: 18px; border-radius: 3px; margin: 1px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QLabel#Caption { color: #9FB0C2; }
QLabel#CheckSumLabel { color: #7CE396; font-weight: bold; }
)";

// The bar's background picture: the skin's graphite, a little lighter at the top.
QPixmap BarPicture(int width, int height) {
    // The gradient runs from top to bottom, and a line at height - 1 separates the bar from the
    // pages below.
    QPixmap picture(width, height);
    QPainter paint(&picture);
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, QColor(0x3A, 0x45, 0x52));
    shade.setColorAt(1, QColor(0x22, 0x29, 0x31));
    paint.fillRect(picture.rect(), shade);
    paint.setPen(QColor(0x46, 0x51, 0x5E));
    paint.drawLine(0, height - 1, width, height - 1);
    return picture;
}

// The model and the view both take the sheet as their Qt parent, so the sheet deletes them.
DumpGridView* MakeGrid(TMainEdit& editor, QWidget* sheet, DumpGrid grid, const char* name, int x, int columnWidth,
                       const QFont& font) {
    // The model reads the editor's Model for this grid id.
    auto* view = new DumpGridView(grid, new DumpGridModel(editor.Model, grid, sheet), sheet);
    view->setObjectName(name);
    view->setFont(font);
    view->horizontalHeader()->setFont(font);
    view->horizontalHeader()->setFixedHeight(kHeaderHeight);
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setMinimumSectionSize(kRowHeight);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Address grids draw no grid lines.
    view->setShowGrid(grid != DumpGrid::AddressGB8bit && grid != DumpGrid::AddressSG16Bit);
    // The column count comes from the typing logic for this grid, and each column gets the given
    // width.
    const int columns = static_cast<int>(DumpEditTyping::Columns(grid));
    for (int c = 0; c < columns; ++c) view->setColumnWidth(c, columnWidth);
    // The extra 2 pixels leave room for the frame. For example, a grid of 16 byte columns is 16 ×
    // 18 + 2 = 290 wide.
    view->setGeometry(x, kGridTop, columns * columnWidth + 2, kGridHeight);
    return view;
}

// The bar's value is the top row of the buffer. One step moves one row, and a page step moves one
// screen of DumpEditModel::kRows rows.
QScrollBar* MakeScrollBar(QWidget* sheet, const char* name) {
    auto* bar = new QScrollBar(Qt::Vertical, sheet);
    bar->setObjectName(name);
    bar->setGeometry(kScrollX, kGridTop, kScrollWidth, kGridHeight);
    bar->setSingleStep(1);
    bar->setPageStep(static_cast<int>(DumpEditModel::kRows));
    return bar;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    // The object name makes the label match the style sheet rules for that name.
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

void TMainEdit::CreateComponents() {
    // Called from the constructor before BindGrids, which relies on every grid pointer set here.
    setObjectName("MainEdit");
    setWindowTitle("Dump Edit");
    setFixedSize(kClientWidth, kClientHeight);
    // A plain QWidget subclass needs this attribute for the "TMainEdit" rule's background to be
    // painted.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kEditorStyle);
    // The system fixed-pitch font at 11 pixels keeps the hex and character columns aligned.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);

    // ---- the block bar ----
    DC_Panel = new QWidget(this);
    DC_Panel->setObjectName("DC_Panel");
    DC_Panel->setGeometry(0, 0, kClientWidth, kBarHeight);
    Image1 = new QLabel(DC_Panel);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, kClientWidth, kBarHeight);
    Image1->setPixmap(BarPicture(kClientWidth, kBarHeight));
    // The field starts at "0" and its text drives block loading through textChanged.
    BlockNumberEdit = new QLineEdit("0", DC_Panel);
    BlockNumberEdit->setObjectName("BlockNumberEdit");
    BlockNumberEdit->setGeometry(254, 2, 76, 16);
    // Accepts up to ten digits, including empty text.
    BlockNumberEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), BlockNumberEdit));
    BlockNumberEdit->setToolTip("Block number");
    FrontBlockButton = new QPushButton("Previous Block", DC_Panel);
    FrontBlockButton->setObjectName("FrontBlockButton");
    FrontBlockButton->setGeometry(336, 1, 98, 18);
    NextBlockButton = new QPushButton("Next Block", DC_Panel);
    NextBlockButton->setObjectName("NextBlockButton");
    NextBlockButton->setGeometry(438, 1, 92, 18);
    // A click on a button leaves the focus where it was, so the block field gets no focus-out from
    // it.
    for (QPushButton* button : {FrontBlockButton, NextBlockButton}) button->setFocusPolicy(Qt::NoFocus);

    // ---- pages ----
    MainEditPage = new QTabWidget(this);
    MainEditPage->setObjectName("MainEditPage");
    MainEditPage->setGeometry(0, kBarHeight, kClientWidth, kClientHeight - kBarHeight);
    // The tab bar sits below the pages.
    MainEditPage->setTabPosition(QTabWidget::South);
    MainEditPage->setDocumentMode(false);
    // The sheets are created without a parent, and addTab gives them the tab widget as parent.
    Edit8BitSheet = new QWidget;
    Edit8BitSheet->setObjectName("Edit8BitSheet");
    Edit16BitSheet = new QWidget;
    Edit16BitSheet->setObjectName("Edit16BitSheet");
    BufInfSheet = new QWidget;
    BufInfSheet->setObjectName("BufInfSheet");
    MainEditPage->addTab(Edit8BitSheet, "8 Bits");
    MainEditPage->addTab(Edit16BitSheet, "16 Bits");
    MainEditPage->addTab(BufInfSheet, "Buffer Information");

    // Each page has an address grid, a hex grid and a character grid, with its own scroll bar.
    AddressGB8bit = MakeGrid(*this, Edit8BitSheet, DumpGrid::AddressGB8bit, "AddressGB8bit", kAddressX,
                             kAddressColumn, mono);
    HexCodeSG8bit = MakeGrid(*this, Edit8BitSheet, DumpGrid::HexCodeSG8bit, "HexCodeSG8bit", kHexX, kByteColumn, mono);
    ASCIICode8bitSG =
        MakeGrid(*this, Edit8BitSheet, DumpGrid::ASCIICode8bitSG, "ASCIICode8bitSG", kCharX, kCharColumn, mono);
    Edit8BitScrollBar = MakeScrollBar(Edit8BitSheet, "Edit8BitScrollBar");
    AddressSG16Bit = MakeGrid(*this, Edit16BitSheet, DumpGrid::AddressSG16Bit, "AddressSG16Bit", kAddressX,
                              kAddressColumn, mono);
    HexCodeSG16Bit =
        MakeGrid(*this, Edit16BitSheet, DumpGrid::HexCodeSG16Bit, "HexCodeSG16Bit", kHexX, kWordColumn, mono);
    ASCIICode16BisSG =
        MakeGrid(*this, Edit16BitSheet, DumpGrid::ASCIICode16BisSG, "ASCIICode16BisSG", kCharX, kCharColumn, mono);
    Edit16BitScrollBar = MakeScrollBar(Edit16BitSheet, "Edit16BitScrollBar");

    // ---- buffer information ----
    auto* info = new QGridLayout(BufInfSheet);
    info->setContentsMargins(24, 18, 24, 18);
    info->setHorizontalSpacing(12);
    info->setVerticalSpacing(8);
    LastLoadFileNameLabel = MakeLabel(BufInfSheet, "LastLoadFileNameLabel", "None");
    FileFormatLabel = MakeLabel(BufInfSheet, "FileFormatLabel", "None");
    StartAddLabel = MakeLabel(BufInfSheet, "StartAddLabel", "0000000000");
    EndAddressLabel = MakeLabel(BufInfSheet, "EndAddressLabel", "0000000000");
    BufSizeLabel = MakeLabel(BufInfSheet, "BufSizeLabel", "0000000000");
    CheckSumLabel = MakeLabel(BufInfSheet, "CheckSumLabel", "Check Sum : 00000000H");
    SumSaddLabel = MakeLabel(BufInfSheet, "SumSaddLabel", "Range :");
    LastLoadFileNameLabel->setWordWrap(true);
    // Captions go in column 0 and values in column 1, at rows 0 to 4.
    const std::pair<const char*, QLabel*> rows[] = {
        {"Last Load File Name : ", LastLoadFileNameLabel},
        {"File Format :", FileFormatLabel},
        {"Start Address :", StartAddLabel},
        {"End Address :", EndAddressLabel},
        {"Buffer Size :", BufSizeLabel},
    };
    int row = 0;
    for (const auto& [caption, value] : rows) {
        info->addWidget(MakeLabel(BufInfSheet, "Caption", caption), row, 0, Qt::AlignLeft | Qt::AlignTop);
        info->addWidget(value, row++, 1);
    }
    // Numbers use the fixed-pitch font so their digits line up.
    for (QLabel* address : {StartAddLabel, EndAddressLabel, BufSizeLabel}) address->setFont(mono);
    // The checksum and its range each span both columns, at rows 5 and 6.
    info->addWidget(CheckSumLabel, row++, 0, 1, 2);
    info->addWidget(SumSaddLabel, row++, 0, 1, 2);
    info->setColumnStretch(1, 1);
    // The stretch below the last row keeps the labels at the top of the page.
    info->setRowStretch(row, 1);

    // ---- the menu no control shows: the Edit page runs its commands ----
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    QMenu* action = PopupMenu->addMenu("Action");
    // Each entry holds the address of the member that receives the action, its name, its menu text
    // and the slot it triggers.
    struct Item {
        QAction** action;
        const char* name;
        const char* text;
        void (TMainEdit::*handler)();
    } items[] = {
        {&LoadFile, "LoadFile", "Load", &TMainEdit::LoadFileClick},
        {&SaveFile, "SaveFile", "Save", &TMainEdit::SaveFileClick},
        {&GetSum, "GetSum", "Sum", &TMainEdit::GetSumClick},
        {&FillData, "FillData", "Fill", &TMainEdit::FillDataClick},
        {&Block, "Block", "Block", &TMainEdit::BlockClick},
        {&Resize, "Resize", "Resize", &TMainEdit::ResizeClick},
        {&Search, "Search", "Search", &TMainEdit::SearchClick},
        {&SearchNext, "SearchNext", "Search Next", &TMainEdit::SearchNextClick},
    };
    // Each action is stored into its member, named, and connected to its handler.
    for (const Item& item : items) {
        *item.action = action->addAction(item.text);
        (*item.action)->setObjectName(item.name);
        connect(*item.action, &QAction::triggered, this, item.handler);
    }

    // textChanged fires on programmatic setText as well. The block buttons rely on this to load,
    // and SetBlockNumber guards against it.
    connect(BlockNumberEdit, &QLineEdit::textChanged, this, &TMainEdit::BlockNumberEditChange);
    connect(BlockNumberEdit, &QLineEdit::returnPressed, this, &TMainEdit::BlockNumberEditCommit);
    // The filter reacts only to focus-outs whose reason is Tab, Backtab or the mouse.
    BlockNumberEdit->installEventFilter(this);  // leaving the field commits the number too
    connect(FrontBlockButton, &QPushButton::clicked, this, &TMainEdit::FrontBlockButtonClick);
    connect(NextBlockButton, &QPushButton::clicked, this, &TMainEdit::NextBlockButtonClick);
    // The bars' own valueChanged signals scroll the model. SetScrollBars blocks them while it sets
    // the value.
    connect(Edit8BitScrollBar, &QScrollBar::valueChanged, this, &TMainEdit::Edit8BitScrollBarScroll);
    connect(Edit16BitScrollBar, &QScrollBar::valueChanged, this, &TMainEdit::Edit16BitScrollBarScroll);
    // The page change toggles the block bar and fills the information page.
    connect(MainEditPage, &QTabWidget::currentChanged, this, &TMainEdit::MainEditPageChange);
}
