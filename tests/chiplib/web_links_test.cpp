// The makers' documents: the index lookup and which names may be handed to the desktop.
#include "chiplib/web_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(WebLinks, FindUrlFileLooksTheMakerUpInTheIndex) {
    TempDir dir;
    dir.Write("url/URLList.ini", "[Index]\r\nHYNIX=HYNIX.htm\r\nEMPTY=\r\n");
    struct Case {
        const char* maker;
        uint32_t found;
        const char* file;
    } cases[] = {{"HYNIX", 1, "HYNIX.htm"}, {"hynix", 1, "HYNIX.htm"}, {"SAMSUNG", 0, "None"}, {"EMPTY", 1, ""}};
    for (const Case& c : cases) {
        std::string file = "stale";
        EXPECT_EQ(FindUrlFile(dir.path().string(), c.maker, file), c.found) << c.maker;
        EXPECT_EQ(file, c.file) << c.maker;
    }
    TempDir bare;  // no index at all
    std::string file;
    EXPECT_EQ(FindUrlFile(bare.path().string(), "HYNIX", file), 0u);
    EXPECT_EQ(file, "None");
}

TEST(WebLinks, OnlyPlainDocumentsInsideTheUrlFolderAreOpened) {
    TempDir dir;
    const std::string app = (dir / "app").string();
    dir.Write("app/url/HYNIX.htm", "<html></html>");
    dir.Write("app/url/docs/K9F.pdf", "%PDF");
    dir.Write("app/url/run.sh", "#!/bin/sh\n");
    fs::permissions(dir / "app/url/run.sh", fs::perms::owner_exec, fs::perm_options::add);
    dir.Write("app/url/Tool.desktop", "[Desktop Entry]\nExec=true\n");
    dir.Write("app/url/sneaky.htm", "\xEF\xBB\xBF# made by hand\n\n[Desktop Entry]\nExec=true\n");
    dir.Write("app/url/mailto:someone", "not a document either");
    dir.Write("app/url/Bare.desktop", "Exec=true\n");
    ASSERT_EQ(::mkfifo((dir / "app/url/pipe.htm").c_str(), 0644), 0);  // neither executable nor a file
    dir.Write("app/Select.ini", "[ITEM]\n");
    dir.Write("outside.htm", "<html></html>");
    fs::create_directories(dir / "app/url/folder");
    fs::create_symlink(dir / "outside.htm", dir / "app/url/out.htm");
    fs::create_symlink(dir / "app/url/HYNIX.htm", dir / "app/url/alias.htm");
    const std::string absoluteInside = (dir / "app/url/HYNIX.htm").string();
    struct Case {
        const char* name;
        const char* opens;  // relative to the URL folder; nullptr: refused
    } cases[] = {
        {absoluteInside.c_str(), nullptr},  // even one that names a document inside
        {"HYNIX.htm", "HYNIX.htm"},
        {"hynix.HTM", "HYNIX.htm"},  // the library comes from a file system that ignores case
        {"docs\\K9F.pdf", "docs/K9F.pdf"},
        {"alias.htm", "HYNIX.htm"},  // a link that stays inside opens its target
        {"..\\Select.ini", nullptr},
        {"docs\\..\\HYNIX.htm", nullptr},
        {"../outside.htm", nullptr},
        {"out.htm", nullptr},  // a link leading out of the folder
        {"folder", nullptr},
        {"run.sh", nullptr},
        {"Tool.desktop", nullptr},
        {"Bare.desktop", nullptr},
        {"pipe.htm", nullptr},
        {"sneaky.htm", nullptr},
        {"missing.htm", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"\\etc\\passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"http://example.com/x.htm", nullptr},
        {"file:HYNIX.htm", nullptr},
        {"mailto:someone", nullptr},  // a scheme, even where a file of that name lies
    };
    const fs::path folder = fs::canonical(dir / "app/url");
    for (const Case& c : cases) {
        const auto file = ResolveUrlDocument(app, c.name);
        ASSERT_EQ(file.has_value(), c.opens != nullptr) << "'" << c.name << "'";
        if (file) {
            EXPECT_EQ(*file, folder / c.opens) << c.name;
        }
    }
}

}  // namespace
