#pragma once
// Message boxes and beeps as services, so libraries without widgets can ask the operator something
// and tests can answer and listen instead of blocking in a modal box.
#include <deque>
#include <functional>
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

// The sounds an operator tells apart by ear: the default beep (Easy mode's fail beeps), the error beep
// (Effect mode's fail sound) and the pass sound.
enum class Beep { Default, Error, Pass };

class SoundService {
public:
    virtual ~SoundService() = default;
    // False when the sound could not be played (no sound output, a sample that failed to load).
    virtual bool Play(Beep beep) = 0;
};

// The services in use; the defaults print to stderr and answer the first button.
MessageService& Messages();
SoundService& Sounds();
// Installs a service (nullptr restores the default); the caller keeps ownership.
void SetMessageService(MessageService* service);
void SetSoundService(SoundService* service);
// Installs the desktop's boxes for the program's run, unless the environment has TOLVAREN_MESSAGES=stderr:
// then the default service stays, so a test that starts the whole program in a process of its own reads
// every box on stderr ("[caption] text") and no box waits for a click.
void SetDesktopMessageService(MessageService* desktop);
// True the first time it is asked after a sound service was installed, false after: a failed sound is
// reported once per run, or a machine without sound output would stop the operator at every pass.
bool TakeSoundFailureReport();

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
    // Called as each box comes up, before it is answered: what the operator sees while it is up.
    std::function<void(const RecordedMessage&)> whileShown;
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                   MsgButtons buttons) override;
};

class RecordingSounds : public SoundService {
public:
    std::vector<Beep> played;
    bool playable = true;  // false: every sound fails, as on a machine without sound output
    bool Play(Beep beep) override {
        played.push_back(beep);
        return playable;
    }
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
