// The main window's layout: every component at its place, named as the designer named it.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <vector>

#include "ui/aled.h"
#include "ui/main_form.h"
#include "ui/picture_stack.h"
#include "ui/skin_pictures.h"

namespace {

const QRect kPageArea(8, 52, 626, 386);  // where every page panel lies on Main_Panel
constexpr int kTypePanelFrame = 2;       // the Type panel's frame around its pictures

// Stylesheet of the plain controls, matched to the graphite skin.
const char* const kControlStyle = R"(
QLabel { color: #C9D3DD; font-size: 11px; }
QLabel#Label21, QLabel#parameter, QLabel#Label23, QLabel#Label24 { color: #9FB0C2; font-size: 10px; }
QLineEdit { background: #10151B; color: #E8EEF4; border: 1px solid #46515E; border-radius: 3px;
            padding: 0 3px; font-size: 11px; selection-background-color: #3D9BFF; }
QLineEdit:read-only { background: #181E25; color: #B8C8DA; }
QLineEdit:focus { border-color: #3D9BFF; }
QListWidget { background: #10151B; color: #E8EEF4; border: 1px solid #46515E; border-radius: 3px;
              font-size: 12px; font-weight: bold; }
QCheckBox { color: #C9D3DD; font-size: 11px; spacing: 4px; }
QCheckBox:disabled { color: #5B636D; }
QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #5A6674; border-radius: 2px; background: #10151B; }
QCheckBox::indicator:checked { background: #3D9BFF; border-color: #8CC4FF; }
QCheckBox::indicator:disabled { background: #22282F; border-color: #3A424B; }
/* A ticked box stays ticked when disabled (the AutoRun boxes under the Insert Test window's cover). */
QCheckBox::indicator:checked:disabled { background: #3580CC; border-color: #6FA3D6; }
QProgressBar { background: #10151B; border: 1px solid #46515E; border-radius: 3px; color: #E8EEF4;
               font-size: 9px; text-align: center; }
QProgressBar::chunk { background: #3D9BFF; border-radius: 2px; }
QLabel#Label25 { color: #7CE396; font-weight: bold; }
QFrame#Counter { border: 1px solid #46515E; border-radius: 3px; background: #181E25; }
)";

// The cover laid over the window while the Insert Test window shows: the pages dimmed under it, the
// title bar left clear for Options, About and Exit. The mouse goes through to the (disabled) controls.
class CoverPicture : public QWidget {
public:
    explicit CoverPicture(QWidget* parent) : QWidget(parent) {
        setObjectName("Protect_back");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect pages = kPageArea.translated(-pos());
        painter.fillRect(pages.intersected(rect()), QColor(0x10, 0x14, 0x1A, 0x90));
    }
};

// The most digits the block range fields show: a count or a block size of ten decimal digits (a chip
// file's counts are 32-bit), an address or a size of "0x" and eleven hexadecimal digits (an image of 1 TiB
// with its spare bytes).
constexpr int kCountDigits = 10, kAddressDigits = 11;

// How wide `prefix` and `count` of the widest of `digits` are in `metrics`.
int WidestNumber(const QFontMetrics& metrics, const QString& prefix, const QString& digits, int count) {
    int digit = 0;
    for (QChar c : digits) digit = std::max(digit, metrics.horizontalAdvance(c));
    return metrics.horizontalAdvance(prefix) + count * digit;
}

// The width at which `edit` shows every count and address whole: the widest of them in the edit's font,
// and what the style draws around the text.
int RangeEditWidth(QLineEdit& edit) {
    edit.ensurePolished();
    const QFontMetrics metrics(edit.font());
    const int text = std::max(WidestNumber(metrics, "", "0123456789", kCountDigits),
                              WidestNumber(metrics, "0x", "0123456789ABCDEF", kAddressDigits));
    // What the style takes of a probe's width (frame and padding), then the edit's own margin of 2 pixels
    // on each side and a pixel for the caret.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = QRect(0, 0, 200, 18);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    return text + option.rect.width() - contents.width() + 2 * 2 + 1;
}

}  // namespace

void TMainForm::CreateComponents() {
    setObjectName("MainForm");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, QColor(0x4A, 0x55, 0x62));
    setPalette(frame);

    Main_Panel = new QWidget(this);
    Main_Panel->setObjectName("Main_Panel");
    Main_Panel->setGeometry(0, 0, kClientWidth, kClientHeight);
    // The skin's colours stay on the window's own panel: the windows opened over it (load dialog, Scan
    // Device, Insert Test) are its children too and keep their own legible look.
    Main_Panel->setStyleSheet(kControlStyle);

    auto stack = [](QWidget* parent, const char* name, int x, int y) {
        auto* s = new TPictureStack(parent, name);
        s->move(x, y);
        return s;
    };
    auto picture = [](TPictureStack* s, const std::string& name, const std::string& file) {
        return s->Add(name, SkinPixmap(file));
    };
    // A three-picture button: X_Down, X_Hint, X from the pictures of `file`.
    auto button = [&](QWidget* parent, const char* stackName, const std::string& file, int px, int py, TImage*& down,
                      TImage*& hint, TImage*& top, const std::string& downName = {}) {
        TPictureStack* s = stack(parent, stackName, px, py);
        down = picture(s, downName.empty() ? file + "_Down" : downName, file + "_Down");
        hint = picture(s, file + "_Hint", file + "_Hint");
        top = picture(s, file, file);
        return s;
    };
    auto label = [](QWidget* parent, const char* name, const char* text, QRect at, Qt::Alignment align) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(at);
        l->setAlignment(align);
        return l;
    };

    MainBack = stack(Main_Panel, "MainBack", 1, 1);
    Main = picture(MainBack, "Main", "Main");
    SLogoStack = stack(Main_Panel, "SLogoStack", 14, 9);
    SLogo = picture(SLogoStack, "SLogo", "SLogo");

    // Title-bar buttons with their captions below them.
    const int titleY = 4, captionY = 35;
    struct Title {
        TPictureStack** stack;
        const char* stackName;
        const char* file;
        TImage **down, **hint, **top;
        QLabel** caption;
        const char* captionName;
        const char* text;
    } titles[] = {
        {&SetupBtn, "SetupBtn", "Setup", &Setup_Down, &Setup_Hint, &Setup, &Label21, "Label21", "Options"},
        {&MultiBtn, "MultiBtn", "Multi", &Multi_Down, &Multi_Hint, &Multi, &parameter, "parameter", "Parameters"},
        {&HelpBtn, "HelpBtn", "Help", &Help_Down, &Help_Hint, &Help, &Label23, "Label23", "About"},
        {&ExitBtn, "ExitBtn", "Exit", &Exit_Down, &Exit_Hint, &Exit, &Label24, "Label24", "Exit"},
    };
    int titleX = 400;
    for (const Title& t : titles) {
        *t.stack = button(Main_Panel, t.stackName, t.file, titleX + 7, titleY, *t.down, *t.hint, *t.top);
        *t.caption = label(Main_Panel, t.captionName, t.text, QRect(titleX - 4, captionY, 62, 12), Qt::AlignHCenter | Qt::AlignTop);
        titleX += 58;
    }
    Multi->Hide();  // hidden in the layout; start-up and the step refresh show it
    Multi_Hint->Hide();
    Multi_Down->Hide();

    // ---- page panels ----
    auto page = [&](const char* name) {
        auto* p = new QWidget(Main_Panel);
        p->setObjectName(name);
        p->setGeometry(kPageArea);
        return p;
    };
    Copy_Panel = page("Copy_Panel");
    DumpEdit_Panel = page("DumpEdit_Panel");
    Create_Panel = page("Create_Panel");
    Project_Panel = page("Project_Panel");
    Utility_Panel = page("Utility_Panel");
    Panel4 = new QWidget(Main_Panel);  // developer panel: lies below the window's edge until shown
    Panel4->setObjectName("Panel4");
    Panel4->setGeometry(0, kClientHeight, kClientWidth, 120);
    Panel4->hide();

    // ---- Copy page ----
    CopyPageBack = stack(Copy_Panel, "CopyPageBack", 0, 0);
    Copy_Page = picture(CopyPageBack, "Copy_Page", "Copy_Page");

    auto step4 = [&](const char* stackName, const std::string& file, int px, TImage*& o, TImage*& w, TImage*& h,
                     TImage*& n) {
        TPictureStack* s = stack(Copy_Panel, stackName, px, 9);
        o = picture(s, file + "_o", file + "_o");
        w = picture(s, file + "_w", file + "_w");
        h = picture(s, file + "_h", file + "_h");
        n = picture(s, file + "_n", file + "_n");
        return s;
    };
    CopyTypeBtn = step4("CopyTypeBtn", "type", 10, type_o, type_w, type_h, type_n);
    // The Type panel's thin frame around its pictures carries the panel's own click: the dialog without
    // the chip load.
    CopyTypeBtn->SetFrame(kTypePanelFrame);
    CopyTypeBtn->OnClick = [this] { CopyTypeBtnClick(); };
    Panel7 = step4("Panel7", "load", 90, load_o, load_w, load_h, load_n);
    Panel8 = step4("Panel8", "save", 170, save_o, save_w, save_h, save_n);
    Panel9 = step4("Panel9", "edit", 250, edit_o, edit_w, edit_h, edit_n);

    SelectedType = new QListWidget(Copy_Panel);
    SelectedType->setObjectName("SelectedType");
    SelectedType->setGeometry(332, 9, 284, 36);
    SelectedType->addItems({"", ""});
    SelectedType->setFocusPolicy(Qt::NoFocus);
    SelectedType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SelectedType->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LoadPathEdit = new QLineEdit(Copy_Panel);
    LoadPathEdit->setObjectName("LoadPathEdit");
    LoadPathEdit->setGeometry(332, 47, 190, 18);
    LoadPathEdit->setReadOnly(true);
    LoadPathEdit->setPlaceholderText("No file loaded");
    LoadPathEdit->setFocusPolicy(Qt::NoFocus);
    SumEdit = new QLineEdit("None", Copy_Panel);
    SumEdit->setObjectName("SumEdit");
    SumEdit->setGeometry(528, 47, 88, 18);
    SumEdit->setReadOnly(true);
    SumEdit->setToolTip("Check Sum");
    SumEdit->setFocusPolicy(Qt::NoFocus);

    struct Step6 {
        TPictureStack** stack;
        const char* stackName;
        const char* file;
        TImage **o, **f, **p, **w, **h, **n;
    } steps[] = {
        {&CopyEraseBtn, "CopyEraseBtn", "erace", &erace_o, &erace_f, &erace_p, &erace_w, &erace_h, &erace_n},
        {&CopyCheckBtn, "CopyCheckBtn", "check", &check_o, &check_f, &check_p, &check_w, &check_h, &check_n},
        {&CopyProgramBtn, "CopyProgramBtn", "prog", &prog_o, &prog_f, &prog_p, &prog_w, &prog_h, &prog_n},
        {&CopyVerifyBtn, "CopyVerifyBtn", "verify", &verify_o, &verify_f, &verify_p, &verify_w, &verify_h, &verify_n},
        {&CopyReadBtn, "CopyReadBtn", "read", &read_o, &read_f, &read_p, &read_w, &read_h, &read_n},
        {&CopyConfirmBtn, "CopyConfirmBtn", "confirm", &confirm_o, &confirm_f, &confirm_p, &confirm_w, &confirm_h, &confirm_n},
        {&CopySecurityBtn, "CopySecurityBtn", "secur", &secur_o, &secur_f, &secur_p, &secur_w, &secur_h, &secur_n},
        {&Panel5, "Panel5", "test", &test_o, &test_f, &test_p, &test_w, &test_h, &test_n},
    };
    constexpr int kStepY = 78, kStepPitch = 86;
    int stepX = 10;
    for (const Step6& s : steps) {
        const std::string file = s.file;
        TPictureStack* st = stack(Copy_Panel, s.stackName, stepX, kStepY);
        *s.o = picture(st, file + "_o", file + "_o");
        *s.f = picture(st, file + "_f", file + "_f");
        *s.p = picture(st, file + "_p", file + "_p");
        *s.w = picture(st, file + "_w", file + "_w");
        *s.h = picture(st, file + "_h", file + "_h");
        *s.n = picture(st, file + "_n", file + "_n");
        *s.stack = st;
        stepX += kStepPitch;
    }
    Panel5->hide();  // the test stack has no handlers and no place on the page

    // Lamp panels under the steps, each with its AutoRun box.
    auto lamp = [](QWidget* parent, const char* name, QPoint at, bool on) {
        auto* led = new TALed(parent);
        led->setObjectName(name);
        led->move(at);
        led->SetTrueColor(QColor(0xC0, 0xC0, 0xC0));  // the layout's silver lens, steady
        led->ChangeBlink(false);
        led->ChangeValue(on);
        return led;
    };
    struct LampPanel {
        QWidget** panel;
        const char* panelName;
        TALed** led;
        const char* ledName;
        QCheckBox** box;
        const char* boxName;
        int column;
    } lamps[] = {
        {&ErasePanel, "ErasePanel", &EraseALed, "EraseALed", &CheckBox1, "CheckBox1", 0},
        {&CheckPanel, "CheckPanel", &CheckALed, "CheckALed", &ScanDeviceCheckBox, "ScanDeviceCheckBox", 1},
        {&ProgramPanel, "ProgramPanel", &ProgramALed, "ProgramALed", &CheckBox3, "CheckBox3", 2},
        {&VerifyPanel, "VerifyPanel", &VerifyALed, "VerifyALed", &CheckBox4, "CheckBox4", 3},
        {&SecurityPanel, "SecurityPanel", &SecurityALed, "SecurityALed", &CheckBox5, "CheckBox5", 6},
    };
    constexpr int kLampY = 144;
    for (const LampPanel& l : lamps) {
        auto* p = new QWidget(Copy_Panel);
        p->setObjectName(l.panelName);
        p->setGeometry(10 + l.column * kStepPitch, kLampY, 82, 26);
        *l.led = lamp(p, l.ledName, {4, 5}, true);
        *l.box = new QCheckBox("AutoRun", Copy_Panel);
        (*l.box)->setObjectName(l.boxName);
        (*l.box)->setGeometry(10 + l.column * kStepPitch + 22, kLampY + 4, 62, 18);
        (*l.box)->setStyleSheet("font-size: 10px;");
        p->setEnabled(false);  // the lamp panels take no input
        *l.panel = p;
    }
    CheckBox11 = new QCheckBox(Copy_Panel);  // the "+T" box of the saved step text; never shown
    CheckBox11->setObjectName("CheckBox11");
    CheckBox11->hide();
    ReadALed = lamp(Main_Panel, "ReadALed", kPageArea.topLeft() + QPoint(10 + 4 * kStepPitch + 4, kLampY + 5), true);
    ConfirmALed = lamp(Main_Panel, "ConfirmALed", kPageArea.topLeft() + QPoint(10 + 5 * kStepPitch + 4, kLampY + 5), true);
    auto* utility = Utility_Panel;
    ALed1 = lamp(utility, "ALed1", {10, 10}, true);
    ALed2 = lamp(utility, "ALed2", {30, 10}, true);
    ALed3 = lamp(utility, "ALed3", {50, 10}, true);
    ALed4 = lamp(utility, "ALed4", {70, 10}, false);
    ALed5 = lamp(utility, "ALed5", {90, 10}, false);

    // Block range (left lower area): a column of captions and a column of edits, the block counts first,
    // then the byte range. Every edit is as wide as the widest text the fields show, from the fonts.
    auto edit = [](QWidget* parent, const char* name, const char* text, bool readOnly) {
        auto* e = new QLineEdit(text, parent);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (readOnly) e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    struct Field {
        QLineEdit** edit;
        const char* name;
        const char* caption;
        const char* text;
        bool readOnly;
    } fields[] = {
        {&TotalBlockEdit, "TotalBlockEdit", "Total Blocks", "", true},
        {&ValidBlockEdit, "ValidBlockEdit", "Valid Block", "", true},
        {&BadBlockEdit, "BadBlockEdit", "Invalid Blocks", "", true},
        {&BlockSizeEdit, "BlockSizeEdit", "Block Size", "", true},
        {&StartBlockEdit, "StartBlockEdit", "IC Start Block", "0", false},
        {&ProcessBlockEdit, "ProcessBlockEdit", "Process Blocks", "1", false},
        {&FileBlockEdit, "FileBlockEdit", "File Needed Blocks", "", true},
        {&ProcessSizeEdit, "ProcessSizeEdit", "Process Size", "0x0000000000", true},
        {&StartAddressEdit, "StartAddressEdit", "Start Address", "0x0000000000", true},
        {&EndAddressEdit, "EndAddressEdit", "End Address", "0x0000000000", true},
    };
    std::vector<QLabel*> captions;
    for (const Field& f : fields) {
        captions.push_back(label(Copy_Panel, "", f.caption, {}, Qt::AlignLeft | Qt::AlignVCenter));
        *f.edit = edit(Copy_Panel, f.name, f.text, f.readOnly);
    }
    int captionWidth = 0;
    for (QLabel* caption : captions) {
        caption->ensurePolished();
        captionWidth = std::max(captionWidth, QFontMetrics(caption->font()).horizontalAdvance(caption->text()));
    }
    const int editWidth = RangeEditWidth(*TotalBlockEdit);
    constexpr int kLeft = 12, kTop = 188, kRow = 18, kEditHeight = 17, kGroupGap = 6, kCaptionGap = 6;
    int y = kTop;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (fields[i].edit == &ProcessSizeEdit) y += kGroupGap;  // the byte range apart from the counts
        captions[i]->setGeometry(kLeft, y, captionWidth, kEditHeight);
        (*fields[i].edit)->setGeometry(kLeft + captionWidth + kCaptionGap, y, editWidth, kEditHeight);
        y += kRow;
    }
    auto check = [](QWidget* parent, const char* name, const char* text, QRect at) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(name);
        c->setGeometry(at);
        return c;
    };
    SpareAreaCheckBox = check(Copy_Panel, "SpareAreaCheckBox", "Auto Generate ECC In Spare Area", {318, 326, 296, 17});
    ProgramNoGenEccCheckBox = check(Copy_Panel, "ProgramNoGenEccCheckBox", "Buffer Include Spare Area Data", {318, 344, 296, 17});
    ReadWithEccCheckBox = check(Copy_Panel, "ReadWithEccCheckBox", "With Spare Area Data", {318, 362, 296, 17});

    // Status, counter, progress and the run buttons (right lower area).
    StatusPanel = stack(Copy_Panel, "StatusPanel", 318, 190);
    Fail = picture(StatusPanel, "Fail", "Fail");
    Wait = picture(StatusPanel, "Wait", "Wait");
    Pass = picture(StatusPanel, "Pass", "Pass");
    Counter = new QFrame(Copy_Panel);
    Counter->setObjectName("Counter");
    Counter->setGeometry(456, 190, 58, 74);
    Label25 = label(Counter, "Label25", "   PASS   ", QRect(0, 6, 58, 14), Qt::AlignHCenter);
    CountLabel = label(Counter, "CountLabel", "0", QRect(0, 26, 58, 30), Qt::AlignHCenter);
    CountLabel->hide();  // the pass count is kept but not shown
    ZeroBtn = new QPushButton("0", Counter);
    ZeroBtn->setObjectName("ZeroBtn");
    ZeroBtn->setGeometry(4, 56, 50, 14);
    ZeroBtn->hide();  // hidden with the count it resets
    QObject::connect(ZeroBtn, &QPushButton::clicked, this, [this] { ZeroBtnClick(); });
    ProgressBar2 = new QProgressBar(Copy_Panel);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setGeometry(318, 274, 196, 14);
    ProgressBar21 = new QProgressBar(Copy_Panel);
    ProgressBar21->setObjectName("ProgressBar21");
    ProgressBar21->setGeometry(318, 294, 196, 8);
    ProgressBar21->setTextVisible(false);
    for (QProgressBar* bar : {ProgressBar2, ProgressBar21}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    AutoRunPanel = button(Copy_Panel, "AutoRunPanel", "AutoRun", 522, 190, AutoRun_Down, AutoRun_Hint, AutoRun);
    RunPanel = button(Copy_Panel, "RunPanel", "Run", 522, 236, Run_Down, Run_Hint, Run);
    StopPanel = button(Copy_Panel, "StopPanel", "Stop", 522, 282, Stop_Down, Stop_Hint, Stop);

    // ---- Edit page: the dump editor lies at (2, 5), the tools in the column to its right ----
    EditPageBack = stack(DumpEdit_Panel, "EditPageBack", 0, 0);
    Edit_Page = picture(EditPageBack, "Edit_Page", "Edit_Page");
    struct Tool {
        TPictureStack** stack;
        const char* stackName;
        const char* file;
        TImage **down, **hint, **top;
        int y;
        const char* downName;
    } tools[] = {
        {&CheckSumBtn, "CheckSumBtn", "CheckSum", &CheckSum_Down, &CheckSum_Hint, &CheckSum, 10, nullptr},
        {&BlockBtn, "BlockBtn", "Block", &Block_Down, &Block_Hint, &Block, 46, nullptr},
        {&FillBtn, "FillBtn", "Fill", &Fill_Down, &Fill_Hint, &Fill, 82, nullptr},
        {&FindBtn, "FindBtn", "Find", &Find_Down, &Find_Hint, &Find, 118, nullptr},
        {&FindNextBtn, "FindNextBtn", "FindNext", &FindNext_Down, &FindNext_Hint, &FindNext, 154, nullptr},
        {&vBtn, "vBtn", "v", &v_Down, &v_Hint, &v, 304, nullptr},
        {&xBtn, "xBtn", "x", &x_DOWN, &x_Hint, &x, 340, "x_DOWN"},
    };
    for (const Tool& t : tools) {
        *t.stack = button(DumpEdit_Panel, t.stackName, t.file, 554, t.y, *t.down, *t.hint, *t.top,
                          t.downName ? t.downName : "");
    }
    Find->SetEnabled(false);  // disabled in the layout: the hover picture beneath takes the mouse
    FindNext->SetEnabled(false);
    // The captions are drawn on the pictures; the caption labels stay for their clicks.
    Label20 = label(DumpEdit_Panel, "Label20", "Sum", {}, Qt::AlignCenter);
    Label22 = label(DumpEdit_Panel, "Label22", "Block", {}, Qt::AlignCenter);
    Label26 = label(DumpEdit_Panel, "Label26", "Fill", {}, Qt::AlignCenter);
    Label27 = label(DumpEdit_Panel, "Label27", "Ok", {}, Qt::AlignCenter);
    CancelLabel = label(DumpEdit_Panel, "CancelLabel", "Cancel", {}, Qt::AlignCenter);
    for (QLabel* l : {Label20, Label22, Label26, Label27, CancelLabel}) l->hide();
    EditOkStack = stack(DumpEdit_Panel, "EditOkStack", 556, 220);
    EditOk_Image = picture(EditOkStack, "EditOk_Image", "EditOk_Image");
    EditCancelStack = stack(DumpEdit_Panel, "EditCancelStack", 590, 220);
    EditCancel_Image = picture(EditCancelStack, "EditCancel_Image", "EditCancel_Image");

    Protect_back = new CoverPicture(Main_Panel);
    Protect_back->setGeometry(432, 0, 5, 5);
    Protect_back->hide();

    for (QWidget* hidden : {DumpEdit_Panel, Create_Panel, Project_Panel, Utility_Panel}) hidden->hide();
    ReadALed->raise();
    ConfirmALed->raise();
    CreateDeveloperPanel();
}
