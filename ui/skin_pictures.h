#pragma once
// The generated skin pictures, looked up by their table name (with suffix, e.g. "erace_p").
#include <QPixmap>
#include <string_view>

// The picture, or a null pixmap when the table has no such name.
QPixmap SkinPixmap(std::string_view name);
