#pragma once
// AutoRun on the whole program: a small NAND chip (8 blocks) chosen and an image loaded on the simulated
// programmer in strict mode, the socket watcher on a short period, and the event loop run until what the
// test waits for has happened.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/ui/operator_fixture.h"

class AutoRunTest : public OperatorTest {
protected:
    static constexpr uint32_t kBlockBytes = 131072;
    static constexpr auto kShortPeriod = std::chrono::milliseconds(5);

    void SetUp() override {
        OperatorTest::SetUp();
        AddSmallNand();
        app = std::make_unique<Application>();
        app->Show();
        form = &app->MainForm();
        insert = &app->InsertTest();
        insert->WatchPeriod = kShortPeriod;
        choices = {"SAMSUNG", "SMALL8", dir / "image.bin", FileFormat::Binary, 0};
        sim = ChooseAndLoad(*app, choices, RandomBytes(3 * kBlockBytes, 7));
        ASSERT_NE(sim, nullptr);
        sim->SetStrict(true, [](const std::string& v) { ADD_FAILURE() << "programmer refused: " << v; });
        Tick(true, false, true, true, false);
        sim->ClearTranscript();
        sounds.played.clear();
    }
    void TearDown() override {
        if (form) form->DisarmAutoRun();
        app.reset();
        OperatorTest::TearDown();
    }

    // A copy of the shipped K9F1G08U0E with 8 blocks, listed as SAMSUNG SMALL8.
    void AddSmallNand() {
        const std::filesystem::path ini = dir / "INI" / "SAMSUNG";
        std::ifstream in(ini / "K9F1G08U0E.INI", std::ios::binary);
        std::ofstream out(ini / "SMALL8.INI", std::ios::binary);
        for (std::string line; std::getline(in, line);)
            out << (line.rfind("BlockCount=", 0) == 0 ? std::string("BlockCount=8\r") : line) << "\n";
        const std::filesystem::path index = dir / "Select.ini";
        ASSERT_TRUE(WriteProfileString(index, "SAMSUNG", "0004", "SMALL8") &&
                    WriteProfileString(index, "SAMSUNG", "SMALL8", "SAMSUNG\\SMALL8.INI") &&
                    WriteProfileString(index, "SAMSUNG", "Value", "4"));
    }

    void Tick(bool erase, bool check, bool program, bool verify, bool security) {
        form->SetStepBoxStates({erase, check, program, verify, security, false});
    }

    // Runs the event loop until `done` or the time is up; whether it was done.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents();  // one round: a pass started in it is seen before the next
            QThread::usleep(200);
        }
        return true;
    }
    static void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    int Passes() const { return form->CountLabel->text().toInt(); }

    // The routines the programmer ran (request 49 at the driver), each once, in the order first run.
    std::vector<std::string> Routines() const {
        std::vector<std::string> routines;
        for (const std::string& line : sim->TranscriptText()) {
            if (line.rfind("49 (1000, ", 0) != 0) continue;
            const std::string routine = line.substr(10, 4);
            if (std::find(routines.begin(), routines.end(), routine) == routines.end()) routines.push_back(routine);
        }
        return routines;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages.shown) texts.push_back(m.text);
        return texts;
    }

    std::unique_ptr<Application> app;
    TMainForm* form = nullptr;
    TPin_Scan_Message* insert = nullptr;
    SimProgrammer* sim = nullptr;
    OperatorChoices choices;
};
