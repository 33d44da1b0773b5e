#pragma once
// The whole program in a fresh copy of the shipped program folder on the simulated programmer, worked
// as an operator works it: clicks on skinned buttons, and the answers the windows the steps open get.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/data_buffer.h"
#include "link/device_backend.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/sim_environment.h"
#include "sim/sim_programmer.h"
#include "ui/insert_test.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/scan_device.h"
#include "ui/select_ic_dialog.h"
#include "ui/startup.h"

// The operator moves onto a skinned button and clicks it.
inline void Press(TPictureStack* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    for (auto [type, b, held] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
                                 std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                                 std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, button->mapToGlobal(at), b, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
}

inline std::vector<uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::vector<uint8_t> data(count);
    std::mt19937 random(seed);
    for (uint8_t& b : data) b = uint8_t(random());
    return data;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& data) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Intel HEX with CR LF line ends: data records of `recordBytes`, an extended linear address record at
// every 64 KB, the end record.
inline void WriteIntelHex(const std::filesystem::path& file, const std::vector<uint8_t>& data,
                          std::size_t recordBytes = 16) {
    std::ofstream out(file, std::ios::binary);
    auto record = [&out](unsigned type, unsigned address, const uint8_t* bytes, std::size_t n) {
        char text[16];
        std::snprintf(text, sizeof text, ":%02X%04X%02X", unsigned(n), address, type);
        out << text;
        unsigned sum = unsigned(n) + (address >> 8) + (address & 0xFF) + type;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "%02X", unsigned(bytes[i]));
            out << text;
            sum += bytes[i];
        }
        std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        out << text << "\r\n";
    };
    for (std::size_t at = 0; at < data.size(); at += recordBytes) {
        if (at % 0x10000 == 0) {
            const uint8_t upper[2] = {uint8_t(at >> 24), uint8_t(at >> 16)};
            record(0x04, 0, upper, 2);
        }
        record(0x00, unsigned(at & 0xFFFF), data.data() + at, std::min(recordBytes, data.size() - at));
    }
    record(0x01, 0, nullptr, 0);
}

// What the operator answers: the chip in the selection dialog, the file in the load dialog; a scan
// is run and left; the Insert Test window is closed (and counted).
struct OperatorChoices {
    std::string maker, type;
    std::filesystem::path file;
    FileFormat format = FileFormat::Binary;
    int insertTestShowings = 0;
};

// Answers the selection dialog or the load dialog from `choices`, as the operator would; false for any
// other dialog.
inline bool AnswerChipOrFile(Application& application, const OperatorChoices& choices, QDialog& dialog) {
    if (&dialog == &application.SelectDialog()) {
        application.SelectDialog().ManuEdit->setText(QString::fromStdString(choices.maker));
        application.SelectDialog().IcTypeEdit->setText(QString::fromStdString(choices.type));
        application.SelectDialog().OKBtn->click();
        return true;
    }
    if (&dialog == &application.LoadDialog()) {
        application.LoadDialog().NameEdit->setCurrentText(QString::fromStdString(choices.file.string()));
        application.LoadDialog().SetFormatIndex(int(choices.format));
        application.LoadDialog().BitBtn2->click();
        return true;
    }
    return false;
}

// A maker and a chip type named in Big5, 測試 and 晶片, added to the chip library of the program folder
// `dir`: a copy of a shipped chip whose note and first information line read "測試 晶片" in Big5, in a
// folder named in Big5 too.
inline const std::string kBig5Maker = "\xB4\xFA\xB8\xD5", kBig5Type = "\xB4\xB9\xA4\xF9";
inline void AddBig5Chip(const std::filesystem::path& dir) {
    const std::filesystem::path index = dir / "Select.ini";
    const unsigned makers = ParseIndexCount(ReadProfileString(index, "ITEM", "Value", "0")) + 1;
    char key[16], count[16];
    std::snprintf(key, sizeof key, "%04X", makers);
    std::snprintf(count, sizeof count, "%X", makers);
    const std::filesystem::path chip = dir / "INI" / kBig5Maker / "CHIP.INI";
    std::filesystem::create_directories(chip.parent_path());
    std::filesystem::copy_file(dir / "INI" / "SAMSUNG" / "K9F1G08U0E.INI", chip);
    const std::string note = kBig5Maker + " " + kBig5Type;
    ASSERT_TRUE(WriteProfileString(index, "ITEM", "Value", count) && WriteProfileString(index, "ITEM", key, kBig5Maker) &&
                WriteProfileString(index, kBig5Maker, "Value", "1") &&
                WriteProfileString(index, kBig5Maker, "0001", kBig5Type) &&
                WriteProfileString(index, kBig5Maker, kBig5Type, kBig5Maker + "\\CHIP.INI") &&
                WriteProfileString(chip, "QX_37ExternValue", "Note", note) &&
                WriteProfileString(chip, "QX_37ExternValue", "IC_Information1", note) &&
                WriteProfileString(chip, "QX_37ExternValue", "IC_Information2", "None"));
}

class OperatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tolvaren_operator_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::copy(TOLVAREN_DATA_DIR, dir, std::filesystem::copy_options::recursive);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        SetAppDir(dir);
        ::setenv(kProgrammerVariable, "sim", 1);
    }
    void TearDown() override {
        SetModalRunner({});
        ::unsetenv(kProgrammerVariable);
        std::filesystem::current_path(previous);
        SetAppDir({});
        std::filesystem::remove_all(dir);
    }

    // Lets the windows of `application` answer from `choices`, which the test may change between steps.
    static void AnswerWindows(Application& application, OperatorChoices& choices) {
        SetModalRunner([&application, &choices](QDialog& dialog) {
            dialog.show();
            TMainForm& form = application.MainForm();
            if (AnswerChipOrFile(application, choices, dialog)) {
                // the chip or the file chosen
            } else if (&dialog == form.ScanDeviceForm()) {
                form.ScanDeviceForm()->StartButton->click();
                form.ScanDeviceForm()->ExitButton->click();
            } else if (&dialog == &application.InsertTest()) {
                ++choices.insertTestShowings;
                application.InsertTest().P_Close->click();
            }
            dialog.hide();
            return dialog.result();
        });
    }

    // Writes `data` to the chosen file, then chooses the chip and loads the file from the Copy page.
    SimProgrammer* ChooseAndLoad(Application& application, OperatorChoices& choices,
                                 const std::vector<uint8_t>& data) {
        WriteBytes(choices.file, data);
        AnswerWindows(application, choices);
        Press(application.MainForm().CopyTypeBtn);
        Press(application.MainForm().Panel7);
        messages.shown.clear();  // the chip's note and the file's sum
        return dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    }

    std::filesystem::path dir, previous;
    ScopedMessages messages;
    ScopedSounds sounds;
};
