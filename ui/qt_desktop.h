#pragma once
// The desktop service over Qt: a document goes to the desktop's own handler for its kind, as a local
// file; the program itself starts nothing.
#include <QUrl>
#include <filesystem>

#include "platform/desktop.h"

// The file's URL, byte for byte: every byte of its name is kept, percent-encoded where it must be, so a
// name that is not UTF-8 (a document named in Big5) still names that file and no other.
QUrl LocalFileUrl(const std::filesystem::path& file);

class QtDesktopService : public DesktopService {
public:
    bool OpenLocalFile(const std::filesystem::path& file) override;
};
