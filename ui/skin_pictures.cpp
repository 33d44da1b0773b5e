/*
 * Loads skin pictures compiled into Qt resources by table name, and picture files from disk read
 * only through ReadRegularFile.
 */
#include "ui/skin_pictures.h"

#include <QByteArray>
#include <QString>

#include "ui/skin/skin_table.h"

static void InitSkinResources() {
    // The static local runs Q_INIT_RESOURCE once, on the first lookup.
    static const bool done = [] {
        Q_INIT_RESOURCE(skin);
        return true;
    }();
    (void)done;
}

QPixmap SkinPixmap(std::string_view name) {
    InitSkinResources();
    for (const skin::Entry& e : skin::kPictures) {
        if (name.substr(0, e.name.size()) != e.name) continue;
        const skin::Suffixes suffixes = skin::SuffixesOf(e.kind);
        for (std::size_t i = 0; i < suffixes.count; ++i) {
            // Example: "FindNext" matches the "Find" prefix, but "Next" is no button suffix, so
            // the search goes on to the "FindNext" entry and loads ":/skin/FindNext.png".
            if (name.substr(e.name.size()) != suffixes.items[i]) continue;
            const QString path = ":/skin/" + QString::fromUtf8(name.data(), int(name.size())) +
                                 QString::fromUtf8(skin::FileExtension(e.kind).data());
            return QPixmap(path);
        }
    }
    return {};
}

QPixmap FilePixmap(const std::filesystem::path& file, FileOpenMode mode) {
    QPixmap picture;
    if (const auto bytes = ReadRegularFile(file, mode))
        picture.loadFromData(QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size())));
    return picture;
}
