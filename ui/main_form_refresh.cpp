// The step buttons by the chip's capabilities, and the operation feedback the engines draw through.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QThread>

#include "link/programmer_setup.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/library_text.h"
#include "ui/main_form.h"
#include "ui/picture_stack.h"

namespace {
// RefreshOperationButtons returns before touching any picture or box when the settings' SelectDlg
// Manufacturer equals this text.
constexpr const char* kNoChipYet = "First Setup";
}

// Mode 0 also sets the AutoRun ticks from the chip's capabilities. Any other mode only enables,
// disables, shows and hides, so every tick stays as the operator set it.
void TMainForm::RefreshOperationButtons(int mode) {
    WaitStep(State);
    for (QProgressBar* bar : {ProgressBar2, ProgressBar21}) bar->setValue(bar->maximum());
    State.SettingsIniPath = State.AppDir + "\\History_1.ini";
    if (ReadProfileString(HostPath(State.SettingsIniPath), "SelectDlg", "Manufacturer", "0") == kNoChipYet) return;

    // There is one row per step. The field indexes DeviceParamBlock, and a nonzero value there
    // means the chip offers the step. The read row also carries the confirm pictures and has no
    // box.
    struct Capability {
        std::size_t field;
        std::vector<TImage*> pictures;  // the five state pictures; the off picture stays
        QCheckBox* box;
        bool tickable;
    } capabilities[] = {
        {param::read_mode,
         {read_n, read_h, read_w, read_p, read_f, confirm_n, confirm_w, confirm_h, confirm_p, confirm_f},
         nullptr, false},
        {param::erase_mode, {erace_n, erace_h, erace_w, erace_p, erace_f}, CheckBox1, true},
        {param::blank_mode, {check_n, check_h, check_w, check_p, check_f}, ScanDeviceCheckBox, true},
        {param::prog_mode, {prog_n, prog_h, prog_w, prog_p, prog_f}, CheckBox3, true},
        {param::verify_mode, {verify_n, verify_h, verify_w, verify_p, verify_f}, CheckBox4, true},
        // Security joins AutoRun only when the operator ticks it.
        {param::prot_mode, {secur_n, secur_h, secur_w, secur_p, secur_f}, CheckBox5, false},
    };
    for (const Capability& c : capabilities) {
        const bool offered = GetParam16(Chip.DeviceParamBlock, c.field) != 0;
        for (TImage* picture : c.pictures) picture->SetShown(offered);
        if (!c.box) continue;
        c.box->setEnabled(offered);
        // With mode 0, an unoffered step is unticked and an offered tickable one is ticked, while
        // an offered Security box keeps its tick. Example: prot_mode 0 disables and unticks
        // CheckBox5.
        if (mode == 0 && (!offered || c.tickable)) c.box->setChecked(offered);
    }

    // These brands hide the multi, parameter, edit, save and load controls and the run panels. The
    // panels are only hidden here; nothing here shows them again for another brand.
    const bool logicChip = Chip.BRAND == "TTL" || Chip.BRAND == "CMOS40" || Chip.BRAND == "CMOS45";
    for (TImage* picture : {Multi, Multi_Down, Multi_Hint}) picture->SetShown(!logicChip);
    parameter->setVisible(!logicChip);
    for (TImage* picture : {edit_n, edit_h, edit_w, save_n, save_h, save_w, load_n, load_h, load_w})
        picture->SetShown(!logicChip);
    if (logicChip) {
        for (QWidget* panel : {AutoRunPanel, StopPanel, RunPanel}) panel->hide();
    }
    Pass->Show();
    Wait->Show();
}

// ---- operation feedback ----

void TMainForm::OnWindowThread(const std::function<void()>& work) const {
    // On the window's own thread the work runs at once. From any other thread it is queued to the
    // window's thread and the caller blocks until it has run, which lets callers capture locals by
    // reference.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(const_cast<TMainForm*>(this), work, Qt::BlockingQueuedConnection);
}

QProgressBar* TMainForm::Bar(ProgressBarId bar) const {
    return bar == ProgressBarId::ProgressBar2 ? ProgressBar2 : ProgressBar21;
}

void TMainForm::SetPictureVisible(StatusPicture picture, bool visible) {
    OnWindowThread([=, this] {
        // Any picture other than Pass or Wait selects Fail, as Bar selects ProgressBar21 for any
        // id but ProgressBar2.
        TImage* p = picture == StatusPicture::Pass ? Pass : picture == StatusPicture::Wait ? Wait : Fail;
        p->SetShown(visible);
    });
}

void TMainForm::SetStepPicture(StepButton step, StepPicture picture) {
    OnWindowThread([=, this] {
        struct Stack {
            TImage *f, *p, *w, *h, *n;
        };
        const Stack stacks[] = {
            {erace_f, erace_p, erace_w, erace_h, erace_n},       {check_f, check_p, check_w, check_h, check_n},
            {prog_f, prog_p, prog_w, prog_h, prog_n},            {verify_f, verify_p, verify_w, verify_h, verify_n},
            {read_f, read_p, read_w, read_h, read_n},            {confirm_f, confirm_p, confirm_w, confirm_h, confirm_n},
            {secur_f, secur_p, secur_w, secur_h, secur_n},       {test_f, test_p, test_w, test_h, test_n},
        };
        // The row is picked by StepButton's numeric value, so the rows follow that enum's order
        // and the value must be below 8.
        const Stack& s = stacks[static_cast<int>(step)];
        // A state shows by hiding every picture above it; the ones beneath are made visible.
        const int level = picture == StepPicture::Fail ? 0 : picture == StepPicture::Pass ? 1
                          : picture == StepPicture::Wait ? 2 : 4;
        TImage* order[] = {s.f, s.p, s.w, s.h, s.n};
        // Example: Wait gives level 2, so f, p and w are shown and h and n are hidden. Level 3 is
        // never chosen, so h shows only under the level-4 default, together with n.
        for (int i = 0; i < 5; ++i) order[i]->SetShown(i <= level);
    });
}

void TMainForm::SetProgressVisible(ProgressBarId bar, bool visible) {
    OnWindowThread([=, this] { Bar(bar)->setVisible(visible); });
}

void TMainForm::SetProgressPosition(ProgressBarId bar, int position) {
    OnWindowThread([=, this] { Bar(bar)->setValue(position); });
}

// Unlike the setters, this reads the maximum on the calling thread without going through
// OnWindowThread.
int TMainForm::ProgressMaximum(ProgressBarId bar) const { return Bar(bar)->maximum(); }

void TMainForm::SetStatusCaption(const std::string& text) {
    OnWindowThread([=, this] { Label25->setText(QString::fromStdString(text)); });
}

std::string TMainForm::SelectedTypeFirstLine() const {
    std::string line;
    // Capturing line by reference works because OnWindowThread returns only after the work has
    // run.
    OnWindowThread([&] { line = WrittenText(SelectedType->item(0)); });
    return line;
}
