// The generated skin: every table picture loads at its size, JPEG ones through Qt's JPEG reader.
#include "ui/skin_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include "ui/skin/skin_table.h"

namespace {

// Encodes a 32 by 16 image to JPEG in memory and decodes it back. JPEG is lossy, so red is
// compared within 8 of 200.
TEST(SkinPictures, QtReadsJpeg) {
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("jpeg"));
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes, "JPEG"));
    EXPECT_EQ(back.size(), image.size());
    EXPECT_NEAR(back.pixelColor(10, 10).red(), 200, 8);
}

// Each table entry expands into one picture name per suffix of its kind, the entry name followed
// by the suffix. Every such picture must load and match the entry's width and height.
TEST(SkinPictures, EveryTablePictureLoadsAtItsSize) {
    for (const skin::Entry& e : skin::kPictures) {
        const skin::Suffixes suffixes = skin::SuffixesOf(e.kind);
        for (std::size_t i = 0; i < suffixes.count; ++i) {
            const std::string name = std::string(e.name) + std::string(suffixes.items[i]);
            const QPixmap pixmap = SkinPixmap(name);
            ASSERT_FALSE(pixmap.isNull()) << name;
            EXPECT_EQ(pixmap.size(), QSize(e.width, e.height)) << name;
        }
    }
}

// Names absent from the table give a null pixmap. These include the empty name and a bare prefix
// ending in an underscore.
TEST(SkinPictures, UnknownNamesGiveNoPicture) {
    for (const char* name : {"", "erace_x", "Setup_Hover", "NoSuchPicture", "Find_"}) EXPECT_TRUE(SkinPixmap(name).isNull()) << name;
}

}  // namespace
