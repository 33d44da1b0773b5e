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

// Only the kinds a desktop shows, and only when the first bytes agree with the name: a program, an
// archive or a script is refused whatever it is called and whether or not it may be executed.
TEST(WebLinks, OnlyDocumentKindsWhoseContentMatchesTheirNameAreOpened) {
    TempDir dir;
    const std::string app = (dir / "app").string();
    const std::string pe = std::string("MZ\x90\0\x03\0\0\0", 8) + "This program cannot be run in DOS mode.";
    const std::string elf = std::string("\x7F" "ELF\x02\x01\x01\0", 8) + std::string(8, '\0');
    const std::string zip = std::string("PK\x03\x04\x14\0\x08\0", 8) + "META-INF/MANIFEST.MF";
    const struct Case {
        const char* name;
        std::string content;
        bool opens;
    } cases[] = {
        {"page.htm", "<html><body>K9F</body></html>", true},
        {"page.HTML", "\xEF\xBB\xBF<!DOCTYPE html><html></html>", true},
        {"wide.htm", std::string("\xFF\xFE<\0h\0", 6), true},  // UTF-16 text has zero bytes
        {"sheet.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", true},
        {"notes.txt", "Erase before programming.\r\n", true},
        {"empty.txt", "", true},
        {"pinout.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), true},
        {"chip.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), true},
        {"chip.jpeg", std::string("\xFF\xD8\xFF\xE1", 4), true},
        {"chip.gif", "GIF89a", true},
        {"chip.bmp", "BM6\x0C", true},
        {"setup.exe", pe, false},
        {"tool.jar", zip, false},
        {"tool.sh", "#!/bin/sh\nrm -rf ~\n", false},  // not executable: the shell would still run it
        {"tool.py", "print('hello')\n", false},
        {"README", "plain words\n", false},  // no kind by name
        {"Tool.desktop", "[Desktop Entry]\nExec=true\n", false},
        {"setup.htm", pe, false},
        {"setup.pdf", pe, false},
        {"linux.txt", elf, false},
        {"linux.png", elf, false},
        {"script.txt", "#!/usr/bin/python3\nprint(1)\n", false},
        {"script.htm", "\xEF\xBB\xBF#!/bin/sh\n", false},
        {"archive.htm", zip, false},
        {"entry.txt", "[Desktop Entry]\nExec=true\n", false},
        {"fake.pdf", "<html></html>", false},
        {"fake.png", "<html></html>", false},
        {"fake.jpg", "GIF89a", false},
        {"binary.txt", std::string("abc\0def", 7), false},
    };
    for (const Case& c : cases) dir.Write(std::string("app/url/") + c.name, c.content);
    const fs::path folder = fs::canonical(dir / "app/url");
    for (const Case& c : cases) {
        const auto file = ResolveUrlDocument(app, c.name);
        EXPECT_EQ(file.has_value(), c.opens) << c.name;
        if (file) {
            EXPECT_EQ(*file, folder / c.name);
        }
    }
}

}  // namespace
