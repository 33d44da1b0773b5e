// The desktop service over Qt: what the desktop's handler for local files receives.
#include "ui/qt_desktop.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the desktop's own handler of local files, so a test opens nothing.
class FileHandler : public QObject {
    Q_OBJECT
public:
    FileHandler() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~FileHandler() override { QDesktopServices::unsetUrlHandler("file"); }
    Q_INVOKABLE void Open(const QUrl& url) { urls.push_back(url); }
    std::vector<QUrl> urls;
};

// The handler reads the URL as a file name the way a desktop does: each percent-encoded byte is that byte.
TEST(QtDesktop, TheDesktopReceivesTheDocumentsNameByteForByte) {
    const struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"named in Big5", "/tmp/url/\xB0O \xB4\xFA\xB8\xD5.htm"},  // 記 測試: no UTF-8
        {"named in UTF-8", "/tmp/url/測試.pdf"},
        {"characters a URL gives meaning to", "/tmp/url/a #1%41?;=&+.htm"},
    };
    FileHandler handler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler.urls.clear();
        EXPECT_TRUE(QtDesktopService().OpenLocalFile(c.path));
        ASSERT_EQ(handler.urls.size(), 1u);
        const QUrl& url = handler.urls[0];
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.host().isEmpty());
        const QByteArray encoded = url.toEncoded();
        ASSERT_TRUE(encoded.startsWith("file:///")) << encoded.toStdString();
        EXPECT_EQ(QByteArray::fromPercentEncoding(encoded.mid(7)).toStdString(), c.path) << encoded.toStdString();
    }
    // A name that is text reads as that text too.
    handler.urls.clear();
    QtDesktopService().OpenLocalFile("/tmp/url/測試.pdf");
    ASSERT_EQ(handler.urls.size(), 1u);
    EXPECT_EQ(handler.urls[0].toLocalFile(), "/tmp/url/測試.pdf");
}

}  // namespace

#include "qt_desktop_test.moc"
