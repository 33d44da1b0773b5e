// The options dialog's layout: both pages, every component at its place and named as the designer named it.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstring>

#include "operations/self_test.h"
#include "ui/hardware_option.h"
#include "ui/load_dialog.h"

namespace {
// This is the third policy's caption. Its runs of spaces are the blanks that the four edits cover,
// and "with value", "position **", "ECC Position $$:" and "others fill" are the anchors that
// overBlank searches for, so changing this text moves the edits.
constexpr const char* kCheckingItem =
    "Checking invalid blocks with value             at position **       , ECC Position $$:       ,others fill        ";
// Caption k goes to result label k. Index 0 is the header and the rest are the checks. The loop
// below indexes this array up to kSelfTestRecords, so it must hold at least that many captions.
constexpr const char* kResultCaptions[] = {
    "Selftest Ver 1.0", "Pull-High    :", "Pull-Down  :", "Logic IN     : ", "Logic OUT :", "GND ON    :",
    "GND OFF   :",      "GND PIN   :",    "Vpp ON     :", "Vpp OFF    :",     "Vpp PIN    :", "Vhh ON    :",
    "Vhh OFF   :",      "Vhh PIN    :",   "Vcc ON    :",  "Vcc OFF   :",      "Vcc PIN    :", "Vcc C       :"};

// Returns the same pointer it was given, so creating, naming and storing a widget fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The parent takes ownership through Qt's object tree. The geometry is absolute within the parent,
// as with every widget in this layout.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect at) {
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setGeometry(at);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect at) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setGeometry(at);
    return label;
}
}  // namespace

// Widgets are created, given their starting texts, and connected to their handlers only at the
// end. So the setText calls on the spare-area edits run before any textChanged connection exists,
// and no handler fires during construction.
void THardWare_Option::BuildLayout() {
    setObjectName("HardWare_Option");
    setWindowTitle("Hardware_Option");
    // The tab widget at (6, 6) with size 648x458 leaves a 6 px margin on every side: 6 + 648 + 6 =
    // 660 and 6 + 458 + 6 = 470.
    setFixedSize(660, 470);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->setGeometry(6, 6, 648, 458);
    // The pages are created without a parent. addTab reparents them into the tab widget, which
    // then owns them.
    TabSheet1 = Named(new QWidget, "TabSheet1");
    TabSheet2 = Named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet1, "System Option");
    PageControl1->addTab(TabSheet2, "Self Test");

    // ---- System Option ----
    QWidget* page = TabSheet1;
    StaticText20 = Label(page, "StaticText20", " Hot Key", {10, 8, 120, 16});
    hot_key_function = Named(new QCheckBox("Hot Key Function Active", page), "hot_key_function");
    hot_key_function->setGeometry(16, 26, 200, 20);

    RadioGroup1 = Named(new QGroupBox(" Sound Setup ", page), "RadioGroup1");
    RadioGroup1->setGeometry(8, 52, 300, 150);
    No_sound = Named(new QRadioButton("No Sound", RadioGroup1), "No_sound");
    No_sound->setGeometry(10, 20, 220, 20);
    play_sound = Named(new QRadioButton("Play a sound when process completed", RadioGroup1), "play_sound");
    play_sound->setGeometry(10, 42, 284, 20);
    play_sound->setAutoExclusive(false);  // the two buttons set each other, as their handlers say
    No_sound->setAutoExclusive(false);
    Panel4 = Named(new QFrame(RadioGroup1), "Panel4");
    Panel4->setFrameShape(QFrame::StyledPanel);
    Panel4->setGeometry(10, 66, 280, 30);
    Label14 = Label(Panel4, "Label14", "Sound Testing", {6, 7, 90, 16});
    pass_test = Button(Panel4, "pass_test", "Pass", {130, 4, 64, 22});
    fail_test = Button(Panel4, "fail_test", "Fail", {204, 4, 64, 22});
    sound_effect = Named(new QGroupBox(RadioGroup1), "sound_effect");
    sound_effect->setGeometry(10, 100, 280, 40);
    // Button ids equal the index in modes, so "Effect Mode" is 0 and "Easy   Mode" is 1. A
    // QButtonGroup is exclusive by default, so only one mode can be checked. The two items sit at
    // x = 8 and x = 144.
    sound_effectItems = new QButtonGroup(this);
    const char* modes[] = {"Effect Mode", "Easy   Mode"};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(modes[i], sound_effect);
        item->setGeometry(8 + 136 * i, 12, 130, 20);
        sound_effectItems->addButton(item, i);
    }

    Hard_info = Named(new QGroupBox("  Hardware Information  ", page), "Hard_info");
    Hard_info->setGeometry(318, 8, 316, 194);
    const char* captions[] = {"Machine Name :", "Machine Type :", "S/N :     ", "Firmware Version :", "Status :",
                              "Software Version :"};
    // These are pointers to the members, so the loop stores each value label in its field. The
    // caption labels get an empty name and are kept only by their parent. Rows fall at y = 22 + 22
    // * i, so the last one ends at 132 + 18 = 150, above Hard_OK at 160.
    QLabel** values[] = {&hard_name, &hard_type, &hard_sn, &hard_version, &hard_state, &soft_version};
    const char* valueNames[] = {"hard_name", "hard_type", "hard_sn", "hard_version", "hard_state", "soft_version"};
    for (int i = 0; i < 6; ++i) {
        Label(Hard_info, "", captions[i], {10, 22 + 22 * i, 112, 18});
        *values[i] = Label(Hard_info, valueNames[i], i == 5 ? "7.20" : "Not Available", {140, 22 + 22 * i, 170, 18});
    }
    Hard_OK = Button(Hard_info, "Hard_OK", "Connect", {226, 160, 80, 24});

    SpareAreaSetupRadioGroup = Named(new QGroupBox("Spare Area Data Setup", page), "SpareAreaSetupRadioGroup");
    SpareAreaSetupRadioGroup->setGeometry(8, 208, 626, 178);
    SpareAreaSetupItems = new QButtonGroup(this);
    // Each button's id is its index, so the id is the policy number. After the loop, checking
    // holds the last button (id 2), the one whose caption carries the blanks.
    const char* policies[] = {"Ignore invalid blocks checking", "Using default setting", kCheckingItem};
    QRadioButton* checking = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(policies[i], SpareAreaSetupRadioGroup);
        item->setGeometry(10, 20 + 24 * i, 612, 22);
        SpareAreaSetupItems->addButton(item, i);
        checking = item;
    }
    // The four edits lie over the blanks the third item leaves for them, where its font puts them.
    const QFontMetrics metrics(checking->font());
    // This is where the radio button's caption text starts, in group coordinates: the button's x,
    // plus the style's indicator width, plus the spacing between the indicator and its label.
    const int textLeft = checking->x() + style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                         style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    const QString item = QString::fromLatin1(kCheckingItem);
    auto overBlank = [&](const char* name, const char* after, int width) {
        auto* edit = Named(new QLineEdit(SpareAreaSetupRadioGroup), name);
        // The edit starts one character past the end of the first occurrence of the anchor. For
        // "with value", found at index 24 with length 10, at = 24 + 10 + 1 = 35, and the edit's
        // left edge is textLeft plus the pixel width of the first 35 characters.
        const int at = int(item.indexOf(QString::fromLatin1(after))) + int(std::strlen(after)) + 1;
        // The edit is 20 px high on a 22 px item, so starting 1 px lower centres it on the
        // caption's line.
        edit->setGeometry(textLeft + metrics.horizontalAdvance(item.left(at)), checking->y() + 1, width, 20);
        edit->setAlignment(Qt::AlignCenter);
        InstallHexKeys(edit);
        return edit;
    };
    CheckValueEdit = overBlank("CheckValueEdit", "with value", 28);
    CheckPosEdit = overBlank("CheckPosEdit", "position **", 20);
    ECCPosEdit = overBlank("ECCPosEdit", "ECC Position $$:", 20);
    FillEdit = overBlank("FillEdit", "others fill", 28);
    // These texts are set before the textChanged connections below exist, so none of the edits'
    // change handlers runs for them.
    CheckValueEdit->setText("FF");
    CheckPosEdit->setText("5");
    ECCPosEdit->setText("6");
    FillEdit->setText("FF");

    // The grid has two rows and SpareAreaEditor::kColumns columns. It is display-only: no editing,
    // no selection and no focus. Row 0 takes the button colour so it reads as a header row. The
    // columns are 36 px wide and the rows 25 px high.
    SpareAreaStringGrid = Named(new QTableWidget(2, SpareAreaEditor::kColumns, SpareAreaSetupRadioGroup),
                                "SpareAreaStringGrid");
    SpareAreaStringGrid->setGeometry(10, 100, 578, 54);
    SpareAreaStringGrid->horizontalHeader()->hide();
    SpareAreaStringGrid->verticalHeader()->hide();
    SpareAreaStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SpareAreaStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SpareAreaStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SpareAreaStringGrid->setSelectionMode(QAbstractItemView::NoSelection);
    SpareAreaStringGrid->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < SpareAreaEditor::kColumns; ++c) {
        SpareAreaStringGrid->setColumnWidth(c, 36);
        for (int r = 0; r < 2; ++r) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            if (r == 0) cell->setBackground(palette().button());
            SpareAreaStringGrid->setItem(r, c, cell);
        }
    }
    for (int r = 0; r < 2; ++r) SpareAreaStringGrid->setRowHeight(r, 25);

    Hard_Cancel = Button(page, "Hard_Cancel", "Exit", {550, 396, 84, 26});

    // ---- Self Test ----
    page = TabSheet2;
    Label6 = Label(page, "Label6", QString::fromUtf8("熱   機   狀  態"), {10, 8, 200, 18});
    Start_Time = Label(page, "Start_Time", QString::fromUtf8("開始時間           "), {14, 32, 90, 18});
    S_T = Label(page, "S_T", "0", {104, 32, 120, 18});
    Totial_Time = Label(page, "Totial_Time", QString::fromUtf8("經過時間         "), {14, 54, 90, 18});
    // The elapsed-time values and their units alternate across the row at y = 54. Each value is 20
    // px wide and is followed by a 24 px unit label, so the values start at x = 104, 148, 192 and
    // 236, 44 px apart.
    T_D = Label(page, "T_D", "0", {104, 54, 20, 18});
    Label7 = Label(page, "Label7", QString::fromUtf8("天     "), {124, 54, 24, 18});
    T_H = Label(page, "T_H", "0", {148, 54, 20, 18});
    Label8 = Label(page, "Label8", QString::fromUtf8("時     "), {168, 54, 24, 18});
    T_M = Label(page, "T_M", "0", {192, 54, 20, 18});
    Label9 = Label(page, "Label9", QString::fromUtf8("分     "), {212, 54, 24, 18});
    T_S = Label(page, "T_S", "0", {236, 54, 20, 18});
    Label10 = Label(page, "Label10", QString::fromUtf8("秒     "), {256, 54, 24, 18});
    Burn_Time = Label(page, "Burn_Time", QString::fromUtf8("熱機次數          "), {14, 76, 90, 18});
    B_T = Label(page, "B_T", "0", {104, 76, 120, 18});
    Label13 = Label(page, "Label13", "Test  Status:", {14, 104, 84, 18});
    StaticText19 = Label(page, "StaticText19", "READY!!", {100, 104, 180, 18});
    Self_OK = Button(page, "Self_OK", "Execute", {400, 14, 108, 28});
    Shelf_Cancel = Button(page, "Shelf_Cancel", "Cancel", {520, 14, 108, 28});
    Error_Message = Named(new QListWidget(page), "Error_Message");
    Error_Message->setGeometry(400, 50, 228, 72);

    Panel1 = Named(new QFrame(page), "Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(8, 132, 626, 286);
    QLabel** results[] = {&StaticText1,  &StaticText2,  &StaticText3,  &StaticText4,  &StaticText5,  &StaticText6,
                          &StaticText7,  &StaticText8,  &StaticText9,  &StaticText10, &StaticText11, &StaticText12,
                          &StaticText13, &StaticText14, &StaticText15, &StaticText16, &StaticText17, &StaticText18};
    // The TypeWriter style hint makes Qt fall back to a fixed-pitch font when no family named
    // "Monospace" exists, so the padded captions line up.
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    // Record 0 spans the top. Records 1 and up fill two columns of nine: the column is (k - 1) / 9
    // and the row is (k - 1) % 9. For example, k = 9 lands at (12, 244) and k = 10 at (318, 36).
    for (int k = 0; k < kSelfTestRecords; ++k) {
        const QString name = QString("StaticText%1").arg(k + 1);
        // The header across the top, the seventeen checks in two columns below it.
        const QRect at = k == 0 ? QRect(12, 8, 460, 20)
                                : QRect(12 + 306 * ((k - 1) / 9), 36 + 26 * ((k - 1) % 9), 296, 20);
        *results[k] = Label(Panel1, "", kResultCaptions[k], at);
        (*results[k])->setObjectName(name);
        (*results[k])->setFont(mono);
    }

    // Hidden components no code shows or reads.
    auto* selfMode = Named(new QGroupBox(page), "Self_Mode");
    selfMode->hide();
    auto* shelfStop = Named(new QPushButton("STOP", page), "Shelf_stop");
    shelfStop->setEnabled(false);
    shelfStop->hide();
    auto* radioGroup2 = Named(new QGroupBox(TabSheet1), "RadioGroup2");
    radioGroup2->hide();

    // The timer is only configured here and does not run until something starts it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kSelfTestInterval);

    // Each lambda drops the signal's arguments, so the handlers take none; the ids from idClicked
    // are discarded. Because this dialog is the context object, the connections end when it is
    // destroyed.
    connect(No_sound, &QRadioButton::clicked, this, [this] { No_soundClick(); });
    connect(play_sound, &QRadioButton::clicked, this, [this] { play_soundClick(); });
    connect(pass_test, &QPushButton::clicked, this, [this] { pass_testClick(); });
    connect(fail_test, &QPushButton::clicked, this, [this] { fail_testClick(); });
    connect(sound_effectItems, &QButtonGroup::idClicked, this, [this] { sound_effectClick(); });
    connect(Hard_OK, &QPushButton::clicked, this, [this] { Hard_OKClick(); });
    connect(Hard_Cancel, &QPushButton::clicked, this, [this] { Hard_CancelClick(); });
    connect(SpareAreaSetupItems, &QButtonGroup::idClicked, this, [this] { SpareAreaSetupRadioGroupClick(); });
    // textChanged fires for programmatic setText as well as for typing, so later updates from the
    // model also reach these handlers; showingSpare_ is what tells the handlers to wait during
    // them.
    connect(CheckValueEdit, &QLineEdit::textChanged, this, [this] { CheckValueEditChange(); });
    connect(FillEdit, &QLineEdit::textChanged, this, [this] { FillEditChange(); });
    connect(CheckPosEdit, &QLineEdit::textChanged, this, [this] { CheckPosEditChange(); });
    connect(ECCPosEdit, &QLineEdit::textChanged, this, [this] { ECCPosEditChange(); });
    // Routes the four edits' events through this dialog's eventFilter.
    for (QLineEdit* edit : {CheckValueEdit, CheckPosEdit, ECCPosEdit, FillEdit}) edit->installEventFilter(this);
    connect(Self_OK, &QPushButton::clicked, this, [this] { Self_OKClick(); });
    connect(Shelf_Cancel, &QPushButton::clicked, this, [this] { Shelf_CancelClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}
