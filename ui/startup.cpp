#include "ui/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <exception>

#include "buffer/chunk_series.h"
#include "buffer/data_buffer.h"
#include "link/operation_feedback.h"
#include "link/programmer_setup.h"
#include "platform/folder_lock.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/sim_environment.h"
#include "ui/about_box.h"
#include "ui/application_look.h"
#include "ui/block_dialog.h"
#include "ui/dump_edit.h"
#include "ui/fill_data_dialog.h"
#include "ui/get_sum_dialog.h"
#include "ui/hardware_option.h"
#include "ui/insert_test.h"
#include "ui/load_dialog.h"
#include "ui/logo_form.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"
#include "ui/modal.h"
#include "ui/qt_desktop.h"
#include "ui/progress_window.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"
#include "ui/select_ic_dialog.h"

namespace {

constexpr const char* kDefaultMaker = "HYNIX";
constexpr const char* kDefaultType = "HY27UA081G1M(FBGA)";
constexpr const char* kDefaultChipFile = "\\INI\\HYNIX\\HY27UA081G1M(FBGA).INI";
// Every scratch series the program leaves under temp.
constexpr const char* kTempSeries[] = {kImagePrefix, kSourceScratchPrefix, kDestScratchPrefix, kStagingPrefix};

void DeleteTempFiles() {
    for (const char* prefix : kTempSeries) {
        if (IoResult result = ChunkSeries(prefix, MakeGeometry(0, 0, 1, false).Layout()).RemoveFiles(); !result)
            ShowMessage(result.message, "ERROR", MsgIcon::Error);
    }
}

// The program's folder is this run's alone, or the program says why not and ends: a second copy would
// delete the first one's image and overwrite its settings. The folder it owns becomes the current one.
bool OwnsProgramFolder(FolderLock& lock) {
    if (lock.state() == FolderLock::State::HeldElsewhere) {
        ShowMessage("Tolvaren is already running from this folder.", "ERROR", MsgIcon::Error);
        return false;
    }
    if (lock.state() == FolderLock::State::Held && lock.MakeCurrent()) {
        HoldAppDir();
        return true;
    }
    ShowMessage("Tolvaren cannot run from this folder.\n\n" + lock.error(), "ERROR", MsgIcon::Error);
    return false;
}

constexpr int kFolderNotOwnedExit = 1;

}  // namespace

bool ReadStartupSettings(const std::filesystem::path& settingsFile, const std::string& currentDir) {
    const ProfileFile settings(settingsFile);
    const bool splash = LenientInt(settings.ReadString("System", "Type", "0"), 0) != 0;
    if (!HostFileExists(settings.ReadString("SelectDlg", "IcFileName", "0"))) {
        const bool written = WriteProfileString(settingsFile, "SelectDlg", "Manufacturer", kDefaultMaker) &&
                             WriteProfileString(settingsFile, "SelectDlg", "TypeNum", kDefaultType) &&
                             WriteProfileString(settingsFile, "SelectDlg", "IcFileName", currentDir + kDefaultChipFile);
        if (!written) ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
    }
    return splash;
}

Application::Application() {
    const std::string appDir = AppDirText();
    const bool splash = ReadStartupSettings(HostPath(appDir + "\\History_1.ini"), appDir);
    if (IoResult made = EnsureTempFolder(); !made) ShowMessage(made.message, "ERROR", MsgIcon::Error);

    mainForm_ = std::make_unique<TMainForm>();
    TMainForm& form = *mainForm_;
    backend_ = InstallBackendFromEnvironment(form.Chip, form.State);
    SetOperationView(&form);
    buffer_ = std::make_unique<DataBufferStore>();
    form.DeleteTempFiles = DeleteTempFiles;
    form.SizeBufferForChip = [this, &form] {
        // Values typed in the editor go to the image they were typed over, in its own layout, first.
        form.SettleDumpEdits();
        const bool spare = form.ReadWithEccCheckBox->isChecked();
        if (!buffer_->SizeBufferForChip(GeometryForChip(form.Chip, form.State, spare)))
            ShowMessage("Not enough memory for the data buffer", "ERROR", MsgIcon::Error);
        if (form.MainEdit) form.MainEdit->BufferReplaced();
    };
    form.ReloadDevice = [&form] { ::ReloadDevice(form.Chip, form.State); };
    form.ShowAboutBox = [&form] {
        // The box reopens the programmer, so the chip is sent again after it; with the program folder gone
        // there is no chip file to send, and the next step that needs one says so.
        TAboutBox box([&form] { if (!OwnFolderGone()) form.ReloadDevice(); }, &form);
        ShowModal(box);
    };
    form.ShowOptionsDialog = [&form] {
        THardWare_Option dialog(form, &form);
        ShowHardwareInfo(dialog);
        ShowModal(dialog);
    };
    form.ReleaseImages = [&form] {
        form.State.FpgaImage.clear();
        form.State.DriverImage.clear();
        form.State.ImagesLoaded = 0;
    };

    if (splash) {
        splash_ = std::make_unique<TLogo>(OwnFolder());
        splash_->show();
        splash_->repaint();
    }
    // The other windows, in the order the program creates them.
    selectDialog_ = std::make_unique<TSelectICDialog>(form, &form);
    SelectICDialog = selectDialog_.get();
    toolHost_ = MakeBufferToolHost(form, [this] { return loadDialog_.get(); });
    fillDialog_ = std::make_unique<TFillDataDialog>(toolHost_, &form);
    FillDataDialog = fillDialog_.get();
    sumDialog_ = std::make_unique<TGetSumDialog>(toolHost_, &form);
    GetSumDialog = sumDialog_.get();
    blockDialog_ = std::make_unique<TBlockDialog>(toolHost_, &form);
    BlockDialog = blockDialog_.get();
    loadDialog_ = std::make_unique<TLoadDlg>(HostPath(appDir + "\\History_1.ini"), &form);
    // The one progress window every long buffer operation shows (through the buffer's progress interface).
    progressWindow_ = std::make_unique<TProgressWindow>(&form);
    ::ProgressWindow = progressWindow_.get();
    insertTest_ = std::make_unique<TPin_Scan_Message>(&form, form.InsertTestHostForMainWindow());
    form.AttachCopyPage({loadDialog_.get(), insertTest_.get(), buffer_.get()});  // engines and Scan Device
    form.AttachDumpEditor(*buffer_);
    // The editor's Save, Sum, Fill and Block commands open the buffer tools' dialogs; the sum shows on the
    // editor's buffer information too.
    if (TMainEdit* editor = form.MainEdit) {
        editor->RunSaveDialog = [this, &form] { TLoadSaveDlg::SaveFileClick(toolHost_, &form); };
        editor->RunGetSumDialog = [this] { sumDialog_->Execute(); };
        editor->RunFillDialog = [this] { fillDialog_->Execute(); };
        editor->RunBlockDialog = [this] { blockDialog_->Execute(); };
        sumDialog_->ShowEditorSum = [editor](const std::string& sum, const std::string& range) {
            editor->ShowCheckSum(sum, range);
        };
    }

    QComboBox* history = loadDialog_->NameEdit;
    form.SetLoadFileHistory = [history](const std::vector<std::string>& files) {
        for (const std::string& file : files) history->addItem(QString::fromStdString(file));
    };
    form.GetLoadFileHistory = [history] {
        std::vector<std::string> files;
        files.reserve(static_cast<std::size_t>(history->count()));
        for (int i = 0; i < history->count(); ++i) files.push_back(history->itemText(i).toStdString());
        return files;
    };
    TPin_Scan_Message* insertTest = insertTest_.get();
    selectDialog_->ShowInsertTestAnswers = [insertTest] {
        insertTest->P_Retry->show();
        insertTest->p_Ignore->show();
    };
}

void Application::Show() {
    mainForm_->show();
    if (splash_) splash_->raise();
}

Application::~Application() {
    SelectICDialog = nullptr;
    FillDataDialog = nullptr;
    GetSumDialog = nullptr;
    BlockDialog = nullptr;
    ::ProgressWindow = nullptr;
    SetOperationView(nullptr);
    SetEventPump({});
}

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tolvaren");
    ApplyApplicationLook();
    QtMessageService messages;
    SetDesktopMessageService(&messages);
    // Held until the program ends; taken before anything reads or writes the folder.
    FolderLock folderLock(GetAppDir());
    if (!OwnsProgramFolder(folderLock)) {
        SetMessageService(nullptr);
        return kFolderNotOwnedExit;
    }
    QtSoundService sounds;
    QtDesktopService desktop;
    SetSoundService(&sounds);
    SetDesktopService(&desktop);
    SetEventPump([] { QCoreApplication::processEvents(); });
    try {
        Application application;
        application.Show();
        app.exec();
    } catch (const std::exception& error) {
        ShowMessage(error.what(), "Tolvaren", MsgIcon::Error);
    }
    SetMessageService(nullptr);
    SetSoundService(nullptr);
    SetDesktopService(nullptr);
    return 0;
}
