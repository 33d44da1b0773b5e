/*
 * Builds a frameless, fixed-size about dialog with its labels and picture places on one panel,
 * then reads the programmer's identity into two of those labels. A hidden reveal works through two
 * shared counters. A click on Image2 arms it, and the fifteenth double click on Image1 while armed
 * grows the box to 275 pixels and shows the maker's labels. A click on the program icon disarms it
 * and shrinks the box to 163. OK, Escape and the close box all accept the dialog and then run the
 * reload callback.
 */
#include "ui/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <tuple>

#include "link/programmer_requests.h"
#include "platform/text_codec.h"
#include "ui/picture_stack.h"
#include "ui/skin_pictures.h"

namespace {

constexpr int kPanelWidth = 356;
// Each panel height is its box height less 2: 275 gives 273, and 163 gives 161.
constexpr int kRevealedPanelHeight = 273;
constexpr int kClosedPanelHeight = 161;

// Selectors find widgets by object name, so each name set in CreateComponents must match this
// sheet, or that widget loses its look.
const char* const kAboutStyle = R"(
QDialog { background: #222830; }
QFrame#Panel1 { background: #222830; border: 1px solid #3D9BFF; }
QFrame#Panel3 { border: none; border-top: 1px solid #10151B; border-bottom: 1px solid #46515E; }
QLabel { color: #C9D3DD; font-size: 12px; }
QLabel#Label3, QLabel#tt { color: #E8EEF4; font-size: 20px; font-weight: bold; }
QLabel#Label4 { color: #9FB0C2; font-size: 11px; }
QLabel#Label9, QLabel#H_sn, QLabel#F_version { color: #E8EEF4; font-weight: bold; }
QPushButton { background: qlineargradient(y1:0, y2:1, stop:0 #3B4450, stop:1 #262C35); color: #E8EEF4;
              border: 1px solid #3D9BFF; border-radius: 5px; font-size: 13px; font-weight: bold; }
QPushButton:hover { border-color: #8CC4FF; }
QPushButton:pressed { background: #1C222A; }
)";

// A fully transparent picture: its place has the given size but draws nothing.
QPixmap Clear(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

TAboutBox::TAboutBox(std::function<void()> reloadDevice, QWidget* parent)
    : QDialog(parent), reloadDevice_(std::move(reloadDevice)) {
    CreateComponents();
    // Centres the box on its parent: a parent centred at (500, 400) puts the box's corner at (500
    // - 178, 400 - 94) = (322, 306).
    if (parent) move(parent->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
    // Must come after CreateComponents, since it writes into H_sn and F_version.
    ReadIdentity();
}

void TAboutBox::CreateComponents() {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(kAboutStyle);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, kPanelWidth, kHeight);
    auto label = [this](const char* name, const char* text, QRect at) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(name);
        l->setGeometry(at);
        return l;
    };
    auto picture = [this](const char* name, QPixmap pixmap, QPoint at) {
        auto* stack = new TPictureStack(Panel1, std::string(name) + "Stack");
        stack->move(at);
        // Returns both the stack and the picture added to it, so callers can std::tie them into
        // their two members.
        return std::pair{stack, stack->Add(name, pixmap)};
    };

    std::tie(ProgramIconStack, ProgramIcon) =
        picture("ProgramIcon", SkinPixmap("ProgramIcon").scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                {10, 10});
    Label3 = label("Label3", "Tolvaren", {59, 16, 200, 28});
    // Label3 and tt share the headline place; ShowMakerInformation shows exactly one of them.
    tt = label("tt", "QX-37", {108, 8, 150, 28});
    Label4 = label("Label4", "USB memory chip programmer", {59, 38, 220, 16});
    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName("Panel3");
    Panel3->setGeometry(10, 60, 336, 4);
    Label1 = label("Label1", "Software Version  :", {20, 74, 140, 18});
    Label9 = label("Label9", "7.20", {165, 74, 95, 18});
    Label8 = label("Label8", "Firmware Version :", {20, 98, 140, 18});
    H_sn = label("H_sn", kNotAvailable, {165, 98, 95, 18});
    Label7 = label("Label7", "Hardware S/N      :", {20, 122, 140, 18});
    F_version = label("F_version", kNotAvailable, {165, 122, 95, 18});
    OKButton = new QPushButton("OK", Panel1);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(265, 74, 81, 66);
    OKButton->setDefault(true);
    // Two small places without a picture: the first arms the reveal, the second counts its double clicks.
    std::tie(Image2Stack, Image2) = picture("Image2", Clear(11, 11), {0, 56});
    std::tie(Image1Stack, Image1) = picture("Image1", Clear(11, 21), {128, 138});
    // The maker's information and the credits, below the box's first 188 pixels until revealed.
    Label6 = label("Label6", "Tolvaren drives the QX-37", {10, 194, 165, 18});
    Label5 = label("Label5", "for NAND flash and more", {10, 214, 165, 18});
    Label2 = label("Label2", "<a href=\"#credits\" style=\"color: #8CC4FF\">Credits</a>", {10, 238, 165, 18});
    leader = label("leader", "Lead: the Tolvaren team", {180, 194, 166, 18});
    enger1 = label("enger1", "Link and engines", {180, 214, 166, 18});
    enger2 = label("enger2", "Windows and tools", {180, 238, 166, 18});
    // Label4, Label6, Label5, Label2 and tt come back with the reveal; leader, enger1 and enger2
    // come back only through the Credits link.
    for (QLabel* hidden : {tt, Label4, Label6, Label5, Label2, leader, enger1, enger2}) hidden->hide();

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    ProgramIcon->OnClick = [this] { ProgramIconClick(); };
    Image2->OnClick = [this] { Image2Click(); };
    Image1->OnDblClick = [this] { Image1DblClick(); };
    connect(Label2, &QLabel::linkActivated, this, [this] { Label2Click(); });
}

void TAboutBox::ReadIdentity() {
    IdentityRecord identity;
    if (ReopenAndReadIdentity(identity) != IdentityRead::Read) return;  // both keep "Not Available"
    // The names do not match their captions: the serial number goes beside "Hardware S/N".
    F_version->setText(QString::fromStdString(identity.SerialNumber()));
    H_sn->setText(QString::fromStdString(DisplayText(identity.FirmwareVersion())));
}

void TAboutBox::OKButtonClick() {
    // Accepting first means the box is closed when the reload runs; because reject comes here too,
    // the dialog's result is always Accepted.
    accept();
    if (reloadDevice_) reloadDevice_();
}

void TAboutBox::reject() { OKButtonClick(); }

void TAboutBox::SetHeight(int boxHeight) {
    // Any height other than kRevealedHeight gets the closed panel height.
    Panel1->resize(kPanelWidth, boxHeight == kRevealedHeight ? kRevealedPanelHeight : kClosedPanelHeight);
    setFixedSize(kWidth, boxHeight);
}

void TAboutBox::ShowMakerInformation(bool shown) {
    for (QLabel* l : {Label6, Label5, Label2, Label4, tt}) l->setVisible(shown);
    Label3->setVisible(!shown);
}

void TAboutBox::Image2Click() {
    // Arming also clears the count, so all fifteen double clicks must come after the last Image2
    // click.
    RevealArmed = 1;
    RevealClicks = 0;
}

void TAboutBox::Image1DblClick() {
    ++RevealClicks;
    // The count rises even when unarmed, and the reveal needs exactly 15 while armed; once the
    // count passes 15, only Image2Click's reset lets it reach 15 again.
    if (RevealClicks != kRevealClicks || RevealArmed != 1) return;
    SetHeight(kRevealedHeight);
    RevealClicks = 0;
    RevealArmed = 0;
    ShowMakerInformation(true);
}

void TAboutBox::Label2Click() {
    // isVisibleTo(this) reads each label's own state within the box, so the toggle works whether
    // or not the box is on screen; the credits lie below 188 pixels and are seen only in the
    // revealed box.
    for (QLabel* l : {leader, enger1, enger2}) l->setVisible(!l->isVisibleTo(this));
}

void TAboutBox::ProgramIconClick() {
    // Leaves the credit labels as they were; 163 is smaller than the 188 the box opened with.
    RevealClicks = 0;
    RevealArmed = 0;
    SetHeight(kClosedHeight);
    ShowMakerInformation(false);
}
