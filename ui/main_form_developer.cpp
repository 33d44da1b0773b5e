// The developer panel: a hidden row of small buttons below the Copy page that sends single programmer
// requests with typed values, moves a few bytes between the data buffer and the programmer, and starts
// some of the device operations directly.
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "buffer/data_buffer.h"
#include "link/developer_requests.h"
#include "link/usb_transport.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/dump_edit.h"
#include "ui/library_text.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/select_ic_dialog.h"

namespace {

constexpr int kPanelHeight = 64;
constexpr int kButtonWidth = 50, kButtonHeight = 24, kButtonPitch = 52;
constexpr const char* kDataReadFail = "UsbDataRead()...N/A";
constexpr const char* kNoBuffer = "Insufficient memory for GlobalAlloc!";
constexpr const char* kBufferLocked = "Insufficient memory!";

const char* const kPanelStyle = R"(
QWidget#Panel4 { background: #1A2027; border-top: 1px solid #3D9BFF; }
QPushButton { background: qlineargradient(y1:0, y2:1, stop:0 #3B4450, stop:1 #262C35); color: #E8EEF4;
              border: 1px solid #58636F; border-radius: 3px; font-size: 10px; padding: 0; }
QPushButton:hover { border-color: #3D9BFF; }
QPushButton:pressed { background: #1C222A; }
)";

// The window grows by the panel's height while the panel shows, and shrinks again when it hides.
class PanelFit : public QObject {
public:
    explicit PanelFit(TMainForm& form) : QObject(form.Panel4), form_(form) { form.Panel4->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent) Fit(true);
        if (event->type() == QEvent::HideToParent) Fit(false);
        return false;
    }

private:
    void Fit(bool shown) {
        const int height = TMainForm::kClientHeight + (shown ? form_.Panel4->height() : 0);
        form_.Main_Panel->resize(TMainForm::kClientWidth, height);
        form_.setFixedSize(TMainForm::kClientWidth, height);
    }
    TMainForm& form_;
};

// One typed value: an input box captioned "Input" with a one-word prompt and the value's description
// filled in. Nothing when the box is cancelled or its text holds no hexadecimal number.
std::optional<uint16_t> AskValue(QWidget* parent, const char* prompt, const char* description) {
    QInputDialog box(parent);
    box.setWindowTitle("Input");
    box.setLabelText(prompt);
    box.setTextValue(QString::fromUtf8(description));
    if (ShowModal(box) != QDialog::Accepted) return std::nullopt;
    return ParseTypedValue(box.textValue().toStdString());
}

struct Prompt {
    const char* word;
    const char* description;
};

// Asks for every value in turn; the first one that is not a number stops the button, and nothing is sent.
template <std::size_t N>
std::optional<std::array<uint16_t, N>> AskValues(QWidget* parent, const Prompt (&prompts)[N]) {
    std::array<uint16_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::optional<uint16_t> value = AskValue(parent, prompts[i].word, prompts[i].description);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return values;
}

}  // namespace

void TMainForm::CreateDeveloperPanel() {
    Image6Stack = new TPictureStack(Copy_Panel, "Image6Stack");
    QPixmap clear(9, 9);
    clear.fill(Qt::transparent);
    Image6 = Image6Stack->Add("Image6", clear);
    Image6Stack->move(614, 372);
    Image6->OnClick = [this] { Image6Click(); };
    Image6->OnDblClick = [this] { Image6DblClick(); };

    Panel4->setGeometry(0, kClientHeight, kClientWidth, kPanelHeight);
    Panel4->setAttribute(Qt::WA_StyledBackground);
    Panel4->setStyleSheet(kPanelStyle);
    new PanelFit(*this);
    struct Entry {
        QPushButton** button;
        const char* name;
        const char* caption;
    };
    const Entry rows[2][12] = {
        {{&Button6, "Button6", "Open USB"}, {&Button12, "Button12", "0x41"}, {&Button13, "Button13", "0x42"},
         {&Button15, "Button15", "Page"},   {&Button16, "Button16", "0x44"}, {&Button17, "Button17", "0x45"},
         {&Button18, "Button18", "0x48"},   {&Button19, "Button19", "0x49"}, {&Button20, "Button20", "0x4a"},
         {&Button21, "Button21", "0x4B"},   {&Button10, "Button10", "0x4d"}, {&Button14, "Button14", "Tpye"}},
        {{&check, "check", "Check"},     {&Erase, "Erase", "Erase"},       {&program, "program", "Prog"},
         {&verify, "verify", "Verify"},  {&Prot, "Prot", "Prot"},          {&read, "read", "Read"},
         {&Button3, "Button3", "ReSize"}, {&Button4, "Button4", "Open"},   {&Button5, "Button5", "Save"},
         {&Init, "Init", "Init"},        {&prog, "prog", "Prog"},          {nullptr, nullptr, nullptr}},
    };
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 12; ++column) {
            const Entry& e = rows[row][column];
            if (!e.button) continue;
            *e.button = new QPushButton(e.caption, Panel4);
            (*e.button)->setObjectName(e.name);
            (*e.button)->setGeometry(10 + column * kButtonPitch, 6 + row * (kButtonHeight + 4), kButtonWidth,
                                     kButtonHeight);
            (*e.button)->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Button10 ("0x4d"), Button5 ("Save"), Init and prog have no handler.
    const std::pair<QPushButton*, void (TMainForm::*)()> handlers[] = {
        {Button6, &TMainForm::Button6Click},   {Button12, &TMainForm::Button12Click},
        {Button13, &TMainForm::Button13Click}, {Button15, &TMainForm::Button15Click},
        {Button16, &TMainForm::Button16Click}, {Button17, &TMainForm::Button17Click},
        {Button18, &TMainForm::Button18Click}, {Button19, &TMainForm::Button19Click},
        {Button20, &TMainForm::Button20Click}, {Button21, &TMainForm::Button21Click},
        {Button14, &TMainForm::Button14Click}, {check, &TMainForm::checkClick},
        {Erase, &TMainForm::EraseClick},       {program, &TMainForm::programClick},
        {verify, &TMainForm::verifyClick},     {Prot, &TMainForm::ProtClick},
        {Button3, &TMainForm::Button3Click},   {Button4, &TMainForm::Button4Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
    connect(read, &QPushButton::clicked, this, [this] { readClick(); });
}

void TMainForm::Image6Click() { Panel4->hide(); }
void TMainForm::Image6DblClick() { Panel4->show(); }

// Every panel button is refused while another operation runs: a raw request sent from inside an
// operation's message pumping would land in the middle of its transfers.
// The raw requests need no folder; the panel's steps meet the set-up's own refusal. Check and "Tpye" open
// windows over the folder's files: they are refused at their click, as the Copy page's Check and Type are.
int TMainForm::RunPanelButton(const std::function<int()>& work) { return RunStep(kEveryChip, work, FolderUse::None); }

DataBufferStore* TMainForm::PanelBuffer() {
    DataBufferStore* buffer = copy_->windows.buffer;  // the panel's buttons run only with the Copy page attached
    if (buffer && buffer->GetBufferSize() > 0) return buffer;
    copy_->view.OperationFailed();
    ShowMessage(buffer ? kBufferLocked : kNoBuffer);
    return nullptr;
}

void TMainForm::Button6Click() {
    RunPanelButton([this] {
        bool open = false;
        {
            const LinkTransaction hold;
            UsbCloseDevice();
            open = UsbOpenDevice(ProgrammerProductId) == 1;
        }
        if (open) return 1;
        copy_->view.OperationFailed();
        ShowMessage(State.DemoMessage);
        return 0;
    });
}

void TMainForm::Button12Click() {
    RunPanelButton([this] {
        VersionRecord version;
        if (!UsbVendorRequestIn(ReqVersion, 0, 0, VersionRecord::kSize, version.bytes.data())) return 0;
        RawReadLength = ::PanelReadLength(version);  // shows nothing
        return 1;
    });
}

void TMainForm::Button13Click() {
    RunPanelButton([this] {
        ProgrammerStatus status;
        if (!ReadStatus(status)) return 0;  // shows nothing
        ShowMessage(StatusBytesText(status));
        return 1;
    });
}

void TMainForm::Button15Click() {
    RunPanelButton([this] {
        const Prompt prompts[] = {{"Addr", "程式記憶體選擇"}, {"Index", "資料記憶體選擇"}};
        const auto v = AskValues(this, prompts);
        return v ? int(SendTypedRequest(ReqSelectPage, (*v)[0], (*v)[1], 0)) : 0;
    });
}

void TMainForm::Button18Click() {
    RunPanelButton([this] {
        const Prompt prompts[] = {{"Addr", "Buffer起始位址"}, {"Index", "SRAM起始位址"}, {"Size", "長度"}};
        const auto v = AskValues(this, prompts);
        return v ? int(SendTypedRequest(ReqCopyToSram, (*v)[0], (*v)[1], (*v)[2])) : 0;
    });
}

void TMainForm::Button19Click() {
    RunPanelButton([this] {
        const Prompt prompts[] = {{"Addr", "程式起始位址"}, {"Index", "呼叫功能編號"}, {"Size", "Page"}};
        const auto v = AskValues(this, prompts);
        return v ? int(SendTypedRequest(ReqRunRoutine, (*v)[0], (*v)[1], (*v)[2])) : 0;
    });
}

void TMainForm::Button20Click() {
    RunPanelButton([this] {
        const Prompt prompts[] = {{"Addr", "FPGA起始位址"}, {"Size", "Page"}};
        const auto v = AskValues(this, prompts);
        return v ? int(SendTypedRequest(ReqStartFpga, (*v)[0], 0, (*v)[1])) : 0;
    });
}

void TMainForm::Button16Click() {
    RunPanelButton([this] {
        DataBufferStore* buffer = PanelBuffer();
        if (!buffer || !SettleDumpEdits()) return 0;  // the editor's typed values are asked about first
        std::array<uint8_t, kControlAreaBytes> control{};
        const bool answered =
            UsbVendorRequestIn(ReqReadControl, ControlAddress, 0, kControlAreaBytes, control.data()) == 1;
        if (answered) {
            const std::size_t fits = std::min<std::size_t>(control.size(), buffer->GetBufferSize());
            std::copy_n(control.begin(), fits, buffer->Bytes().begin());
        } else {
            copy_->view.OperationFailed();
            ShowMessage(kDataReadFail);
        }
        if (MainEdit) MainEdit->RefreshDumpView();
        return answered ? 1 : 0;
    });
}

void TMainForm::Button17Click() {
    RunPanelButton([this] {
        DataBufferStore* buffer = PanelBuffer();
        if (!buffer) return 0;
        const std::span<const uint8_t> bytes = buffer->Bytes();
        auto byteAt = [&](std::size_t at) { return at < bytes.size() ? bytes[at] : uint8_t{0xFF}; };
        int failures = 0;
        for (uint16_t i = 0; i < kControlWrites; ++i) {
            const uint16_t word = static_cast<uint16_t>(byteAt(2u * i) | byteAt(2u * i + 1) << 8);
            if (UsbVendorRequestOut(ReqWriteWord, static_cast<uint16_t>(ControlAddress + 2 * i), word, 0, nullptr))
                continue;
            ++failures;
            copy_->view.OperationFailed();
            ShowMessage(kDataReadFail);
        }
        return failures == 0 ? 1 : 0;
    });
}

void TMainForm::Button21Click() {
    RunPanelButton([this] {
        if (!PanelBuffer()) return 0;
        std::array<uint8_t, kPanelReceiveBytes> receive{};
        const uint16_t length = std::min(RawReadLength, kPanelReceiveBytes);
        const uint32_t answered = UsbVendorRequestIn(ReqReadWindow, 0, 0, length, receive.data());  // not used further
        if (MainEdit) MainEdit->RefreshDumpView();
        return int(answered);
    });
}

void TMainForm::Button14Click() {
    RunStep(kEveryChip, [this] {
        if (!SelectICDialog) return 0;
        SelectICDialog->move(pos() + Create_Panel->pos());
        SelectICDialog->SelectChip(WrittenText(SelectedType->item(0)),
                                   WrittenText(SelectedType->item(1)));  // opens on the chip in use
        // Only a chip chosen with OK names the project's chip; a cancelled dialog changes nothing.
        if (ShowModal(*SelectICDialog) != QDialog::Accepted || SelectICDialog->Cancelled != 0) return 0;
        const std::string maker = SelectICDialog->ManuEditText(), type = SelectICDialog->IcTypeEditText();
        SetWrittenText(SelectedType->item(0), maker);
        SetWrittenText(SelectedType->item(1), type);
        const std::filesystem::path project = HostPath(State.AppDir + "\\Project.ini");
        if (WriteProfileString(project, "Temp", "Vendor", maker) && WriteProfileString(project, "Temp", "ID", type))
            return 1;
        ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
        return 0;
    }, FolderUse::Tool);
}

void TMainForm::checkClick() {
    RunStep(kEveryChip, [this] { return check_1Click(); });
}
void TMainForm::EraseClick() {
    RunPanelButton([this] { return int(copy_->engines.erase_1Click(0)); });
}
void TMainForm::programClick() {
    RunPanelButton([this] { return int(copy_->engines.program_1Click(0)); });
}
void TMainForm::verifyClick() {
    RunPanelButton([this] { return int(copy_->engines.verify_1Click(0)); });
}
void TMainForm::ProtClick() {
    RunPanelButton([this] { return int(copy_->engines.ProtectDevice(0)); });
}

void TMainForm::Button3Click() {
    if (MainEdit) MainEdit->ResizeClick();
}
// The load shows the loaded data's sum itself; a second sum over an end address nothing sets would
// only count blocks beyond the chip.
void TMainForm::Button4Click() {
    // Not even the editor's store question while an operation runs; the load itself takes its turn as
    // the Load step does.
    if (MainEdit && !operationRunning_) MainEdit->LoadFileClick();
}
