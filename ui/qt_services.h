#pragma once
// The desktop side of the message and sound services: message boxes above every window of the program,
// owned by the topmost modal window (else the active one), and our own samples played through Qt
// Multimedia.
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

#include "platform/message_box.h"

class QMessageBox;
class QSoundEffect;
class QWidget;

class QtMessageService : public MessageService {
public:
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) override;
};

// The box the service shows: its text plain (a name read from a file is never drawn as markup), a "!"
// or "?" never wrapped onto a line of its own, and wide enough that a window manager's title bar holds
// its whole caption (an empty caption is the program's name).
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                            MsgButtons buttons, QWidget* parent);

// One sample per kind of beep, played from the program's resources (nothing is written to disk) and kept
// loaded. A sound fails when the desktop has no sound output or its sample did not load.
class QtSoundService : public SoundService {
public:
    // hasOutput says whether a sound output exists now; by default Qt Multimedia is asked.
    explicit QtSoundService(std::function<bool()> hasOutput = {});
    ~QtSoundService() override;
    QtSoundService(const QtSoundService&) = delete;
    QtSoundService& operator=(const QtSoundService&) = delete;

    bool Play(Beep beep) override;
    QUrl SampleOf(Beep beep) const;

private:
    std::map<Beep, std::unique_ptr<QSoundEffect>> effects_;
    std::function<bool()> hasOutput_;
};
