#pragma once
// The desktop service over Qt: a document goes to the desktop's own handler for its kind, as a local
// file; the program itself starts nothing.
#include "platform/desktop.h"

class QtDesktopService : public DesktopService {
public:
    bool OpenLocalFile(const std::filesystem::path& file) override;
};
