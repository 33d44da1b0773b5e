/*
 * Runs the Block Process dialog, which copies, moves or swaps a source range of the chip image to
 * a destination start. The source range panel comes from the shared tool dialog, so its byte and
 * word edits keep each other in step and the range buttons fill them. The destination panel has
 * only start edits; each end is computed into a label whenever a paired edit changes. OK reads and
 * checks every value, turns them into a BlockRequest and hands it to BlockProcess, and the dialog
 * closes only when that succeeds.
 */
#include "ui/block_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "buffer/block_tool.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "ui/load_dialog.h"

TBlockDialog* BlockDialog = nullptr;

namespace {

// Ten digits, the most a paired address edit holds; the destination starts are reset to this on
// every show.
constexpr const char* kZeroAddress = "0000000000";
// The Move fill byte used at first, and put back whenever the fill edit is emptied or refused.
constexpr const char* kMoveFillDefault = "FF";

// A sunken box on the second row of the address grid: y 68 is the row top 40 plus the row step 28,
// and column 0 or 1 gives x 112 or 232, so each label sits under its own destination start edit.
QLabel* EndLabel(QWidget* panel, const char* name, int column) {
    auto* label = new QLabel(panel);
    label->setObjectName(name);
    label->setGeometry(112 + column * 120, 68, 110, 22);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(3);
    return label;
}

}  // namespace

// BuildLayout has to run first because the calls after it use the edits it creates. The closing
// ActionGroupClick sets the Move controls for the Copy choice that is checked at start.
TBlockDialog::TBlockDialog(BufferToolHost host, QWidget* parent) : TBufferToolDialog(std::move(host), "BlockDlg", parent) {
    BuildLayout();
    PairAddressEdits(DistSAdd8, DistSAdd16);
    InstallHexEdit(MoveEdit, kByteDigits);
    connect(MoveEdit, &QLineEdit::textChanged, this, [this] { MoveEditChange(); });
    connect(ActionButtons, &QButtonGroup::idClicked, this, [this] { ActionGroupClick(); });
    connect(GetSumBtn, &QPushButton::clicked, this, [this] { GetSumBtnClick(); });
    ActionGroupClick();
}

void TBlockDialog::BuildLayout() {
    setObjectName("BlockDialog");
    setWindowTitle("Block Process");
    // The size has to be fixed before ToolButtons runs, because that places OK and Cancel from
    // width(): with 540 they land at x 388 and 462.
    setFixedSize(540, 262);
    // RangePanel also registers these four edits as the targets of the range buttons, and pairs
    // each start with its word twin and each end with its twin.
    const RangeEdits range = RangePanel("Source Range :", QRect(8, 8, 364, 100), "8 Bit :", "16 Bit :", "StardAddEdit",
                                        "StartAddEdit16", "EndAddEdit", "EndStartAdd16");
    StardAddEdit = range.byteStart;
    StartAddEdit16 = range.wordStart;
    EndAddEdit = range.byteEnd;
    EndStartAdd16 = range.wordEnd;
    // The destination has editable starts only; its ends are shown in the labels on row 1 and are
    // never typed.
    QGroupBox* dest = AddressPanel(this, "Destination Range:", QRect(8, 114, 364, 100), "8 Bit :", "16 Bit :",
                                   "Start Address :", "End Address :");
    DistSAdd8 = AddressEdit(dest, "DistSAdd8", 0, 0);
    DistSAdd16 = AddressEdit(dest, "DistSAdd16", 0, 1);
    DistSAddLabel = EndLabel(dest, "DistSAddLabel", 0);
    DistSAdd16Label = EndLabel(dest, "DistSAdd16Label", 1);

    ActionGroup = new QGroupBox("Action", this);
    ActionGroup->setObjectName("ActionGroup");
    ActionGroup->setGeometry(380, 8, 152, 100);
    ActionButtons = new QButtonGroup(this);
    const char* items[] = {"Copy", "Move", "Swap"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(items[i], ActionGroup);
        item->setGeometry(12, 22 + i * 24, 120, 22);
        ActionButtons->addButton(item, i);
    }
    // With a button checked from the start, Action() returns an id from 0 to 2 rather than the -1
    // that checkedId gives when nothing is checked.
    ActionButtons->button(0)->setChecked(true);
    MoveLabel = new QLabel("When \"Move\" , fill Source Range by", this);
    MoveLabel->setObjectName("MoveLabel");
    MoveLabel->setGeometry(382, 114, 150, 36);
    MoveLabel->setWordWrap(true);
    MoveEdit = new QLineEdit(kMoveFillDefault, this);
    MoveEdit->setObjectName("MoveEdit");
    MoveEdit->setGeometry(382, 152, 40, 22);

    // The buffer size panel is part of the window but does nothing.
    auto* size = new QGroupBox("Buffer Size :", this);
    size->setGeometry(380, 180, 152, 34);
    size->setFlat(true);
    BufferSizeLabel = new QLabel("00000000", size);
    BufferSizeLabel->setObjectName("BufferSizeLabel");
    BufferSizeLabel->setGeometry(4, 16, 70, 16);
    ResizeBtn = Button(size, "ResizeBtn", "Resize", QRect(84, 10, 64, 22));
    ResizeBtn->setEnabled(false);

    const ButtonRow buttons = ToolButtons(224, "FillICSizeBB", "FillMaxRange", "FillFileRange", "File ", "GetSumBtn", "ExitBtn");
    FillICSizeBB = buttons.ic;
    FillMaxRange = buttons.max;
    FillFileRange = buttons.file;
    GetSumBtn = buttons.ok;
    ExitBtn = buttons.cancel;
}

// Spontaneous shows come from the window system, for example when the window is restored. Only a
// show made by the program resets the edits, so the operator's entries survive a restore.
void TBlockDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// EditSide 2 stops the zeroing below from writing twins. The labels are set last, so they override
// whatever AddressEdited computed from the zeroed starts.
void TBlockDialog::FormShow() {
    FillICSizeBBClick();
    EditSide = 2;
    DistSAdd8->setText(kZeroAddress);
    DistSAdd16->setText(kZeroAddress);
    DistSAddLabel->setText(EndAddEdit->text());
    DistSAdd16Label->setText(EndStartAdd16->text());
}

// This runs for every paired edit, source ones included, and the edit argument is ignored. A
// change on one side recomputes that side's destination end from the current start and source
// texts. When CalcDestEndAddress gives nothing, the label keeps its last text.
void TBlockDialog::AddressEdited(QLineEdit*, bool byteSide) {
    QLabel* label = byteSide ? DistSAddLabel : DistSAdd16Label;
    const auto text = [](const QLineEdit* edit) { return edit->text().toStdString(); };
    const auto end = byteSide ? CalcDestEndAddress(text(DistSAdd8), text(StardAddEdit), text(EndAddEdit))
                              : CalcDestEndAddress(text(DistSAdd16), text(StartAddEdit16), text(EndStartAdd16));
    if (end) label->setText(QString::fromStdString(*end));
}

int TBlockDialog::Action() const { return ActionButtons->checkedId(); }

// An id with no button leaves the check as it was, but the Move controls are still refreshed.
void TBlockDialog::SetAction(int action) {
    if (QAbstractButton* item = ActionButtons->button(action)) item->setChecked(true);
    ActionGroupClick();
}

void TBlockDialog::ActionGroupClick() {
    // Only Move uses the fill value. This comparison relies on the button ids matching
    // BlockAction's values, and so does the cast in GetSumBtnClick.
    const bool move = Action() == int(BlockAction::Move);
    MoveLabel->setEnabled(move);
    MoveEdit->setEnabled(move);
}

void TBlockDialog::MoveEditChange() {
    // Setting the text fires textChanged again, but the text is no longer empty, so this runs only
    // once.
    if (MoveEdit->text().isEmpty()) MoveEdit->setText(kMoveFillDefault);
}

void TBlockDialog::GetSumBtnClick() {
    if (RefusedWithoutOwnFolder()) return;  // the image this works on went with the folder
    const auto start = HexValue(StardAddEdit);
    // The end is read only when the start was readable, so a failed read shows at most one
    // message.
    const auto end = start ? HexValue(EndAddEdit) : std::nullopt;
    if (!end || !RangeAccepted(*start, *end, EndStartAdd16)) return;
    BlockRequest request;
    request.action = BlockAction(Action());
    request.source = {*start, *end};
    if (request.action == BlockAction::Move) {
        const QString fill = MoveEdit->text();
        bool converted = false;
        // The text is converted as hexadecimal: "7" gives 0x07. "1FF" converts, but its three
        // characters are refused below, so the cut to uint8_t never keeps a wider value.
        request.moveFill = uint8_t(fill.toUInt(&converted, 16));
        if (!converted || fill.size() > 2) {
            ShowMessage("Source Fill Value Error !");
            MoveEdit->setText(kMoveFillDefault);
            return;
        }
    }
    // Only the byte start is read; its word twin and the end label play no part in the request.
    const auto dest = HexValue(DistSAdd8);
    if (!dest) return;
    request.dest = *dest;
    request.chipBytes = host_.ChipBytes();
    // A Swap whose destination, as derived by the request, overlaps the source is refused, and the
    // IC range is put back into the edits.
    if (request.action == BlockAction::Swap && RangesOverlap(request.source, request.Destination())) {
        ShowMessage("Range Error!!");
        FillICSizeBBClick();
        return;
    }
    ChunkSeries image = Image();
    // A failure shows its message and leaves the dialog open. accept() follows only on success,
    // which is what makes Execute return 1.
    if (IoResult result = BlockProcess(image, request, ToolProgress()); !result) {
        ShowFailure(result);
        return;
    }
    accept();
}
