// The selection dialog's layout: a borderless 536 x 368 window with the designer's component names.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/history_combo.h"
#include "ui/select_ic_dialog.h"

namespace {
// Several rules pick widgets by object name (#Label1, #Label3, #D_CodeLabel, #OKBtn, #InfoPanel),
// so they match only while the setObjectName calls in CreateComponents keep those names; a renamed
// widget falls back to the generic rule for its class.
const char* const kDialogStyle = R"(
QDialog { background: #222830; border: 1px solid #3D9BFF; }
QLabel { color: #C9D3DD; font-size: 11px; }
QLabel#Label1, QLabel#Label3 { color: #E8EEF4; font-size: 12px; font-weight: bold; }
QLabel#D_CodeLabel { background: #181E25; border: 1px solid #46515E; border-radius: 3px; color: #B8C8DA; }
QLineEdit { background: #10151B; color: #E8EEF4; border: 1px solid #46515E; border-radius: 3px; padding: 1px 4px;
            font-size: 12px; selection-background-color: #3D9BFF; }
QLineEdit:focus { border-color: #3D9BFF; }
QListWidget { background: #10151B; color: #E8EEF4; border: 1px solid #46515E; border-radius: 3px; font-size: 12px; }
QListWidget::item:selected { background: #3D9BFF; color: white; }
QPushButton { background: qlineargradient(y1:0, y2:1, stop:0 #3B4450, stop:1 #262C35); color: #E8EEF4;
              border: 1px solid #58636F; border-radius: 5px; font-size: 11px; font-weight: bold; padding: 0; }
QPushButton:hover { border-color: #3D9BFF; }
QPushButton:pressed { background: #1C222A; }
QPushButton:disabled { color: #5B636D; border-color: #38404A; }
QPushButton#OKBtn { border-color: #3D9BFF; }
QComboBox { background: #10151B; color: #E8EEF4; border: 1px solid #46515E; border-radius: 3px; padding: 1px 4px; }
QFrame#InfoPanel { background: #181E25; border: 1px solid #46515E; border-radius: 4px; }
)";
}  // namespace

void TSelectICDialog::CreateComponents() {
    setObjectName("SelectICDialog");
    // Without a frame the window system draws no title bar or close box, so the dialog's own
    // buttons and keys are the only ways to answer it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle("Select Device");
    // The size is fixed to kWidth x kHeight, and every geometry below is an absolute pixel
    // rectangle laid out for exactly that size; nothing reflows if a widget grows.
    setFixedSize(kWidth, kHeight);
    setStyleSheet(kDialogStyle);

    // The rectangle is relative to `parent`, so labels made inside the info frame are offset by
    // its position: PinLabel at {8, 8} lands at 394, 36 in the dialog.
    auto label = [this](QWidget* parent, const char* name, const char* text, QRect at) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(at);
        return l;
    };
    auto list = [this](const char* name, QRect at) {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        l->setGeometry(at);
        return l;
    };
    auto edit = [this](const char* name, QRect at) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(at);
        // The dialog filters both edits' events as well as the history box's, so eventFilter sees
        // their keys before the edits do.
        e->installEventFilter(this);
        return e;
    };
    auto button = [this](const char* name, const char* text, QRect at) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(at);
        return b;
    };

    Label1 = label(this, "Label1", "Manufacturer", {10, 8, 170, 18});
    ManuEdit = edit("ManuEdit", {10, 28, 170, 24});
    // Each list's top edge sits 4 pixels under its edit (28 + 24 = 52, list at 56), and the
    // panel's right column starts 8 pixels past the type list (188 + 190 = 378, panel at 386).
    MaunListBox = list("MaunListBox", {10, 56, 170, 226});
    Label3 = label(this, "Label3", "Type Number", {188, 8, 190, 18});
    IcTypeEdit = edit("IcTypeEdit", {188, 28, 190, 24});
    NumListBox = list("NumListBox", {188, 56, 190, 226});

    auto* info = new QFrame(this);
    info->setObjectName("InfoPanel");
    info->setGeometry(386, 28, 140, 254);
    PinLabel = label(info, "PinLabel", "PIN :", {8, 8, 128, 18});
    SizeLabel = label(info, "SizeLabel", "SIZE :", {8, 30, 128, 18});
    VCCLabel = label(info, "VCCLabel", "VCC =", {8, 58, 128, 18});
    VCPLabel = label(info, "VCPLabel", "VCCP =", {8, 80, 128, 18});
    VPPLabel = label(info, "VPPLabel", "VPP =", {8, 102, 128, 18});
    NoteLabel = label(info, "NoteLabel", "Note :", {8, 130, 128, 116});
    NoteLabel->setWordWrap(true);
    NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The picture shares the Note label's origin and is hidden, so the note text is what the panel
    // shows in that space.
    Image1 = label(info, "Image1", "", {8, 130, 124, 60});
    Image1->hide();  // the maker picture is hidden in the layout
    D_CodeLabel = label(this, "D_CodeLabel", "", {10, 290, 516, 24});

    ConnetWEBBitBtn = button("ConnetWEBBitBtn", "Connect To Web", {10, 326, 118, 32});
    ConnetWEBBitBtn->setToolTip("NONE");
    // The button starts disabled with the tooltip "NONE"; clicked stays silent until something
    // enables it.
    ConnetWEBBitBtn->setEnabled(false);
    Label2 = label(this, "Label2", "History", {136, 334, 44, 18});
    // BindHistoryAndWeb dereferences HistCBox and its line edit, so it needs this function to have
    // run first.
    HistCBox = new THistoryComboBox(this);  // its list kept in SelIcHst.ini by the dialog, not by the box
    HistCBox->setObjectName("HistCBox");
    HistCBox->setGeometry(182, 331, 120, 24);
    OKBtn = button("OKBtn", "           OK         ", {310, 326, 104, 32});
    // As the default button, Enter anywhere in the dialog clicks OK; HistoryKeyFilter lets Enter
    // through except after a typed history text was put back.
    OKBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "             Cancel    ", {422, 326, 104, 32});

    // Category radio groups: hidden and disabled in the layout; the filter comes from the settings.
    auto group = [this](const char* name, std::initializer_list<const char*> items) {
        auto* g = new QGroupBox(this);
        g->setObjectName(name);
        auto* layout = new QVBoxLayout(g);
        for (const char* item : items) layout->addWidget(new QRadioButton(item, g));
        g->hide();
        // Hidden and disabled, the radio buttons never take input; TypeGroupIndex carries the
        // filter instead.
        g->setEnabled(false);
        return g;
    };
    // The first item of each group, ALL, sits at index 0, the index TypePassesFilter lets every
    // type through.
    TypeGroup = group("TypeGroup", {"ALL", "PAL", "MPU", "EEPROM", "EPROM"});
    RadioGroup1 = group("RadioGroup1", {"ALL", "Memory", "MPU ", "PLD", "Other"});

    // textChanged fires for setText as well as typing, but not when the new text equals the old
    // one.
    connect(ManuEdit, &QLineEdit::textChanged, this, [this] { ManuEditChange(); });
    connect(IcTypeEdit, &QLineEdit::textChanged, this, [this] { IcTypeEditChange(); });
    // Selection moves by code (the searches) run no click; the operator's clicks and arrow keys do.
    connect(MaunListBox, &QListWidget::itemClicked, this, [this] { MaunListBoxClick(); });
    // currentRowChanged also fires when the searches move the row by code; the focus test drops
    // those. A mouse click on a new row emits both signals, so one click can run MaunListBoxClick
    // twice.
    connect(MaunListBox, &QListWidget::currentRowChanged, this, [this] {
        if (MaunListBox->hasFocus()) MaunListBoxClick();
    });
    connect(NumListBox, &QListWidget::itemClicked, this, [this] { NumListBoxClick(); });
    connect(NumListBox, &QListWidget::currentRowChanged, this, [this] {
        if (NumListBox->hasFocus()) NumListBoxClick();
    });
    // Only the type list reacts to a double click.
    connect(NumListBox, &QListWidget::itemDoubleClicked, this, [this] { NumListBoxDblClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}
