// Row texts drawn as masks and inked must come out as Qt draws the same
// glyphs: every glyph in its place, every look in its colours.
#include "platform/ui/internal.h"
#include "platform/ui/text_images.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kW = 420, kH = 16, kX = 2;

int baselineOf(const QFont& font) {
    QFontMetrics m(font);
    return (kH - m.height()) / 2 + m.ascent();
}

// Qt's own drawing of text in pen on back: glyph by glyph at the font's
// advances for printable ASCII (as the masks set it), else laid out.
QImage qtDrawing(const QString& text, const QFont& font, QColor pen, QColor back,
                 QImage::Format format) {
    QImage out(kW, kH, format);
    out.fill(back);
    QPainter p(&out);
    p.setPen(pen);
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
    if (!ascii) {
        p.setFont(font);
        p.drawText(kX, baselineOf(font), text);
        return out;
    }
    QRawFont raw = QRawFont::fromFont(font);
    QList<quint32> glyphs = raw.glyphIndexesForString(text);
    QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> at;
    qreal x = kX;
    for (const QPointF& a : advances) {
        at.append(QPointF(x, baselineOf(font)));
        x += a.x();
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    p.drawGlyphRun(QPointF(0, 0), run);
    return out;
}

// The largest difference of one channel between two pictures of a size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// One past the rightmost column with any coverage.
int coveredWidth(const QImage& mask) {
    int width = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.constScanLine(y)[x])
                width = std::max(width, x + 1);
    return width;
}

const QString kTexts[] = {
    "Reply from 198.51.100.65: bytes=0 time=610ms TTL=253 Avg time=610ms",
    "(203.0.113.129) r3.example.net",
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
    QString::fromUtf8("(192.0.2.7) z\xc3\xbcrich-\xe2\x82\xac.example"), // through the layout
};

TEST(TextMasks, CoverWhatQtsGlyphsCover) {
    TextMasks masks;
    for (const QString& text : kTexts) {
        QImage mask = masks.mask(text, dialogFont(), kW, kH, kX);
        ASSERT_EQ(mask.format(), QImage::Format_Grayscale8);
        QImage reference =
            qtDrawing(text, dialogFont(), Qt::white, Qt::black, QImage::Format_Grayscale8);
        // A glyph a quarter pixel out of place differs by some sixty.
        EXPECT_LE(largestDifference(mask.convertToFormat(QImage::Format_RGB32),
                                    reference.convertToFormat(QImage::Format_RGB32)),
                  2)
            << text.toStdString();
        EXPECT_GE(masks.width(text, dialogFont()) + kX + 2, coveredWidth(mask))
            << text.toStdString();
    }
}

TEST(TextMasks, InkedInEachLookAsQtDrawsIt) {
    struct Look {
        QColor pen, back;
    } looks[] = {
        {Qt::black, Qt::white},
        {Qt::white, QColor(0, 0, 128)},
        {Qt::black, QColor(240, 240, 240)},
        {QColor(200, 30, 90), QColor(20, 200, 40)},
    };
    TextMasks masks;
    for (const Look& look : looks)
        for (const QString& text : kTexts) {
            QImage inked =
                Ink(look.pen, look.back).picture(masks.mask(text, dialogFont(), kW, kH, kX));
            QImage reference =
                qtDrawing(text, dialogFont(), look.pen, look.back, QImage::Format_RGB32);
            EXPECT_LE(largestDifference(inked, reference), 2)
                << text.toStdString() << " in " << look.pen.name().toStdString() << " on "
                << look.back.name().toStdString();
        }
}

} // namespace
} // namespace platform
