// Drawing a row text once and recolouring it.
#include "platform/ui/text_images.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

bool TextPictures::prepare(const QFont& font) {
    if (ready_ && font == font_)
        return simple_;
    font_ = font;
    ready_ = true;
    simple_ = false;
    raw_ = QRawFont::fromFont(font);
    if (!raw_.isValid())
        return false;
    QString all;
    for (char16_t c = kFirst; c <= kLast; ++c)
        all.append(QChar(c));
    QList<quint32> glyphs = raw_.glyphIndexesForString(all);
    if (glyphs.size() != all.size())
        return false;
    for (quint32 g : glyphs)
        if (g == 0)
            return false;
    QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        glyphs_[static_cast<std::size_t>(i)] = glyphs[i];
        advances_[static_cast<std::size_t>(i)] = advances[i].x();
    }
    simple_ = true;
    return true;
}

QImage TextPictures::draw(const QString& text, const QFont& font, QColor pen, QColor back, int w,
                          int h, int x) {
    QImage picture(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    picture.fill(back);
    QPainter p(&picture);
    p.setPen(pen);
    QFontMetrics metrics(font);
    const int baseline = (h - metrics.height()) / 2 + metrics.ascent();
    bool simple = prepare(font);
    for (QChar c : text)
        simple = simple && c.unicode() >= kFirst && c.unicode() <= kLast;
    if (!simple) {
        p.setFont(font);
        p.drawText(x, baseline, text);
        return picture;
    }
    runGlyphs_.resize(text.size());
    runPositions_.resize(text.size());
    qreal at = x;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto k = static_cast<std::size_t>(text[i].unicode() - kFirst);
        runGlyphs_[i] = glyphs_[k];
        runPositions_[i] = QPointF(at, baseline);
        at += advances_[k];
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(runGlyphs_);
    run.setPositions(runPositions_);
    p.drawGlyphRun(QPointF(0, 0), run);
    return picture;
}

bool Recolor::set(QColor fromBack, QColor fromPen, QColor toBack, QColor toPen) {
    const int from[2][3] = {{fromBack.red(), fromBack.green(), fromBack.blue()},
                            {fromPen.red(), fromPen.green(), fromPen.blue()}};
    const int to[2][3] = {{toBack.red(), toBack.green(), toBack.blue()},
                          {toPen.red(), toPen.green(), toPen.blue()}};
    set_ = false;
    for (int c = 0; c < 3; ++c) {
        if (from[0][c] == from[1][c])
            return false;
        // A channel value v is the blend back + (pen - back) * share; the
        // share, clamped to what a blend can be, makes the new value.
        for (int v = 0; v < 256; ++v) {
            double share = static_cast<double>(v - from[0][c]) / (from[1][c] - from[0][c]);
            share = std::clamp(share, 0.0, 1.0);
            channel_[c][v] = static_cast<std::uint8_t>(
                std::lround(to[0][c] + (to[1][c] - to[0][c]) * share));
        }
    }
    fromBack_ = fromBack.rgb() & 0xffffff;
    toBack_ = toBack.rgb() | 0xff000000;
    set_ = true;
    return true;
}

QImage Recolor::apply(const QImage& picture) const {
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    // Locals, so that the writes to the picture need no reloads.
    const QRgb fromBack = fromBack_, toBack = toBack_;
    const auto& red = channel_[0];
    const auto& green = channel_[1];
    const auto& blue = channel_[2];
    const int w = out.width(), h = out.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb v = line[x];
            if ((v & 0xffffff) == fromBack) // most of a row is its back
                line[x] = toBack;
            else
                line[x] = qRgb(red[qRed(v)], green[qGreen(v)], blue[qBlue(v)]);
        }
    }
    return out;
}

} // namespace platform
