/*
 * Keeps the current message and sound services behind two pointers that start at a stderr printer
 * and a silent player, and routes every box through whichever is installed. Installing nullptr
 * brings the default back, and installing a sound service rearms the once-per-run failure report.
 * The recording double logs each box and answers from its queue, then with the first button.
 */
#include "message_box.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What a box gets when nobody clicks: Yes for YesNo, Retry for RetryCancel, Ok for Ok and
// OkCancel.
MsgAnswer FirstButton(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNo: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: break;
    }
    return MsgAnswer::Ok;
}

class StderrMessages : public MessageService {
public:
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon,
                   MsgButtons buttons) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return FirstButton(buttons);
    }
};

class SilentSounds : public SoundService {
public:
    bool Play(Beep) override { return true; }
};

StderrMessages g_defaultMessages;
SilentSounds g_defaultSounds;
MessageService* g_messages = &g_defaultMessages;
SoundService* g_sounds = &g_defaultSounds;
std::atomic<bool> g_soundFailureReported{false};

}  // namespace

MessageService& Messages() { return *g_messages; }
SoundService& Sounds() { return *g_sounds; }
void SetMessageService(MessageService* service) { g_messages = service ? service : &g_defaultMessages; }
void SetDesktopMessageService(MessageService* desktop) {
    const char* choice = std::getenv("TOLVAREN_MESSAGES");
    // Unset, or any value but exactly "stderr", installs the desktop service.
    if (choice == nullptr || std::strcmp(choice, "stderr") != 0) SetMessageService(desktop);
}
void SetSoundService(SoundService* service) {
    g_sounds = service ? service : &g_defaultSounds;
    g_soundFailureReported = false;
}
// exchange sets the flag and returns its old value, so only the first call after SetSoundService
// gets true.
bool TakeSoundFailureReport() { return !g_soundFailureReported.exchange(true); }

MsgAnswer ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon,
                      MsgButtons buttons) {
    return Messages().Show(text, caption, icon, buttons);
}

MsgAnswer RecordingMessages::Show(const std::string& text, const std::string& caption, MsgIcon icon,
                                  MsgButtons buttons) {
    shown.push_back({text, caption, icon, buttons});
    // Runs after recording, so the hook sees this box as shown.back().
    if (whileShown) whileShown(shown.back());
    if (answers.empty()) return FirstButton(buttons);
    MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
}
