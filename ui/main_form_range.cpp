// The block range edits and the spare-area check boxes: range rules, the byte-range display and the
// boxes kept in one state. Every handler hangs on the control's own change signal, so a value set from
// code runs it as the operator's would.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "buffer/data_buffer.h"
#include "buffer/geometry.h"
#include "operations/engine_inputs.h"
#include "platform/message_box.h"
#include "ui/application_look.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"

namespace {

constexpr const char* kOutOfRange = "Out of Range !";
constexpr const char* kOutOfRangeCaption = "Error !";
const QColor kCorrected(0xFF, 0x00, 0x00);  // red
const QColor kInRange(0x3D, 0x9B, 0xFF);    // blue: the skin's, as pure blue does not read on the dark field
// Minimum hex width of the byte-range fields: shorter values are zero-padded to ten digits, longer
// ones show in full.
constexpr int kAddressDigits = 10;

// Drops every typed character that is not a decimal digit. Editing keys and shortcuts (Backspace,
// Delete, arrows, Ctrl+A/C/V/X) carry no printable character, or a Ctrl modifier, and keep working.
class DigitsOnly : public QObject {
public:
    using QObject::QObject;
    // Returning true drops the key press. A press counts as rejected only if it carries a
    // printable non-digit, so "a" is dropped while Backspace (no printable text) and Ctrl+V
    // (modifier) go through to the edit.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
        const QString text = key->text();
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() && !IsDigit(c); });
    }
    static bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }
};

void Colour(QLineEdit* edit, const QColor& colour) { SetTextColour(edit, colour); }

int64_t Number(const QLineEdit* edit) { return LeadingDecimal(edit->text().toStdString()); }

// For example, 0xA4FFF becomes "00000A4FFF"; callers add "0x" where a field shows it.
QString Hex(uint64_t value) { return QString("%1").arg(value, kAddressDigits, 16, QChar('0')).toUpper(); }

void OutOfRange() { ShowMessage(kOutOfRange, kOutOfRangeCaption); }

}  // namespace

// Any name other than the two matched here gets ValidBlockEdit.
QLineEdit* TMainForm::CountEdit(std::string_view name) const {
    if (name == "TotalBlockEdit") return TotalBlockEdit;
    if (name == "BadBlockEdit") return BadBlockEdit;
    return ValidBlockEdit;
}

void TMainForm::BindRangeControls() {
    for (QLineEdit* edit : {StartBlockEdit, ProcessBlockEdit}) {
        edit->installEventFilter(new DigitsOnly(edit));
        // Pasted or dropped text must be digits too (text set from code is not checked).
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    }
    connect(StartBlockEdit, &QLineEdit::textChanged, this, [this] { StartBlockEditChange(); });
    connect(ProcessBlockEdit, &QLineEdit::textChanged, this, [this] { ProcessBlockEditChange(); });
    connect(SpareAreaCheckBox, &QCheckBox::toggled, this, [this] { SpareAreaCheckBoxClick(); });
    connect(ProgramNoGenEccCheckBox, &QCheckBox::toggled, this, [this] { ProgramNoGenEccCheckBoxClick(); });
    connect(ReadWithEccCheckBox, &QCheckBox::toggled, this, [this] { ReadWithEccCheckBoxClick(); });
}

QCheckBox* TMainForm::IncludeSpareBox() const {
    // Null while there is no copy state or no load dialog; SpareInBuffer then goes by
    // ReadWithEccCheckBox alone.
    return copy_ && copy_->windows.loadDialog ? copy_->windows.loadDialog->IncludeSpareCheckBox : nullptr;
}

bool TMainForm::SpareInBuffer() const {
    const QCheckBox* include = IncludeSpareBox();
    return ReadWithEccCheckBox->isChecked() || (include && include->isChecked());
}

void TMainForm::StartBlockEditChange() {
    const int64_t s = Number(StartBlockEdit), v = Number(ValidBlockEdit), c = Number(ProcessBlockEdit);
    // Writing a corrected value fires that edit's textChanged, so the other handler runs nested
    // and colours both edits. For example, with 100 valid blocks, start 90 and count 20, the count
    // becomes 10; the nested ProcessBlockEditChange finds 90 + 10 within 100 and turns both edits
    // blue.
    if (s >= v) {
        StartBlockEdit->setText("0");
        Colour(StartBlockEdit, kCorrected);
        OutOfRange();
    } else if (s + c > v) {
        ProcessBlockEdit->setText(QString::number(v - s));
        Colour(ProcessBlockEdit, kCorrected);
        OutOfRange();
    } else {
        Colour(StartBlockEdit, kInRange);
        Colour(ProcessBlockEdit, kInRange);
    }
    ShowBlockRange();
}

void TMainForm::ProcessBlockEditChange() {
    const int64_t s = Number(StartBlockEdit), v = Number(ValidBlockEdit), c = Number(ProcessBlockEdit);
    // A count above the valid blocks becomes the room left after the start: with 100 valid blocks,
    // start 30 and count 150, the count becomes 70. A count that fits but overruns from the start
    // moves the start back instead: count 80 and start 40 make the start 20.
    if (c > v) {
        ProcessBlockEdit->setText(QString::number(v - s));
        Colour(ProcessBlockEdit, kCorrected);
        OutOfRange();
    } else if (c + s > v) {
        StartBlockEdit->setText(QString::number(v - c));
        Colour(StartBlockEdit, kCorrected);
        OutOfRange();
    } else {
        Colour(StartBlockEdit, kInRange);
        Colour(ProcessBlockEdit, kInRange);
    }
    ShowBlockRange();
    // A pending fill runs after the range is shown, over the current geometry, and is then cleared
    // so it happens once.
    if (State.FillBlockPending == 1) {
        if (copy_ && copy_->windows.buffer)
            copy_->windows.buffer->FillBlockBuffer(0xFF, GeometryForChip(Chip, State, SpareInBuffer()));
        State.FillBlockPending = 0;
    }
}

void TMainForm::ShowBlockRange() {
    // One block size for every display: bus width and spare bytes included, 64-bit products.
    const uint64_t b = GeometryForChip(Chip, State, SpareInBuffer()).BlockBytes();
    const uint64_t s = Number(StartBlockEdit), c = Number(ProcessBlockEdit);
    // The end address is inclusive. With a block of 0x21000 bytes, start 2 and count 3, start
    // shows 0x0000042000, size 0x0000063000 and end (2 + 3) × 0x21000 − 1 = 0x00000A4FFF. An empty
    // range shows end 0.
    const uint64_t end = (s + c) * b;
    ProcessSizeEdit->setText("0x" + Hex(c * b));
    StartAddressEdit->setText("0x" + Hex(s * b));
    EndAddressEdit->setText("0x" + Hex(end == 0 ? 0 : end - 1));
    // The editor gets the same three values without the "0x" prefix.
    if (OnBlockRangeShown) OnBlockRangeShown(Hex(s * b), Hex(end == 0 ? 0 : end - 1), Hex(c * b));
}

void TMainForm::SpareAreaCheckBoxClick() {
    if (SpareAreaCheckBox->isChecked()) ProgramNoGenEccCheckBox->setChecked(false);
    const bool spare = ProgramNoGenEccCheckBox->isChecked();
    if (QCheckBox* include = IncludeSpareBox()) include->setChecked(spare);
    ReadWithEccCheckBox->setChecked(spare);
}

void TMainForm::ProgramNoGenEccCheckBoxClick() {
    const bool spare = ProgramNoGenEccCheckBox->isChecked();
    if (QCheckBox* include = IncludeSpareBox()) include->setChecked(spare);
    ReadWithEccCheckBox->setChecked(spare);
    if (spare) SpareAreaCheckBox->setChecked(false);
}

void TMainForm::ReadWithEccCheckBoxClick() {
    const bool spare = ReadWithEccCheckBox->isChecked();
    ProgramNoGenEccCheckBox->setChecked(spare);
    if (QCheckBox* include = IncludeSpareBox()) include->setChecked(spare);
    // The spare bytes change the block size, so the buffer is resized before the range is redrawn.
    if (SizeBufferForChip) SizeBufferForChip();
    ShowBlockRange();
}

void TMainForm::IncludeSpareCheckBoxChanged(bool on) {
    // Mirrors the load dialog's include box into both boxes. The ReadWithEccCheckBox handler then
    // also resizes the buffer when that box actually changes.
    ProgramNoGenEccCheckBox->setChecked(on);
    ReadWithEccCheckBox->setChecked(on);
    if (SizeBufferForChip) SizeBufferForChip();
    ShowBlockRange();
}
