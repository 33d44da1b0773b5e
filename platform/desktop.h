#pragma once
// The desktop's own handlers as a service: a document is handed over as a local file to whatever the
// desktop opens that kind of file with; the program itself never starts a process. Tests install a
// recorder, so nothing is ever launched by a test.
#include <filesystem>
#include <vector>

#include "platform/message_box.h"

class DesktopService {
public:
    virtual ~DesktopService() = default;
    // False when the desktop could not open the file.
    virtual bool OpenLocalFile(const std::filesystem::path& file) = 0;
};

// The service in use; the default opens nothing and answers false.
DesktopService& Desktop();
void SetDesktopService(DesktopService* service);  // nullptr restores the default; caller keeps ownership

// Test double: remembers the files and answers `opens`.
class RecordingDesktop : public DesktopService {
public:
    std::vector<std::filesystem::path> opened;
    bool opens = true;
    bool OpenLocalFile(const std::filesystem::path& file) override {
        opened.push_back(file);
        return opens;
    }
};
using ScopedDesktop = ScopedService<DesktopService, RecordingDesktop, SetDesktopService>;
