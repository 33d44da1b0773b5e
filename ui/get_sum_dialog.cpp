#include "ui/get_sum_dialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "buffer/sum_tool.h"
#include "platform/message_box.h"

TGetSumDialog* GetSumDialog = nullptr;

TGetSumDialog::TGetSumDialog(BufferToolHost host, QWidget* parent)
    : TBufferToolDialog(std::move(host), "GetSumDlg", parent) {
    setObjectName("GetSumDialog");
    setWindowTitle("Get Check Sum");
    setFixedSize(380, 146);
    QGroupBox* range =
        AddressPanel(this, "Range :", QRect(8, 8, 364, 94), "8 Bit :", "16 Bit :", "Start Address :", "End Address :");
    StardAddEdit = AddressEdit(range, "StardAddEdit", 0, 0);
    StartAddEdit16 = AddressEdit(range, "StartAddEdit16", 0, 1);
    EndAddEdit = AddressEdit(range, "EndAddEdit", 1, 0);
    EndStartAdd16 = AddressEdit(range, "EndStartAdd16", 1, 1);
    FillICSizeBB = Button(this, "FillICSizeBB", "IC", QRect(8, 110, 56, 28));
    FillMaxRange = Button(this, "FillMaxRange", "Max", QRect(70, 110, 56, 28));
    FillFileRange = Button(this, "FillFileRange", "File ", QRect(132, 110, 56, 28));
    GetSumBtn = Button(this, "GetSumBtn", "OK", QRect(228, 110, 70, 28));
    GetSumBtn->setDefault(true);
    ExitBtn = Button(this, "ExitBtn", "Cancel", QRect(302, 110, 70, 28));

    SetRangeEdits(StardAddEdit, EndAddEdit, StartAddEdit16, EndStartAdd16);
    PairAddressEdits(StardAddEdit, StartAddEdit16);
    PairAddressEdits(EndAddEdit, EndStartAdd16);
    connect(FillICSizeBB, &QPushButton::clicked, this, [this] { FillICSizeBBClick(); });
    connect(FillMaxRange, &QPushButton::clicked, this, [this] { FillMaxRangeClick(); });
    connect(FillFileRange, &QPushButton::clicked, this, [this] { FillFileRangeClick(); });
    connect(GetSumBtn, &QPushButton::clicked, this, [this] { GetSumBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
}

void TGetSumDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TGetSumDialog::FormShow() { FillICSizeBBClick(); }

void TGetSumDialog::SetByteRange(const QString& start, const QString& end) {
    FillRange({start.toStdString(), end.toStdString(), ByteToWordAddress(start.toStdString()).value_or(""),
               ByteToWordAddress(end.toStdString()).value_or("")});
}

void TGetSumDialog::GetSumBtnClick() {
    const auto start = HexValue(StardAddEdit);
    const auto end = start ? HexValue(EndAddEdit) : std::nullopt;
    if (!end || !RangeAccepted(*start, *end, EndStartAdd16)) return;
    const ChunkSeries image = Image();
    const ToolRange range{*start, *end};
    uint64_t sum = 0;
    IoResult result = CheckToolRange(image, range, host_.ChipBytes());
    if (result) result = GetRangeSum(image, range, sum, ToolProgress());
    if (!result) {
        ShowFailure(result);
        return;
    }
    const std::string text = SumText(sum);
    ShowMessage(text, "CheckSum");
    if (ShowEditorSum)
        ShowEditorSum("Check Sum : " + text + "H",
                      "Range :" + StardAddEdit->text().toStdString() + "~" + EndAddEdit->text().toStdString());
    if (host_.ShowSum) host_.ShowSum(text);
    accept();
}
