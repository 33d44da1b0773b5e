// The makers' documents: the index lookup and which names may be handed to the desktop.
#include "chiplib/web_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "tests/platform/watched_node.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The boxes the web button shows instead of a document.
struct Box {
    const char* text;
    const char* caption;
};
const Box kNoWebNameBox{"Not found any WEB name in URL Listing File.", "Connect to WEB"};
const Box kCannotOpenBox{"Could not create process", ""};

// An index with one maker per entry (M0, M1, ...; nullptr: that maker has no key), and what the web
// button finds for each maker.
std::vector<MakerDocument> FindEach(const std::string& app, const std::vector<const char*>& entries) {
    std::string index = "[Index]\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]) index += "M" + std::to_string(i) + "=" + entries[i] + "\r\n";
    std::ofstream(fs::path(app) / "url/URLList.ini", std::ios::binary) << index;
    std::vector<MakerDocument> found;
    for (std::size_t i = 0; i < entries.size(); ++i) found.push_back(FindMakerDocument(app, "M" + std::to_string(i)));
    return found;
}

// The document opened, or the box shown and nothing opened.
void ExpectFound(const MakerDocument& found, const fs::path& opens, const Box* says, const std::string& what) {
    if (says) {
        EXPECT_FALSE(found.document.has_value()) << what;
        EXPECT_EQ(found.message, says->text) << what;
        EXPECT_EQ(found.caption, says->caption) << what;
    } else {
        ASSERT_TRUE(found.document.has_value()) << what << ": " << found.message;
        EXPECT_EQ(*found.document, opens) << what;
    }
}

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
    // 功 (A5 5C) and 許 (B3 5C) end in the byte of a backslash; what a split between the two bytes would
    // open instead is there too.
    dir.Write("app/url/\xA5\x5C" "doc.htm", "<html>gong</html>");
    dir.Write("app/url/\xA5/doc.htm", "<html>the byte A5 alone</html>");
    dir.Write("app/url/\xB3\x5C/doc.htm", "<html>xu</html>");
    dir.Write("app/url/\xB3\x5C../doc.htm", "<html>xu..</html>");
    dir.Write("app/url/run.sh", "#!/bin/sh\n");
    fs::permissions(dir / "app/url/run.sh", fs::perms::owner_exec, fs::perm_options::add);
    dir.Write("app/url/Tool.desktop", "[Desktop Entry]\nExec=true\n");
    dir.Write("app/url/sneaky.htm", "\xEF\xBB\xBF# made by hand\n\n[Desktop Entry]\nExec=true\n");
    dir.Write("app/url/mailto:someone", "not a document either");
    dir.Write("app/url/Bare.desktop", "Exec=true\n");
    SpecialFile pipe(SpecialKind::Fifo, dir / "app/url/pipe.htm");  // neither executable nor a file
    SpecialFile device(SpecialKind::Device, dir / "app/url/device.htm");  // made only as root
    dir.Write("app/Select.ini", "[ITEM]\n");
    dir.Write("outside.htm", "<html></html>");
    fs::create_directories(dir / "app/url/folder");
    fs::create_symlink(dir / "outside.htm", dir / "app/url/out.htm");
    fs::create_symlink(dir / "app/url/HYNIX.htm", dir / "app/url/alias.htm");
    const std::string absoluteInside = (dir / "app/url/HYNIX.htm").string();
    // A maker without an entry has no web name; an entry that is no document inside the folder is one
    // that cannot be opened.
    struct Case {
        const char* entry;  // nullptr: the maker has no key
        const char* opens;  // relative to the URL folder
        const Box* says;    // nullptr: the document opens
    } cases[] = {
        {nullptr, nullptr, &kNoWebNameBox},
        {"None", nullptr, &kNoWebNameBox},  // the index's own word for no document
        {absoluteInside.c_str(), nullptr, &kCannotOpenBox},  // even one that names a document inside
        {"HYNIX.htm", "HYNIX.htm", nullptr},
        {"hynix.HTM", "HYNIX.htm", nullptr},  // the library comes from a file system that ignores case
        {"docs\\K9F.pdf", "docs/K9F.pdf", nullptr},
        {"\xA5\x5C" "doc.htm", "\xA5\x5C" "doc.htm", nullptr},
        {"\xA5\x5C" "DOC.HTM", "\xA5\x5C" "doc.htm", nullptr},
        {"\xB3\x5C\\doc.htm", "\xB3\x5C/doc.htm", nullptr},
        {"\xB3\x5C..\\doc.htm", "\xB3\x5C../doc.htm", nullptr},  // 許.. is a name, no step up
        {"alias.htm", "HYNIX.htm", nullptr},  // a link that stays inside opens its target
        {"..\\Select.ini", nullptr, &kCannotOpenBox},
        {"docs\\..\\HYNIX.htm", nullptr, &kCannotOpenBox},
        {"../outside.htm", nullptr, &kCannotOpenBox},
        {"out.htm", nullptr, &kCannotOpenBox},  // a link leading out of the folder
        {"folder", nullptr, &kCannotOpenBox},
        {"run.sh", nullptr, &kCannotOpenBox},
        {"Tool.desktop", nullptr, &kCannotOpenBox},
        {"Bare.desktop", nullptr, &kCannotOpenBox},
        {"pipe.htm", nullptr, &kCannotOpenBox},
        {"device.htm", nullptr, &kCannotOpenBox},
        {"sneaky.htm", nullptr, &kCannotOpenBox},
        {"missing.htm", nullptr, &kCannotOpenBox},
        {"", nullptr, &kCannotOpenBox},  // an empty entry is still an entry
        {".", nullptr, &kCannotOpenBox},
        {"\\etc\\passwd", nullptr, &kCannotOpenBox},
        {"/etc/passwd", nullptr, &kCannotOpenBox},
        {"C:\\Windows\\notepad.exe", nullptr, &kCannotOpenBox},
        {"http://example.com/x.htm", nullptr, &kCannotOpenBox},
        {"file:HYNIX.htm", nullptr, &kCannotOpenBox},
        {"mailto:someone", nullptr, &kCannotOpenBox},  // a scheme, even where a file of that name lies
    };
    std::vector<const char*> entries;
    for (const Case& c : cases) entries.push_back(c.entry);
    const std::vector<MakerDocument> found = FindEach(app, entries);
    const fs::path folder = fs::canonical(dir / "app/url");
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Case& c = cases[i];
        ExpectFound(found[i], c.opens ? folder / c.opens : fs::path(), c.says,
                    c.entry ? "'" + std::string(c.entry) + "'" : "no entry");
    }
    EXPECT_FALSE(pipe.Opened());
    EXPECT_FALSE(device.Made() && device.Opened());
    TempDir bare;  // no index at all
    ExpectFound(FindMakerDocument(bare.path().string(), "HYNIX"), {}, &kNoWebNameBox, "no index");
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
    std::vector<const char*> entries;
    for (const Case& c : cases) {
        dir.Write(std::string("app/url/") + c.name, c.content);
        entries.push_back(c.name);
    }
    const std::vector<MakerDocument> found = FindEach(app, entries);
    const fs::path folder = fs::canonical(dir / "app/url");
    // A kind it will not hand over is a document that cannot be opened, never a missing web name.
    for (std::size_t i = 0; i < found.size(); ++i)
        ExpectFound(found[i], folder / cases[i].name, cases[i].opens ? nullptr : &kCannotOpenBox, cases[i].name);
}

}  // namespace
