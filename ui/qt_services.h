#pragma once
// The desktop side of the message and sound services: message boxes owned by the active window,
// beeps through the desktop.
#include "platform/message_box.h"

class QtMessageService : public MessageService {
public:
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) override;
};

class QtSoundService : public SoundService {
public:
    void Play(Beep beep) override;
};
