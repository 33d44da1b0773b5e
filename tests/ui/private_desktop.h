#pragma once
// An X server and an Openbox of a test program's own, for the tests that need a real window manager
// (an offscreen platform stacks nothing and gives no focus), and the operator's mouse and keyboard
// through the X server (xdotool). The window manager gives a new window no focus: a window that must have
// the keyboard asks for it itself, as it must on a desktop set up that way.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "ui/application_look.h"

// Runs the event loop until `done`, for at most `patience` ms (a window manager maps and draws in its own
// time); whether it was done.
inline bool PumpUntil(const std::function<bool()>& done, int patience = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > patience) return false;
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

// Whether the window manager has taken `window` in hand (it set its WM_STATE): from then on a click on
// it gets from the window manager what a click gets, the focus and the raise.
inline bool Managed(const QWidget& window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.window()->winId()), "WM_STATE"});
    xprop.waitForFinished();
    return xprop.readAllStandardOutput().contains("Normal");
}

// Whether the screen shows `window` as it draws itself: where Qt has it, with nothing over it and its last
// change drawn. A picture of the screen taken then shows what the window shows.
inline bool OnScreenAsDrawn(QWidget& window) {
    const QRect at = window.geometry();
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    return screen == window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The operator's hand, through the X server. A point on a widget goes to xdotool relative to the widget's
// window, which the X server holds where the window manager put it: Qt learns where that is in its own
// time, and a point Qt maps to the screen before then may lie beside the window.
inline QStringList PointOn(const QWidget* widget, QPoint at) {
    const QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    return {"mousemove", "--window", QString::number(window->winId()), QString::number(inWindow.x()),
            QString::number(inWindow.y())};
}
inline void PointerOn(const QWidget* widget, QPoint at) { QProcess::execute("xdotool", PointOn(widget, at)); }
inline void PointerOn(const QWidget* widget) { PointerOn(widget, widget->rect().center()); }
inline void ClickOn(const QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QProcess::execute("xdotool", PointOn(widget, at) << "click" << (button == Qt::MiddleButton ? "2" : "1"));
}
inline void ClickOn(const QWidget* widget) { ClickOn(widget, widget->rect().center()); }
// A click where the pointer rests: no move comes before it.
inline void ClickWhereThePointerRests() { QProcess::execute("xdotool", {"click", "1"}); }
// A drag with the left button from `from` to `to`, both on `widget`.
inline void DragOn(const QWidget* widget, QPoint from, QPoint to) {
    QProcess::execute("xdotool", PointOn(widget, from) << "mousedown" << "1" << PointOn(widget, to) << "mouseup" << "1");
}
inline void PressKey(const char* key) { QProcess::execute("xdotool", {"key", key}); }
inline void TypeText(const char* text) { QProcess::execute("xdotool", {"type", text}); }

class PrivateDesktop {
public:
    PrivateDesktop() {
        const std::string config = WriteConfig();
        if (config.empty()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string displayFd = std::to_string(fds[1]);
        server_ = Spawn({"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (server_ <= 0 || number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // Openbox runs its start-up command once it manages the screen.
        const std::filesystem::path ready = folder_ / "ready";
        const std::string startup = "touch " + ready.string();
        manager_ = Spawn({"openbox", "--config-file", config.c_str(), "--startup", startup.c_str()});
        for (int i = 0; i < 2000 && manager_ > 0 && !std::filesystem::exists(ready); ++i) usleep(10000);
        ready_ = std::filesystem::exists(ready);
    }
    ~PrivateDesktop() {
        for (pid_t pid : {manager_, server_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;
    bool Ready() const { return ready_; }

private:
    // Openbox's own configuration (its mouse bindings focus and raise a clicked window) with new windows
    // left without the focus; empty when it cannot be had.
    std::string WriteConfig() {
        std::ifstream in("/etc/xdg/openbox/rc.xml");
        std::string rc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::regex focusNew("<focusNew>\\s*yes\\s*</focusNew>");
        if (!std::regex_search(rc, focusNew)) return {};
        rc = std::regex_replace(rc, focusNew, "<focusNew>no</focusNew>");
        // Not even a window of the program that has the focus (a dialog, a box) is given it on mapping.
        const std::string applications = "<applications>";
        const std::size_t at = rc.find(applications);
        if (at == std::string::npos) return {};
        rc.insert(at + applications.size(), "<application class=\"*\"><focus>no</focus></application>");
        folder_ = std::filesystem::temp_directory_path() / ("tolvaren_desktop_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::filesystem::path file = folder_ / "rc.xml";
        std::ofstream(file) << rc;
        return file.string();
    }

    // Started before any thread of the test; it ends with the test, however the test ends.
    static pid_t Spawn(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }

    std::filesystem::path folder_;
    pid_t server_ = -1, manager_ = -1;
    bool ready_ = false;
};

// The main of a test program that runs on a private desktop (listing the tests needs none).
inline int RunTestsOnPrivateDesktop(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no window system: see ui_test_main.cpp
    PrivateDesktop desktop;
    if (!desktop.Ready()) {
        std::fprintf(stderr, "no X server with a window manager: Xvfb and openbox are needed\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (QProcess::execute("xdotool", {"version"}) != 0) {
        std::fprintf(stderr, "no xdotool: the tests move the mouse and type through it\n");
        return 1;
    }
    QApplication::setApplicationName("Tolvaren");  // the boxes' title, as the program has it
    ApplyApplicationLook();
    return RUN_ALL_TESTS();
}
