#include "ui/qt_desktop.h"

#include <QByteArray>
#include <QDesktopServices>
#include <system_error>

QUrl LocalFileUrl(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    const std::string& bytes = (error ? file : absolute).native();
    // Read as text, a name's bytes that are no UTF-8 would become replacement characters: the name goes
    // into the URL as its bytes instead.
    const QByteArray path = QByteArray(bytes.data(), qsizetype(bytes.size())).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + path, QUrl::StrictMode);
}

bool QtDesktopService::OpenLocalFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(LocalFileUrl(file));
}
