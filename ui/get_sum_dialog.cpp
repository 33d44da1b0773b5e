/*
 * Builds the Get Check Sum dialog on the buffer-tool base: a range panel and the shared button
 * row, with only OK wired here. A program-driven show resets the range to the chip size. OK parses
 * the byte range, checks it against the chip and sums the image over it. The sum goes to a message
 * box and to the optional editor and host callbacks. SetByteRange lets the fill dialog preload its
 * range before calling OK directly.
 */
#include "ui/get_sum_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "buffer/sum_tool.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"

// Global instance, null until set.
TGetSumDialog* GetSumDialog = nullptr;

TGetSumDialog::TGetSumDialog(BufferToolHost host, QWidget* parent)
    : TBufferToolDialog(std::move(host), "GetSumDlg", parent) {
    setObjectName("GetSumDialog");
    setWindowTitle("Get Check Sum");
    setFixedSize(380, 146);
    const RangeEdits range = RangePanel("Range :", QRect(8, 8, 364, 94), "8 Bit :", "16 Bit :", "StardAddEdit",
                                        "StartAddEdit16", "EndAddEdit", "EndStartAdd16");
    StardAddEdit = range.byteStart;
    StartAddEdit16 = range.wordStart;
    EndAddEdit = range.byteEnd;
    EndStartAdd16 = range.wordEnd;
    const ButtonRow buttons = ToolButtons(110, "FillICSizeBB", "FillMaxRange", "FillFileRange", "File ", "GetSumBtn", "ExitBtn");
    FillICSizeBB = buttons.ic;
    FillMaxRange = buttons.max;
    FillFileRange = buttons.file;
    GetSumBtn = buttons.ok;
    ExitBtn = buttons.cancel;
    connect(GetSumBtn, &QPushButton::clicked, this, [this] { GetSumBtnClick(); });
}

void TGetSumDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only program-driven shows reset the range.
    if (!event->spontaneous()) FormShow();
}

void TGetSumDialog::FormShow() { FillICSizeBBClick(); }

void TGetSumDialog::SetByteRange(const QString& start, const QString& end) {
    // The word edits are derived from the byte text; a conversion that fails leaves the word edit
    // empty.
    FillRange({start.toStdString(), end.toStdString(), ByteToWordAddress(start.toStdString()).value_or(""),
               ByteToWordAddress(end.toStdString()).value_or("")});
}

void TGetSumDialog::GetSumBtnClick() {
    if (RefusedWithoutOwnFolder()) return;  // the image this works on went with the folder
    const auto start = HexValue(StardAddEdit);
    const auto end = start ? HexValue(EndAddEdit) : std::nullopt;
    if (!end || !RangeAccepted(*start, *end, EndStartAdd16)) return;
    const ChunkSeries image = Image();
    const ToolRange range{*start, *end};
    uint64_t sum = 0;
    IoResult result = CheckToolRange(image, range, host_.ChipBytes());
    // The sum is taken only once the range fits the chip.
    if (result) result = GetRangeSum(image, range, sum, ToolProgress());
    if (!result) {
        ShowFailure(result);
        return;
    }
    const std::string text = SumText(sum);
    ShowMessage(text, "CheckSum");
    // Both callbacks are optional.
    if (ShowEditorSum)
        ShowEditorSum("Check Sum : " + text + "H",
                      "Range :" + StardAddEdit->text().toStdString() + "~" + EndAddEdit->text().toStdString());
    if (host_.ShowSum) host_.ShowSum(text);
    accept();
}
