#pragma once
// Pictures: the generated skin, looked up by table name, and the picture files beside the program.
#include <QPixmap>
#include <filesystem>
#include <string_view>

#include "platform/regular_file.h"

// The picture, or a null pixmap when the table has no such name.
QPixmap SkinPixmap(std::string_view name);
// A picture file (a restored .cue bitmap, a package picture), read only when it is a regular file: a
// device or FIFO under its name is never opened. A null pixmap when it cannot be read or holds no picture.
QPixmap FilePixmap(const std::filesystem::path& file, FileOpenMode mode);
