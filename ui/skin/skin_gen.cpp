// Draws the window skin from the picture table: PNG buttons, JPEG backdrops, lamp bitmaps, a resource
// list for the windows, and the two .cue pictures of the program folder.
// Usage: skin_gen <picture folder> <program folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <string>

#include "ui/skin/skin_table.h"

namespace {

// Palette of a graphite instrument panel with a blue accent.
const QColor kInk(0xE8, 0xEE, 0xF4);
// Dimmed text for the OFF state; the accent marks hover borders, the hover underline, lamp
// highlights and the logo square.
const QColor kDimInk(0x6A, 0x73, 0x7E);
const QColor kAccent(0x3D, 0x9B, 0xFF);
const QColor kPanelTop(0x3B, 0x44, 0x50);
const QColor kPanelBottom(0x26, 0x2C, 0x35);

// `top` and `bottom` are the two stops of a vertical gradient and `border` is the outline pen
// colour. `sunk` drops the top light and moves the content 1 pixel right and down, so the face
// reads as pressed.
struct Look {
    QColor top, bottom, border, ink;
    std::string badge;  // small state word under the caption
    bool sunk = false;
};

// Maps a file suffix to a face. Any suffix not tested here, "" and "_n" included, gets the neutral
// panel look. "_h" and "_Hint" share one look, and only OFF, FAIL, PASS and WORKING carry a badge
// word.
Look LookFor(std::string_view suffix) {
    if (suffix == "_o") return {QColor(0x2A, 0x2E, 0x34), QColor(0x22, 0x25, 0x2A), QColor(0x38, 0x3D, 0x44), kDimInk, "OFF"};
    if (suffix == "_f") return {QColor(0xE0, 0x3B, 0x3B), QColor(0x9C, 0x1C, 0x1C), QColor(0xFF, 0x8A, 0x8A), kInk, "FAIL"};
    if (suffix == "_p") return {QColor(0x3C, 0xB8, 0x5A), QColor(0x1F, 0x7A, 0x37), QColor(0x9C, 0xF0, 0xB0), kInk, "PASS"};
    if (suffix == "_w") return {QColor(0xF0, 0xB4, 0x3C), QColor(0xB0, 0x74, 0x10), QColor(0xFF, 0xDD, 0x88), QColor(0x20, 0x18, 0x08), "WORKING"};
    if (suffix == "_h" || suffix == "_Hint") return {QColor(0x4A, 0x5A, 0x6E), QColor(0x30, 0x3C, 0x4C), kAccent, QColor(0xFF, 0xFF, 0xFF), ""};
    if (suffix == "_Down") return {QColor(0x1C, 0x22, 0x2A), QColor(0x2A, 0x34, 0x42), kAccent, QColor(0xBF, 0xDF, 0xFF), "", true};
    return {kPanelTop, kPanelBottom, QColor(0x58, 0x63, 0x71), kInk, ""};
}

// The size is set in pixels, not points, so text keeps the same size in the image whatever the
// offscreen screen reports.
QFont UiFont(int pixels, bool bold) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The rectangle is inset by half the 1.2 pen width, so the stroke stays inside the image. For a 20
// pixel wide face the path runs from 0.6 to 19.4, and the stroke covers 0 to 20.
void DrawFace(QPainter& p, const QRectF& r, const Look& look, qreal radius) {
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setPen(QPen(look.border, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), radius, radius);
    if (!look.sunk) {  // a thin top light, as on a moulded key
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        // The light starts and ends one radius in from the sides, so it never crosses the rounded
        // corners.
        p.drawLine(QPointF(r.left() + radius, r.top() + 2), QPointF(r.right() - radius, r.top() + 2));
    }
}

// Every shape scales with s, half the box's shorter side less 1: a 30 x 20 box gives s = 9. An
// icon name not listed draws nothing, and save/restore keeps the caller's pen and brush.
void DrawGlyph(QPainter& p, const QRectF& box, std::string_view icon, const QColor& ink) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const qreal s = std::min(box.width(), box.height()) / 2 - 1;
    if (icon == "gear") {
        p.drawEllipse(c, s * 0.45, s * 0.45);
        for (int i = 0; i < 8; ++i) {
            // Eight spokes 45 degrees apart, running from 0.6 s to 0.95 s, outside the 0.45 s hub.
            const qreal a = i * M_PI / 4;
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.6, c + QPointF(std::cos(a), std::sin(a)) * s * 0.95);
        }
    } else if (icon == "sliders") {
        for (int i = 0; i < 3; ++i) {
            // The bars lie at 0.6 s above the centre, at the centre and at 0.6 s below it; only
            // the middle knob sits left of centre.
            const qreal y = c.y() - s * 0.6 + i * s * 0.6;
            p.drawLine(QPointF(c.x() - s, y), QPointF(c.x() + s, y));
            const qreal knob = c.x() + (i == 1 ? -0.4 : 0.4) * s;
            p.setBrush(ink);
            p.drawEllipse(QPointF(knob, y), 2.5, 2.5);
            p.setBrush(Qt::NoBrush);
        }
    } else if (icon == "info") {
        p.drawEllipse(c, s * 0.95, s * 0.95);
        p.drawLine(c + QPointF(0, -s * 0.05), c + QPointF(0, s * 0.5));
        p.setBrush(ink);
        p.drawEllipse(c + QPointF(0, -s * 0.45), 1.6, 1.6);
    } else if (icon == "power") {
        // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock:
        // starting at 120 degrees and spanning 300 leaves the gap between 60 and 120 degrees, at
        // the top, where the stroke goes.
        p.drawArc(QRectF(c.x() - s * 0.85, c.y() - s * 0.75, s * 1.7, s * 1.7), 120 * 16, 300 * 16);
        p.drawLine(c + QPointF(0, -s), c + QPointF(0, -s * 0.1));
    } else if (icon == "ok") {
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(c + QPointF(-s * 0.55, 0));
        tick.lineTo(c + QPointF(-s * 0.1, s * 0.45));
        tick.lineTo(c + QPointF(s * 0.6, -s * 0.5));
        p.drawPath(tick);
    } else if (icon == "cancel") {
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-s * 0.5, -s * 0.5), c + QPointF(s * 0.5, s * 0.5));
        p.drawLine(c + QPointF(-s * 0.5, s * 0.5), c + QPointF(s * 0.5, -s * 0.5));
    }
    p.restore();
}

// A transparent ARGB image keeps the corners outside a rounded face see-through. Backdrops and
// lamps build opaque RGB32 images of their own instead.
QImage NewImage(const skin::Entry& e) {
    QImage image(e.width, e.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// The entry's caption is used as the icon name for DrawGlyph. The glyph box is inset 9 pixels at
// the sides and 6 at top and bottom, and a sunk face moves it by 1 pixel.
QImage TitleButton(const skin::Entry& e, std::string_view suffix) {
    QImage image = NewImage(e);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Look look = LookFor(suffix);
    const QRectF r(0, 0, e.width, e.height);
    DrawFace(p, r, look, 6);
    DrawGlyph(p, r.adjusted(9, 6, -9, -6).translated(look.sunk ? 1 : 0, look.sunk ? 1 : 0), e.caption, look.ink);
    return image;
}

QImage CaptionButton(const skin::Entry& e, std::string_view suffix, std::string_view word) {
    QImage image = NewImage(e);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Look look = LookFor(suffix);
    const QRectF r(0, 0, e.width, e.height);
    DrawFace(p, r, look, 7);
    const qreal shift = look.sunk ? 1 : 0;
    const bool step = e.kind == skin::Kind::Step4 || e.kind == skin::Kind::Step6;
    const std::string badge = step ? look.badge : std::string();
    p.setPen(look.ink);
    // Step buttons use 13 pixel text. Other buttons use 14 pixels from a height of 40 up and 12
    // below: a 32 pixel panel button gets 12.
    p.setFont(UiFont(step ? 13 : (e.height >= 40 ? 14 : 12), true));
    QRectF text = r.translated(shift, shift);
    // With a badge, the caption is centred in the top 68% of the face and the badge in a band from
    // 58% to 92% of the height. At height 50 the caption ends at 34 and the badge band runs from
    // 29 to 46.
    if (!badge.empty()) text.setBottom(r.bottom() - r.height() * 0.32);
    p.drawText(text, Qt::AlignCenter, QString::fromUtf8(word.data(), int(word.size())));
    if (!badge.empty()) {
        p.setFont(UiFont(9, true));
        QColor badgeInk = look.ink;
        badgeInk.setAlpha(210);
        p.setPen(badgeInk);
        p.drawText(QRectF(r.left(), r.bottom() - r.height() * 0.42, r.width(), r.height() * 0.34), Qt::AlignCenter,
                   QString::fromStdString(badge));
    }
    // This tests for "_h" only: the "_Hint" look gets no underline.
    if (suffix == "_h" && step) {  // a blue underline marks the step under the mouse
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 14, r.bottom() - 6), QPointF(r.right() - 14, r.bottom() - 6));
    }
    return image;
}

QImage StatusPicture(const skin::Entry& e) {
    // The picture depends only on the caption: PASS and FAIL choose their looks, and any other
    // caption gets the neutral one through "_n". WAIT replaces it with a darker blue face. Main
    // calls this once per suffix, so each file for one entry holds the same picture.
    std::string_view suffix = e.caption == "PASS" ? "_p" : e.caption == "FAIL" ? "_f" : "_n";
    Look look = LookFor(suffix);
    if (e.caption == "WAIT") look = {QColor(0x3A, 0x46, 0x58), QColor(0x22, 0x2A, 0x36), QColor(0x5A, 0x6A, 0x80), kInk, ""};
    QImage image = NewImage(e);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawFace(p, QRectF(0, 0, e.width, e.height), look, 10);
    p.setPen(look.ink);
    p.setFont(UiFont(30, true));
    p.drawText(QRectF(0, 0, e.width, e.height), Qt::AlignCenter, QString::fromUtf8(e.caption.data(), int(e.caption.size())));
    return image;
}

// Draws the product name left-aligned and vertically centred in `r`; both the logo picture and the
// main backdrop use it.
void DrawWordmark(QPainter& p, const QRectF& r, int pixels) {
    p.setPen(kInk);
    p.setFont(UiFont(pixels, true));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, "Tolvaren");
}

// Branches on the caption. "ok" and "cancel" get a button face with a coloured glyph, "logo" a
// filled bar, and any other caption the chip icon.
QImage SinglePicture(const skin::Entry& e) {
    QImage image = NewImage(e);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(0, 0, e.width, e.height);
    if (e.caption == "ok" || e.caption == "cancel") {
        DrawFace(p, r, LookFor(""), 6);
        DrawGlyph(p, r.adjusted(5, 5, -5, -5), e.caption, e.caption == "ok" ? QColor(0x7C, 0xE3, 0x96) : QColor(0xFF, 0x8A, 0x8A));
    } else if (e.caption == "logo") {
        // Opaque over the title bar, so it covers the product name drawn beneath it.
        QLinearGradient bar(0, -8, 0, 40);
        // The gradient spans 48 pixels with the same two stops as the main backdrop's 48 pixel
        // bar; the fill is opaque across the whole image.
        bar.setColorAt(0, QColor(0x34, 0x3D, 0x49));
        bar.setColorAt(1, QColor(0x23, 0x29, 0x31));
        p.fillRect(image.rect(), bar);
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(2, 5, 20, 20), 4, 4);
        DrawWordmark(p, r.adjusted(28, 0, 0, 0), 17);
    } else {  // program icon: a chip with its pins
        // The pin lines and the dot use fixed coordinates (x 3 to 37, first line at y 10), not
        // e.width, while the body is inset from the image's edges.
        p.setPen(QPen(QColor(0xB8, 0xC2, 0xCC), 2));
        for (int i = 0; i < 4; ++i) {
            const qreal y = 10 + i * 7;
            p.drawLine(QPointF(3, y), QPointF(37, y));
        }
        DrawFace(p, r.adjusted(8, 4, -8, -4), LookFor(""), 4);
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(14, 10), 2.5, 2.5);
    }
    return image;
}

// Backdrops: brushed graphite with engraved zones; they carry no text the windows also draw.
QImage Backdrop(const skin::Entry& e) {
    // An opaque RGB32 image: backdrops have no transparent parts, and a JPEG file stores no alpha.
    QImage image(e.width, e.height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(0, 0, 0, e.height);
    base.setColorAt(0, QColor(0x2C, 0x33, 0x3D));
    base.setColorAt(1, QColor(0x1A, 0x1F, 0x26));
    p.fillRect(image.rect(), base);
    for (int y = 0; y < e.height; y += 2) {  // faint brushing
        // Each line's alpha is (y * 7919 % 5) + 2, so it runs from 2 to 6 and changes from line to
        // line. For y = 0 it is 2, and for y = 2, 15838 % 5 = 3 gives 5.
        p.setPen(QColor(255, 255, 255, (y * 7919 % 5) + 2));
        p.drawLine(0, y, e.width, y);
    }
    auto groove = [&](const QRectF& r) {
        p.setBrush(QColor(0, 0, 0, 60));
        p.setPen(QPen(QColor(0x4A, 0x55, 0x62), 1));
        p.drawRoundedRect(r, 8, 8);
    };
    if (e.caption == "main") {
        // A 48 pixel title bar with an accent rule on its last row. The 1 pixel border is drawn at
        // half-pixel positions so it covers whole pixels.
        QLinearGradient bar(0, 0, 0, 48);
        bar.setColorAt(0, QColor(0x34, 0x3D, 0x49));
        bar.setColorAt(1, QColor(0x23, 0x29, 0x31));
        p.fillRect(QRect(0, 0, e.width, 48), bar);
        p.setPen(QPen(kAccent, 2));
        p.drawLine(0, 47, e.width, 47);
        p.setPen(QPen(QColor(0x4A, 0x55, 0x62), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, e.width - 1, e.height - 1));
        // The product name, under the logo picture that may cover it.
        p.setRenderHint(QPainter::TextAntialiasing);
        DrawWordmark(p, QRectF(14, 8, 200, 30), 19);
    } else if (e.caption == "copy") {
        // The groove rectangles are fixed pixel zones, not derived from e.width or e.height; only
        // "panel" follows the image's size.
        groove(QRectF(4, 4, 618, 62));     // chip and file row
        groove(QRectF(4, 72, 618, 104));   // step row with its lamps
        groove(QRectF(4, 182, 300, 200));  // block range
        groove(QRectF(310, 182, 312, 200));  // status and run
    } else if (e.caption == "edit") {
        groove(QRectF(1, 1, 538, 312));    // the dump editor lies here
        groove(QRectF(546, 4, 76, 378));   // tool column
    } else if (e.caption == "panel") {
        groove(QRectF(2, 2, e.width - 4, e.height - 4));
    } else {  // splash
        // Every caption not handled above gets this splash: a radial glow centred 42% down the
        // image, two lines of centred text and a rule at y 200.
        QRadialGradient glow(e.width / 2.0, e.height * 0.42, e.width * 0.6);
        glow.setColorAt(0, QColor(0x2F, 0x5E, 0x96));
        glow.setColorAt(1, QColor(0x14, 0x18, 0x1E));
        p.fillRect(image.rect(), glow);
        p.setPen(kInk);
        p.setFont(UiFont(46, true));
        p.drawText(QRectF(0, 80, e.width, 80), Qt::AlignCenter, "Tolvaren");
        p.setFont(UiFont(15, false));
        p.setPen(QColor(0xB8, 0xC8, 0xDA));
        p.drawText(QRectF(0, 160, e.width, 30), Qt::AlignCenter, "NAND flash programming for the QX-37");
        p.setPen(QPen(kAccent, 3));
        p.drawLine(QPointF(e.width * 0.3, 200), QPointF(e.width * 0.7, 200));
    }
    return image;
}

// Lamp bitmaps keep to exact colours without smoothing: the lamp recolours its lens by flood fill.
QImage LedPicture(const skin::Entry& e) {
    // The lamp is drawn pixel by pixel in exact colours with no antialiasing: a silver body, a
    // white top and left edge and a grey bottom and right edge.
    QImage image(e.width, e.height, QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(0x80, 0x80, 0x80), silver = qRgb(0xC0, 0xC0, 0xC0),
               black = qRgb(0, 0, 0), lime = qRgb(0, 0xFF, 0);
    const int w = e.width, h = e.height;
    image.fill(silver);
    for (int x = 0; x < w; ++x) { image.setPixel(x, 0, white); image.setPixel(x, h - 1, grey); }
    for (int y = 0; y < h; ++y) { image.setPixel(0, y, white); image.setPixel(w - 1, y, grey); }
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const bool round = e.caption == "round";
    // The lens leaves a two pixel margin. For w = 15, cx = 7 and rx = 5, so the lens spans x 2 to
    // 12 and column 1 stays silver.
    const double rx = (w - 5) / 2.0, ry = (h - 5) / 2.0;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            bool inside, edge;
            if (round) {
                const double d = std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2);
                inside = d <= 1.0;
                // The black ring is where d exceeds 0.62, roughly the outer 21% of the radius,
                // since 0.62 is about 0.79 squared.
                edge = d > 0.62 && inside;
            } else {
                // The square lens fills from 2 to w - 3 and h - 3, and its outermost row and
                // column of pixels are black.
                inside = x >= 2 && y >= 2 && x <= w - 3 && y <= h - 3;
                edge = inside && (x == 2 || y == 2 || x == w - 3 || y == h - 3);
            }
            if (edge) image.setPixel(x, y, black);
            else if (inside) image.setPixel(x, y, lime);
        }
    }
    // Highlight in the upper left of the lens.
    const int hx = int(cx - rx / 2.5), hy = int(cy - ry / 2.5);
    image.setPixel(hx, hy, white);
    image.setPixel(hx + 1, hy, white);
    image.setPixel(hx, hy + 1, white);
    return image;
}

bool Save(const QImage& image, const QString& path) {
    // The format follows the file extension. JPEGs are written at quality 92 and everything else
    // at the default (-1); a failure is reported on stderr.
    if (!image.save(path, nullptr, path.endsWith(".jpg") ? 92 : -1)) {
        std::fprintf(stderr, "skin_gen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A .cue file is a BMP whose 54-byte header is moved to its end.
bool SaveCue(const QImage& image, const QString& path) {
    const QString bmp = path + ".bmp";
    if (!image.convertToFormat(QImage::Format_RGB888).save(bmp, "BMP")) return false;
    QFile in(bmp);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(bmp);
    constexpr int kHeader = 54;
    // A file shorter than one header cannot be rotated and counts as a failure.
    if (bytes.size() < kHeader) return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray cue = bytes.mid(kHeader) + bytes.left(kHeader);
    // Succeeds only when every byte of the rotated data was written.
    return out.write(cue) == cue.size();
}

}  // namespace

// Returns 2 for a wrong argument count. It returns 1 when a folder or the resource list cannot be
// made, or when any picture fails to save, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin_gen <picture folder> <program folder>\n");
        return 2;
    }
    // The platform has to be chosen before QGuiApplication starts, so drawing needs no display;
    // the application object is still needed for fonts and text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString program = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out) || !QDir().mkpath(program)) return 1;

    QString qrc = "<RCC>\n  <qresource prefix=\"/skin\">\n";
    bool ok = true;
    for (const skin::Entry& e : skin::kPictures) {
        // Each entry is drawn once for every suffix of its kind. The file name joins the entry
        // name, the suffix and the kind's extension with nothing between them.
        const skin::Suffixes suffixes = skin::SuffixesOf(e.kind);
        for (std::size_t i = 0; i < suffixes.count; ++i) {
            const std::string_view suffix = suffixes.items[i];
            QImage image;
            switch (e.kind) {
            case skin::Kind::TitleButton: image = TitleButton(e, suffix); break;
            case skin::Kind::PanelButton:
            case skin::Kind::Step4:
            case skin::Kind::Step6: image = CaptionButton(e, suffix, e.caption); break;
            case skin::Kind::Status: image = StatusPicture(e); break;
            case skin::Kind::Single: image = SinglePicture(e); break;
            case skin::Kind::Backdrop: image = Backdrop(e); break;
            case skin::Kind::Led: image = LedPicture(e); break;
            }
            const QString file = QString::fromUtf8(e.name.data(), int(e.name.size())) +
                                 QString::fromUtf8(suffix.data(), int(suffix.size())) +
                                 QString::fromUtf8(skin::FileExtension(e.kind).data());
            // Save comes before `&& ok`, so one failed picture does not stop the later ones from
            // being written.
            ok = Save(image, out + "/" + file) && ok;
            // A file is listed in the resource list even when writing it failed.
            qrc += "    <file>" + file + "</file>\n";
        }
    }
    qrc += "  </qresource>\n</RCC>\n";
    QFile list(out + "/skin.qrc");
    // Failing to write the list returns 1 at once, before either .cue file is made.
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(qrc.toUtf8()) < 0) return 1;
    list.close();

    // The logo and splash pictures of the program folder.
    for (const skin::Entry& e : skin::kPictures) {
        // The entries are found by name alone, and SLogo is drawn with SinglePicture whatever its
        // kind. Without such entries no .cue file is written and the result does not change.
        if (e.name == "SLogo") ok = SaveCue(SinglePicture(e), program + "/Temp0.cue") && ok;
        if (e.name == "Logo") ok = SaveCue(Backdrop(e), program + "/Temp1.cue") && ok;
    }
    return ok ? 0 : 1;
}
