/*
 * Builds the tool host from lambdas that capture the main window by reference, so the form must
 * outlive the host. Each call reads the window's state at that moment, but the settings path is
 * taken once.
 */
#include "ui/buffer_tool_host.h"

#include <QCheckBox>
#include <QLineEdit>

#include "buffer/tool_range.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"

BufferToolHost MakeBufferToolHost(TMainForm& form, std::function<TLoadDlg*()> loadDialog) {
    BufferToolHost host;
    // Spare data is in the image when either spare switch says so.
    auto geometry = [&form, loadDialog] {
        // The load dialog getter may be empty or may return null; either way, only the ECC check
        // box counts.
        const TLoadDlg* dialog = loadDialog ? loadDialog() : nullptr;
        const bool spare = form.ReadWithEccCheckBox->isChecked() || (dialog && dialog->IncludeSpare());
        return GeometryForChip(form.Chip, form.State, spare);
    };
    host.Geometry = geometry;
    // Reuses the geometry lambda, so the spare switches count here too; an unknown image size
    // gives 0.
    host.ChipBytes = [geometry] { return geometry().imageBytes.value_or(0); };
    host.ProcessBlocks = [&form] { return form.ProcessBlockEdit->text().toStdString(); };
    host.ValidBlocks = [&form] { return form.ValidBlockEdit->text().toStdString(); };
    host.Policy = [&form] {
        return SparePolicy{form.State.SpareCheckPos, form.State.SpareEccPos, form.State.SpareCheckValue};
    };
    host.ShowSum = [&form](const std::string& text) { form.ShowSumText(text); };
    host.settingsIni = form.SettingsFile();
    return host;
}
