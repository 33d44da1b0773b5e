#pragma once
// What the save, block, fill and checksum dialogs share: the range buttons ("IC", "Max", "File"), the
// paired byte and word address edits that keep each other in step, the hexadecimal reads with their
// messages, and a Cancel that every other way out (Escape, the close box) takes too.
#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "buffer/chunk_series.h"
#include "buffer/input_filters.h"
#include "ui/buffer_tool_host.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TBufferToolDialog : public QDialog {
    Q_OBJECT
public:
    // `section` is the dialog's own section of the settings file, where Cancel writes OK = 0.
    TBufferToolDialog(BufferToolHost host, const char* section, QWidget* parent);

    // Shows the dialog modally; 1 when its tool ran (the dialog closed by its OK or Save), else 0.
    int Execute();

    // Which of the paired edits the operator types in: 1 a byte edit, 0 a word edit, 2 neither (the
    // dialog fills the edits itself).
    uint32_t EditSide = 0;

    // Fills the range edits, byte and word, as the range buttons do (EditSide 2 first).
    void FillRange(const AddressRangeTexts& range);
    void PutICRange();
    void PutMaxRange();
    void PutFileRange();

    // Cancel: [section] OK = "0", then close.
    void CancelClick();
    void reject() override;

protected:
    // The edits the range buttons fill; the word edits may be absent.
    void SetRangeEdits(QLineEdit* byteStart, QLineEdit* byteEnd, QLineEdit* wordStart, QLineEdit* wordEnd);
    // A byte edit and its word twin: hexadecimal keys only, at most 10 digits, the twin written while the
    // operator types in one of them.
    void PairAddressEdits(QLineEdit* byteEdit, QLineEdit* wordEdit);
    // Run after every text change of a paired edit, the twin's update included.
    virtual void AddressEdited(QLineEdit* /*edit*/, bool /*byteSide*/) {}

    // The edit's hexadecimal value; nothing after the conversion error's message for an empty text.
    static std::optional<uint64_t> HexValue(const QLineEdit* edit);
    // "Range Error!!" unless end > start and the word end (when the dialog has one and it is not empty)
    // is no more than 7FFFFFFFFF; a refused range puts the "IC" range into the edits.
    bool RangeAccepted(uint64_t start, uint64_t end, const QLineEdit* wordEnd);
    // A refusal of the tool or its range, in a box that names the failure.
    static void ShowFailure(const IoResult& result);

    // Layout pieces: a captioned panel with the "8 Bit"/"16 Bit" column heads, an address edit in row
    // 0 or 1 and column 0 (byte) or 1 (word) of such a panel, a label and a button.
    static QGroupBox* AddressPanel(QWidget* parent, const char* title, QRect at, const char* byteHead,
                                   const char* wordHead, const char* startCaption, const char* endCaption);
    static QLineEdit* AddressEdit(QWidget* panel, const char* name, int row, int column);
    // The range panel of the block, fill and checksum tools: its four edits, paired, are the ones the
    // range buttons fill.
    struct RangeEdits {
        QLineEdit *byteStart, *wordStart, *byteEnd, *wordEnd;
    };
    RangeEdits RangePanel(const char* title, QRect at, const char* byteHead, const char* wordHead,
                          const char* byteStart, const char* wordStart, const char* byteEnd, const char* wordEnd);
    // The button row under the panels: "IC", "Max" and "File" on the left, bound to the range fillers;
    // OK (the default button) and Cancel (bound to CancelClick) on the right.
    struct ButtonRow {
        QPushButton *ic, *max, *file, *ok, *cancel;
    };
    ButtonRow ToolButtons(int y, const char* icName, const char* maxName, const char* fileName, const char* fileText,
                          const char* okName, const char* cancelName);
    static QLabel* Caption(QWidget* parent, const char* text, QPoint at);
    static QPushButton* Button(QWidget* parent, const char* name, const char* text, QRect at);

    ChunkSeries Image() const;
    Progress& ToolProgress() const;

    BufferToolHost host_;

private:
    void SetEditSideOnFocus(QLineEdit* edit, uint32_t in, uint32_t out);

    const char* section_;
    QLineEdit *byteStart_ = nullptr, *byteEnd_ = nullptr, *wordStart_ = nullptr, *wordEnd_ = nullptr;
};
