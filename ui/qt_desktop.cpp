#include "ui/qt_desktop.h"

#include <QDesktopServices>
#include <QUrl>

bool QtDesktopService::OpenLocalFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}
