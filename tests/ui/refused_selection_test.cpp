// A chosen chip whose file cannot be loaded leaves the operator on the chip already in use: its name,
// its block counts, the settings the next start restores from, and steps that still work on it.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "link/device_backend.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/sim_environment.h"
#include "ui/insert_test.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/select_ic_dialog.h"
#include "ui/startup.h"

namespace fs = std::filesystem;

namespace {

void Press(TPictureStack* button) {
    for (auto [type, b, held] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
                                 std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                                 std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent event(type, at, button->mapToGlobal(at), b, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
}

// Rewrites one key line of a chip file.
void Break(const fs::path& file, const std::string& pattern, const std::string& replacement) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::string broken = std::regex_replace(text, std::regex(pattern), replacement);
    ASSERT_NE(broken, text);
    std::ofstream(file, std::ios::binary) << broken;
}

class RefusedSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_refused_selection_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(TOLVAREN_DATA_DIR, dir, fs::copy_options::recursive);
        previous = fs::current_path();
        fs::current_path(dir);
        SetAppDir(dir);
        ::setenv(kProgrammerVariable, "sim", 1);
    }
    void TearDown() override {
        SetModalRunner({});
        ::unsetenv(kProgrammerVariable);
        fs::current_path(previous);
        SetAppDir({});
        fs::remove_all(dir);
    }
    fs::path dir, previous;
    ScopedMessages messages;
    ScopedSounds sounds;
};

TEST_F(RefusedSelectionTest, TheChipInUseStaysInUse) {
    struct Case {
        const char* broken;
        const char* pattern;
        const char* replacement;
    } cases[] = {
        {"a number with a letter in it", "page_size=2048", "page_size=2O48"},
        {"a programmer image that is not there", "FPGAFile=[^\\r\\n]*", "FPGAFile=MISSING.FPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        Break(dir / "INI" / "SAMSUNG" / "K9F2G08U0C.INI", c.pattern, c.replacement);
        Application application;
        application.Show();
        TMainForm& form = application.MainForm();
        const char* choice[2] = {"SAMSUNG", "K9F1G08U0E"};
        SetModalRunner([&](QDialog& dialog) {
            dialog.show();
            if (&dialog == &application.SelectDialog()) {
                application.SelectDialog().ManuEdit->setText(choice[0]);
                application.SelectDialog().IcTypeEdit->setText(choice[1]);
                application.SelectDialog().OKBtn->click();
            } else if (&dialog == &application.InsertTest()) {
                application.InsertTest().P_Close->click();
            }
            dialog.hide();
            return dialog.result();
        });
        Press(form.CopyTypeBtn);
        const std::string inUse = form.Chip.IcFileName;
        ASSERT_NE(inUse.find("K9F1G08U0E"), std::string::npos);
        messages.shown.clear();

        choice[1] = "K9F2G08U0C";  // 2048 blocks; the chip in use has 1024
        Press(form.CopyTypeBtn);
        EXPECT_EQ(messages.shown.size(), 1u);  // the chip file's own complaint
        messages.shown.clear();
        EXPECT_EQ(form.Chip.IcFileName, inUse);
        EXPECT_EQ(form.SelectedType->item(1)->text(), "K9F1G08U0E");
        EXPECT_EQ(form.TotalBlockEdit->text(), "1024");
        EXPECT_EQ(form.ValidBlockEdit->text(), "1024");
        const ProfileFile settings(dir / "History_1.ini");
        EXPECT_EQ(settings.ReadString("SelectDlg", "IcFileName", ""), inUse);
        EXPECT_EQ(settings.ReadString("SelectDlg", "TypeNum", ""), "K9F1G08U0E");

        // The steps still work on the chip in use.
        Press(form.CopyEraseBtn);
        EXPECT_EQ(form.CopyEraseBtn->Top()->Name(), "erace_p");
        for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;
        messages.shown.clear();
        fs::copy_file(TOLVAREN_DATA_DIR / fs::path("INI/SAMSUNG/K9F2G08U0C.INI"), dir / "INI/SAMSUNG/K9F2G08U0C.INI",
                      fs::copy_options::overwrite_existing);
    }
}

}  // namespace
