#pragma once
// The about box: the software version and the programmer's serial number and firmware version, read
// when the box is made; a hidden sequence reveals the maker's information and the credits.
#include <QDialog>
#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class TImage;
class TPictureStack;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 357;
    static constexpr int kHeight = 188;
    static constexpr int kRevealedHeight = 275;  // the box; its panel is 2 pixels less
    static constexpr int kClosedHeight = 163;
    static constexpr int kRevealClicks = 15;

    // Reopens the programmer and reads its identity. `reloadDevice` runs after the box closes, since the
    // programmer was reopened without its images.
    explicit TAboutBox(std::function<void()> reloadDevice, QWidget* parent = nullptr);

    void OKButtonClick();
    void ProgramIconClick();
    void Image2Click();
    void Image1DblClick();
    void Label2Click();

    uint32_t RevealClicks = 0;  // double clicks counted on Image1
    uint32_t RevealArmed = 0;   // set by Image2

    QFrame *Panel1 = nullptr, *Panel3 = nullptr;
    TPictureStack *ProgramIconStack = nullptr, *Image2Stack = nullptr, *Image1Stack = nullptr;
    TImage *ProgramIcon = nullptr, *Image2 = nullptr, *Image1 = nullptr;
    QLabel *Label3 = nullptr, *Label1 = nullptr, *Label9 = nullptr, *Label8 = nullptr, *H_sn = nullptr,
           *Label7 = nullptr, *F_version = nullptr;
    QLabel *tt = nullptr, *Label4 = nullptr, *Label6 = nullptr, *Label5 = nullptr, *Label2 = nullptr;
    QLabel *leader = nullptr, *enger1 = nullptr, *enger2 = nullptr;
    QPushButton* OKButton = nullptr;

public slots:
    // Escape and the close box end the box as OK does: the programmer gets its images back either way.
    void reject() override;

private:
    void CreateComponents();
    void ReadIdentity();
    void SetHeight(int boxHeight);
    void ShowMakerInformation(bool shown);

    std::function<void()> reloadDevice_;
};
