#pragma once
// Message boxes and beeps as services, so libraries without widgets can ask the operator something
// and tests can answer and listen instead of blocking in a modal box.
#include <deque>
#include <string>
#include <vector>

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, OkCancel, RetryCancel };
// The button the operator pressed (the Win32 IDOK/IDYES values stay at the boundary).
enum class MsgAnswer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                           MsgButtons buttons) = 0;
};

enum class Beep { Default, Error, Pass, Fail };

class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void Play(Beep beep) = 0;
};

// The services in use; the defaults print to stderr and answer the first button.
MessageService& Messages();
SoundService& Sounds();
// Installs a service (nullptr restores the default); the caller keeps ownership.
void SetMessageService(MessageService* service);
void SetSoundService(SoundService* service);

// Shorthand for the common case of a plain message with OK.
MsgAnswer ShowMessage(const std::string& text, const std::string& caption = "",
                      MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok);

// Test double: records every box and answers from a script (then with the first button).
struct RecordedMessage {
    std::string text;
    std::string caption;
    MsgIcon icon;
    MsgButtons buttons;
};

class RecordingMessages : public MessageService {
public:
    std::vector<RecordedMessage> shown;
    std::deque<MsgAnswer> answers;
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                   MsgButtons buttons) override;
};

class RecordingSounds : public SoundService {
public:
    std::vector<Beep> played;
    void Play(Beep beep) override { played.push_back(beep); }
};

// Installs a recorder for the lifetime of a scope (tests).
template <typename Service, typename Recorder, void (*Set)(Service*)>
class ScopedService : public Recorder {
public:
    ScopedService() { Set(this); }
    ~ScopedService() override { Set(nullptr); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;
};
using ScopedMessages = ScopedService<MessageService, RecordingMessages, SetMessageService>;
using ScopedSounds = ScopedService<SoundService, RecordingSounds, SetSoundService>;
