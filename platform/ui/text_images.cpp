// Text masks, inks and the small pixel writes of row pictures.
#include "platform/ui/text_images.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace platform {

namespace {

// Makes row pictures in two steps: TextMasks turns a text into a mask of 8-bit coverage, and Ink
// turns coverage into 32-bit pixels between a back and a pen colour. Printable ASCII is put
// together from glyphs drawn once a font and kept in a table that every TextMasks shares; other
// text is drawn by QPainter each time. The table has no lock, so masks and widths have to be asked
// for on one thread. The pixel writers clip to the picture they write and take its pixels to be
// four bytes each.
constexpr char16_t kFirst = 0x20, kLast = 0x7e;
constexpr std::size_t kChars = kLast - kFirst + 1;
constexpr int kSteps = 4; // glyph positions within a pixel

// The smallest rectangle holding every covered pixel of mask (empty when
// none is).
QRect coveredRect(const QImage& mask) {
    // The bounds start inside out, so the first covered pixel sets all four, and right stays at -1
    // when there is none.
    int left = mask.width(), right = -1, top = mask.height(), bottom = -1;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (line[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// One font's glyphs, indexed by character less kFirst and then by step. While simple is false the
// glyphs must not be used, but ascent and height are set and still place the baseline.
struct TextMasks::Face {
    struct Glyph {
        std::vector<uchar> cover; // what the glyph covers, w x h, row by row
        int w = 0, h = 0;
        int dx = 0; // this far right of its pixel
        int dy = 0; // and this far below the baseline
    };
    bool simple = false;
    int ascent = 0, height = 0;
    // Kept as fractions, so that rounding does not add up along a text.
    std::array<qreal, kChars> advance{};
    std::array<std::array<Glyph, kSteps>, kChars> glyphs;
};

TextMasks::TextMasks() = default;
TextMasks::~TextMasks() = default;

// One table for the whole program, made at first use. Each TextMasks keeps a bare pointer to its
// last face, so a face must not be removed while one may still hold it.
std::unordered_map<QString, std::unique_ptr<TextMasks::Face>>& TextMasks::faces() {
    static std::unordered_map<QString, std::unique_ptr<Face>> all;
    return all;
}

// The font's glyphs of printable ASCII as Qt draws them, each at the four
// positions within a pixel, cut to what they cover.
const TextMasks::Face& TextMasks::face(const QFont& font) const {
    // Texts in the same font as the last one skip building the font's key and the table lookup.
    if (last_ && font == lastFont_)
        return *last_;
    auto& slot = faces()[font.key()];
    lastFont_ = font;
    // Null for a font met for the first time; it is set again below once the face exists.
    last_ = slot.get();
    if (slot)
        return *slot;
    slot = std::make_unique<Face>();
    last_ = slot.get();
    Face& f = *slot;
    QFontMetrics metrics(font);
    f.ascent = metrics.ascent();
    f.height = metrics.height();
    QRawFont raw = QRawFont::fromFont(font);
    QString all;
    for (char16_t c = kFirst; c <= kLast; ++c)
        all.append(QChar(c));
    QList<quint32> indexes = raw.isValid() ? raw.glyphIndexesForString(all) : QList<quint32>();
    // Index 0 is the font's glyph for a missing character. If even one character lacks a glyph the
    // face stays not simple, and its texts are left to QPainter, which can take glyphs from other
    // fonts.
    if (indexes.size() != all.size() || std::count(indexes.begin(), indexes.end(), 0u) > 0)
        return f;
    QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    // A font height of room on every side, for ink that reaches outside the glyph's advance or
    // line. With a height of 16 and an advance of 7.3 the scratch is 8 + 32 + 1 = 41 wide and 48
    // high; the extra column takes the shift within a pixel.
    const int pad = f.height;
    for (std::size_t c = 0; c < kChars; ++c) {
        f.advance[c] = advances[static_cast<qsizetype>(c)].x();
        for (int k = 0; k < kSteps; ++k) {
            QImage scratch(static_cast<int>(std::ceil(f.advance[c])) + 2 * pad + 1,
                           f.height + 2 * pad, QImage::Format_Grayscale8);
            scratch.fill(0);
            {
                // The inner block ends the painter before the pixels are read.
                QPainter p(&scratch);
                p.setPen(Qt::white);
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes({indexes[static_cast<qsizetype>(c)]});
                // The steps shift the glyph right by 0, 0.25, 0.5 and 0.75 of a pixel.
                run.setPositions({QPointF(pad + qreal(k) / kSteps, pad + f.ascent)});
                p.drawGlyphRun(QPointF(0, 0), run);
            }
            QRect covered = coveredRect(scratch);
            Face::Glyph& g = f.glyphs[c][static_cast<std::size_t>(k)];
            // A space covers nothing: its glyph keeps the size 0 and only its advance counts.
            if (covered.isEmpty())
                continue;
            g.w = covered.width();
            g.h = covered.height();
            for (int y = covered.top(); y <= covered.bottom(); ++y) {
                const uchar* line = scratch.constScanLine(y) + covered.left();
                g.cover.insert(g.cover.end(), line, line + g.w);
            }
            // Takes the room back off. With pad 16 and ascent 12, ink that begins at column 17 and
            // row 20 gives dx 1 and dy -8, so it starts 8 rows above the baseline.
            g.dx = covered.left() - pad;
            g.dy = covered.top() - pad - f.ascent;
        }
    }
    f.simple = true;
    return f;
}

// Has to be true before a character less kFirst is used as an index, as mask() and width() do.
bool TextMasks::simpleText(const Face& face, const QString& text) {
    if (!face.simple)
        return false;
    for (QChar c : text)
        if (c.unicode() < kFirst || c.unicode() > kLast)
            return false;
    return true;
}

QImage TextMasks::mask(const QString& text, const QFont& font, int w, int h, int x) const {
    // At least one pixel each way, because a QImage without a size is null and has no pixels to
    // draw on.
    QImage m(std::max(1, w), std::max(1, h), QImage::Format_Grayscale8);
    m.fill(0);
    const Face& f = face(font);
    // Centres the line in h: a height of 16 with ascent 12 in a row of 20 puts the baseline at 2 +
    // 12 = 14.
    const int baseline = (h - f.height) / 2 + f.ascent;
    if (!simpleText(f, text)) {
        QPainter p(&m);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(x, baseline, text);
        return m;
    }
    uchar* bits = m.bits();
    const qsizetype stride = m.bytesPerLine();
    const int mw = m.width(), mh = m.height();
    int untouched = 0; // no glyph has covered a pixel from this column on
    qreal at = x;
    for (QChar c : text) {
        const std::size_t i = c.unicode() - kFirst;
        // The glyph of the position within the pixel, chosen as Qt chooses
        // it: from the position in 64ths, one 64th up, down to a step.
        const qreal whole = std::floor(at);
        int px = static_cast<int>(whole);
        // From 10.74 the fraction and 1/64 make 0.7556, times 4 is 3.02, so step 3 of pixel 10.
        // From 10.99 the result is 4, which is step 0 of pixel 11.
        auto k = static_cast<int>(std::floor((at - whole + 1.0 / 64) * kSteps));
        if (k == kSteps) {
            ++px;
            k = 0;
        }
        const Face::Glyph& g = f.glyphs[i][static_cast<std::size_t>(k)];
        const int gx = px + g.dx, gy = baseline + g.dy;
        const int x0 = std::max(0, gx), x1 = std::min(mw, gx + g.w);
        const int y0 = std::max(0, gy), y1 = std::min(mh, gy + g.h);
        // Where no glyph lay yet the glyph's cover is copied; over an
        // earlier glyph it is laid on as drawing one after the other does.
        const bool fresh = x0 >= untouched;
        for (int row = y0; row < y1 && x0 < x1; ++row) {
            uchar* d = bits + row * stride;
            // Set back by gx, so that s[col] with a column of the mask reads the glyph's column
            // col - gx.
            const uchar* s = g.cover.data() + (row - gy) * g.w - gx;
            if (fresh) {
                std::copy(s + x0, s + x1, d + x0);
                continue;
            }
            for (int col = x0; col < x1; ++col) {
                const int a = s[col];
                // The two covers join without passing 255: 128 over 128 gives 256 - 64 = 192, and
                // 255 over 255 stays 255.
                d[col] = static_cast<uchar>(d[col] + a - (d[col] * a + 127) / 255);
            }
        }
        // A narrow glyph can end left of an earlier one, so the mark never moves back.
        untouched = std::max(untouched, x1);
        at += f.advance[i];
        if (at >= mw)
            break;
    }
    return m;
}

int TextMasks::width(const QString& text, const QFont& font) const {
    const Face& f = face(font);
    if (!simpleText(f, text))
        return QFontMetrics(font).horizontalAdvance(text);
    qreal at = 0;
    for (QChar c : text)
        at += f.advance[c.unicode() - kFirst];
    // Rounded up once, at the end: two advances of 7.3 give 15, where rounding each would give 16.
    return static_cast<int>(std::ceil(at));
}

Ink::Ink(QColor pen, QColor back)
    : pen_{pen.red(), pen.green(), pen.blue()}, back_{back.red(), back.green(), back.blue()} {
    // All 256 mixes are worked out up front, so that a pixel costs one lookup. Entry 0 is the bare
    // back, which paint() also uses for empty stretches.
    for (int a = 0; a < 256; ++a)
        at_[static_cast<std::size_t>(a)] =
            qRgb(mix(pen_[0], back_[0], a), mix(pen_[1], back_[1], a), mix(pen_[2], back_[2], a));
}

QImage Ink::picture(const QImage& mask) const {
    // Left unfilled, since paint() writes every pixel of an area as large as the mask.
    QImage out(mask.size(), QImage::Format_RGB32);
    paint(&out, 0, 0, mask);
    return out;
}

// Replaces the pixels under the whole mask: where the cover is 0 the back is written, and nothing
// of the earlier picture shows through.
void Ink::paint(QImage* picture, int x, int y, const QImage& mask) const {
    const int x0 = std::max(0, x), x1 = std::min(picture->width(), x + mask.width());
    const int y0 = std::max(0, y), y1 = std::min(picture->height(), y + mask.height());
    // bits() gives a shared image its own copy of the pixels first, so it is called once, before
    // the rows.
    uchar* bits = picture->bits();
    const uchar* from = mask.constBits();
    const qsizetype stride = picture->bytesPerLine(), fromStride = mask.bytesPerLine();
    const QRgb back = at_[0];
#if defined(__SSE2__)
    // Eight pixels at a time: each channel is pen * a + back * (255 - a),
    // divided by 255 as mix() divides.
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255),
                  half = _mm_set1_epi16(127), opaque = _mm_set1_epi16(static_cast<short>(0xff00));
    const __m128i pen[3] = {_mm_set1_epi16(static_cast<short>(pen_[0])),
                            _mm_set1_epi16(static_cast<short>(pen_[1])),
                            _mm_set1_epi16(static_cast<short>(pen_[2]))};
    const __m128i bk[3] = {_mm_set1_epi16(static_cast<short>(back_[0])),
                           _mm_set1_epi16(static_cast<short>(back_[1])),
                           _mm_set1_epi16(static_cast<short>(back_[2]))};
    auto channel = [&](int c, __m128i a, __m128i na) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(pen[c], a), _mm_mullo_epi16(bk[c], na));
        // All of this fits in unsigned 16 bits: the largest v is 255 * 255 + 127 = 65152, and the
        // sum below reaches 65407, which shifts down to 255.
        v = _mm_add_epi16(v, half); // (v + 127) / 255, as (t + (t >> 8) + 1) >> 8
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), _mm_set1_epi16(1)), 8);
    };
#endif
    for (int row = y0; row < y1; ++row) {
        auto* d = reinterpret_cast<QRgb*>(bits + row * stride);
        const uchar* s = from + (row - y) * fromStride - x;
        int col = x0;
        for (; col + 8 <= x1; col += 8) {
            std::uint64_t eight;
            // memcpy, because the mask's bytes at s + col need not lie on an 8-byte boundary.
            std::memcpy(&eight, s + col, sizeof eight);
            if (eight == 0) { // most of a row's mask is bare
                std::fill(d + col, d + col + 8, back);
                continue;
            }
#if defined(__SSE2__)
            const __m128i a =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + col)), zero);
            const __m128i na = _mm_sub_epi16(full, a);
            const __m128i r = channel(0, a, na), g = channel(1, a, na), b = channel(2, a, na);
            // In memory a pixel is blue, green, red, alpha. Pairing blue with green and red with
            // alpha as 16-bit words lets the two unpacks below put out whole pixels, the first
            // four and then the last four.
            const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));
            const __m128i ar = _mm_or_si128(r, opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + col), _mm_unpacklo_epi16(gb, ar));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + col + 4), _mm_unpackhi_epi16(gb, ar));
#else
            for (int i = col; i < col + 8; ++i)
                d[i] = at_[s[i]];
#endif
        }
        // The up to seven pixels left over come from the table, which divides as the block above
        // does, so no seam shows.
        for (; col < x1; ++col)
            d[col] = at_[s[col]];
    }
}

void fillPixels(QImage* picture, int x, int y, int w, int h, QRgb colour) {
    const int x0 = std::max(0, x), x1 = std::min(picture->width(), x + w);
    const int y0 = std::max(0, y), y1 = std::min(picture->height(), y + h);
    // Needed before the fill, which must not be given an end before its start. Partly outside is
    // fine: x -3 with w 10 fills columns 0 to 6.
    if (x0 >= x1 || y0 >= y1)
        return;
    uchar* bits = picture->bits();
    const qsizetype stride = picture->bytesPerLine();
    for (int row = y0; row < y1; ++row) {
        auto* d = reinterpret_cast<QRgb*>(bits + row * stride);
        std::fill(d + x0, d + x1, colour);
    }
}

// Copies at most w x h, and less where from is smaller; the rest of the area is left as it was.
// Nothing is converted, so from needs four-byte pixels too, and its memory must not overlap the
// picture's.
void copyPixels(QImage* picture, int x, int y, const QImage& from, int w, int h) {
    const int x0 = std::max(0, x), x1 = std::min(picture->width(), x + std::min(w, from.width()));
    const int y0 = std::max(0, y), y1 = std::min(picture->height(), y + std::min(h, from.height()));
    // A negative width would turn into a huge byte count below.
    if (x0 >= x1 || y0 >= y1)
        return;
    uchar* bits = picture->bits();
    const uchar* source = from.constBits();
    const qsizetype stride = picture->bytesPerLine(), sourceStride = from.bytesPerLine();
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(QRgb);
    // What is clipped on the left is skipped in the source as well: with x -2 the first column
    // copied is column 2 of from.
    for (int row = y0; row < y1; ++row)
        std::memcpy(bits + row * stride + x0 * sizeof(QRgb),
                    source + (row - y) * sourceStride + (x0 - x) * sizeof(QRgb), bytes);
}

void dotPixels(QImage* picture, int x, int y, int length, bool vertical, int phase, QRgb colour) {
    // The part of the line inside the picture, from its first dot on.
    const int along = vertical ? y : x, across = vertical ? x : y;
    if (across < 0 || across >= (vertical ? picture->width() : picture->height()))
        return;
    int from = std::max(along, 0);
    const int to = std::min(along + length, vertical ? picture->height() : picture->width());
    // A dot lies where the position along, the position across and phase add up to an even number.
    // From 3 with across 4 and phase 0 the sum is 7, so the dots fall on 4, 6, 8. Counting from
    // the picture's edge instead of the line's start keeps the dots in place when the line is
    // clipped, and lets lines that meet share one pattern.
    if (((from + across + phase) & 1) != 0)
        ++from;
    uchar* bits = picture->bits();
    const qsizetype stride = picture->bytesPerLine();
    for (int i = from; i < to; i += 2) {
        const int px = vertical ? across : i, py = vertical ? i : across;
        reinterpret_cast<QRgb*>(bits + py * stride)[px] = colour;
    }
}

} // namespace platform
