// The load dialog's controls, placed as the window's designer placed them.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/history_combo.h"
#include "ui/load_dialog.h"

namespace {

// The format list in index order; the index is what [LoadDlg] Format stores.
constexpr const char* kFormatItems[] = {
    "Auto Detect", "MS-DOS fn.exe", "MS-DOS fn.com", "Binary / Machine Code",
    "Intel  HEX",  "Motorola HEX",  "Tektronix HEX", "POF",
};

// Creates a line edit owned by `parent`, so Qt deletes it with its parent. It is given an object
// name and a fixed rectangle, and is used for the address and fill fields.
QLineEdit* HexEdit(QWidget* parent, const char* name, const char* text, QRect at) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(at);
    return edit;
}

// Only the label's position is set; its size is left to the widget itself.
QLabel* Label(QWidget* parent, const char* text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->move(at);
    return label;
}

}  // namespace

void TLoadDlg::BuildLayout() {
    setObjectName("LoadDlg");
    setWindowTitle("Load File");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The size is fixed because every control below is placed at absolute coordinates that assume
    // this client area.
    setFixedSize(424, 318);

    Label(this, "File :", QPoint(12, 16));
    NameEdit = new THistoryComboBox(this);
    NameEdit->setObjectName("NameEdit");
    NameEdit->setEditable(true);
    NameEdit->setGeometry(52, 12, 280, 24);
    BitBtn1 = new QPushButton("Browse", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(340, 11, 72, 26);

    FormatGroup = new QGroupBox("Format", this);
    FormatGroup->setObjectName("FormatGroup");
    FormatGroup->setGeometry(12, 46, 174, 222);
    FormatButtons = new QButtonGroup(this);
    // Each radio button's id in FormatButtons is its index in kFormatItems, so the checked id is
    // the value stored as Format. For example, "Intel  HEX" gets id 4 and sits at y = 22 + 4 * 24
    // = 118. All eight rows end at 22 + 7 * 24 + 22 = 212, inside the group's 222-pixel height.
    for (int i = 0; i < int(std::size(kFormatItems)); ++i) {
        auto* item = new QRadioButton(kFormatItems[i], FormatGroup);
        item->setGeometry(10, 22 + i * 24, 158, 22);
        FormatButtons->addButton(item, i);
    }
    // Auto Detect starts checked. QButtonGroup is exclusive by default, so from here exactly one
    // format stays checked.
    FormatButtons->button(0)->setChecked(true);

    auto* source = new QGroupBox("Source Select :", this);
    source->setGeometry(196, 46, 216, 82);
    Label(source, "Start Address :", QPoint(10, 26));
    // The source and destination address fields each start at ten zero digits.
    SourceSAdd = HexEdit(source, "SourceSAdd", "0000000000", QRect(104, 22, 100, 22));
    Label(source, "End Address :", QPoint(10, 54));
    SourceEAdd = HexEdit(source, "SourceEAdd", "0000000000", QRect(104, 50, 100, 22));

    auto* destination = new QGroupBox("Destination Select :", this);
    destination->setGeometry(196, 134, 216, 56);
    Label(destination, "Start Address :", QPoint(10, 26));
    DistSAdd = HexEdit(destination, "DistSAdd", "0000000000", QRect(104, 22, 100, 22));

    UnuserFillCheck = new QCheckBox("Fill unused with", this);
    UnuserFillCheck->setObjectName("UnuserFillCheck");
    UnuserFillCheck->setGeometry(200, 200, 130, 22);
    // Filling unused space starts on, with FF as its value.
    UnuserFillCheck->setChecked(true);
    UserFill = HexEdit(this, "UserFill", "FF", QRect(336, 200, 40, 22));

    IncludeSpareCheckBox = new QCheckBox("File Include Spare Area Data", this);
    IncludeSpareCheckBox->setObjectName("IncludeSpareCheckBox");
    IncludeSpareCheckBox->setGeometry(200, 230, 212, 22);

    BitBtn2 = new QPushButton("Load", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(236, 278, 84, 28);
    // Being the default button, Load is pressed when the operator presses Enter.
    BitBtn2->setDefault(true);
    BitBtn3 = new QPushButton("Cancel", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setGeometry(328, 278, 84, 28);
}
