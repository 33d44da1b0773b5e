/*
 * Shows library names decoded in list items and combo entries while keeping each one's original
 * bytes under an extra data role. The setters store both, and WrittenText hands back the kept
 * bytes only while the item's text still equals their decoded form; otherwise it returns the
 * current text as UTF-8.
 */
#include "ui/library_text.h"

#include <QByteArray>
#include <QComboBox>
#include <QListWidget>
#include <QVariant>

#include "platform/text_codec.h"

namespace {
constexpr int kWrittenRole = Qt::UserRole + 1;

QVariant Bytes(const std::string& written) { return QByteArray(written.data(), qsizetype(written.size())); }

// The bytes kept beside a shown text, while the text still shows them.
std::string Written(const QVariant& kept, const QString& shown) {
    const QByteArray bytes = kept.toByteArray();
    // An invalid variant, or text changed since the bytes were stored, fails this test, so the
    // shown text wins.
    if (kept.isValid() && ShownText(std::string_view(bytes.constData(), std::size_t(bytes.size()))) == shown)
        return bytes.toStdString();
    return shown.toStdString();
}
}  // namespace

QString ShownText(std::string_view written) { return QString::fromStdString(DisplayText(written)); }

void SetWrittenText(QListWidgetItem* item, const std::string& written) {
    item->setText(ShownText(written));
    item->setData(kWrittenRole, Bytes(written));
}

void AddWrittenItem(QListWidget* list, const std::string& written) {
    SetWrittenText(new QListWidgetItem(list), written);
}

std::string WrittenText(const QListWidgetItem* item) { return Written(item->data(kWrittenRole), item->text()); }

void AddWrittenItem(QComboBox* box, const std::string& written) {
    box->addItem(ShownText(written));
    // The entry just added is the last one, at count() - 1.
    box->setItemData(box->count() - 1, Bytes(written), kWrittenRole);
}

std::string WrittenText(const QComboBox* box, int index) {
    return Written(box->itemData(index, kWrittenRole), box->itemText(index));
}
