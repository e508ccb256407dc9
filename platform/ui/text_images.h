// Pictures of rows and their texts, kept from one paint to the next.
// Drawing text is the dear part of painting a list or a tree (shaping and
// glyphs, some ten microseconds a row through QPainter). Here a text is
// drawn once as a mask, how much of each pixel its glyphs cover, and the
// mask is inked in a row's colours: plain, selected, selected without the
// focus, each from the same mask. Row pictures are plain RGB32 images
// written pixel by pixel, with no painter to set up.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace platform {

// Masks of texts (Format_Grayscale8: 0 uncovered, 255 covered). A text of
// printable ASCII is set from glyph masks that Qt drew once for each of
// four positions within a pixel, at the font's own advances (no kerning,
// as a list box or tree view of the system sets its rows); any other text
// is drawn through the full text layout (scripts, fallback fonts, shaping).
class TextMasks {
public:
    TextMasks();
    ~TextMasks();
    // The mask of text on w x h pixels (at least 1 x 1), its baseline
    // centred in the height, the text beginning at x.
    QImage mask(const QString& text, const QFont& font, int w, int h, int x) const;
    // How far the text reaches when drawn from 0, in whole pixels.
    int width(const QString& text, const QFont& font) const;

private:
    struct Face;
    const Face& face(const QFont& font) const;
    static bool simpleText(const Face& face, const QString& text);

    // Made when a font is first used, by QFont::key(), and shared by every
    // view (all on the UI thread).
    static std::unordered_map<QString, std::unique_ptr<Face>>& faces();
    mutable QFont lastFont_; // the font asked for last, and its face
    mutable const Face* last_ = nullptr;
};

// A pen on a back: a mask's pixels inked from the back (uncovered) to the
// pen (covered), blended channel by channel as text is drawn.
class Ink {
public:
    Ink() = default;
    Ink(QColor pen, QColor back);
    // The mask inked as a picture of its size (Format_RGB32).
    QImage picture(const QImage& mask) const;
    // Inks mask into picture (Format_RGB32) with its top left at x, y,
    // leaving out what falls outside.
    void paint(QImage* picture, int x, int y, const QImage& mask) const;

private:
    // A channel's value at cover a: (pen * a + back * (255 - a)) / 255,
    // rounded to the nearest.
    static int mix(int pen, int back, int a) { return (pen * a + back * (255 - a) + 127) / 255; }

    std::array<int, 3> pen_{}, back_{};
    std::array<QRgb, 256> at_{};
};

// Small writes into a row picture (Format_RGB32), each leaving out what
// falls outside it.
void fillPixels(QImage* picture, int x, int y, int w, int h, QRgb colour);
// from (Format_RGB32) with its top left at x, y, at most w x h of it.
void copyPixels(QImage* picture, int x, int y, const QImage& from, int w = INT_MAX,
                int h = INT_MAX);
// Every other pixel of a line across (vertical false) or down, the dots on
// the pixels whose x + y + phase is even.
void dotPixels(QImage* picture, int x, int y, int length, bool vertical, int phase, QRgb colour);

// Pictures by key and look, for views that repaint all their rows: only
// those asked for in the latest paint are kept.
template <class Look> class KeptPictures {
public:
    // Call at the start and at the end of each paint.
    void begin() {
        previous_.swap(current_);
        current_.clear();
    }
    void end() { previous_.clear(); }

    void clear() {
        previous_.clear();
        current_.clear();
    }

    // The picture for key in the given look; render() makes it when the kept
    // one is missing or of another look.
    template <class Render> const QImage& get(const void* key, const Look& look, Render render) {
        auto it = current_.find(key);
        if (it != current_.end() && it->second.look == look)
            return it->second.picture;
        auto old = previous_.find(key);
        Entry e;
        if (old != previous_.end() && old->second.look == look) {
            e = std::move(old->second);
            previous_.erase(old);
        } else {
            e.look = look;
            e.picture = render();
        }
        return (current_[key] = std::move(e)).picture;
    }

    // Keeps key's picture from the paint before, if any, for this one.
    void keep(const void* key) {
        if (current_.count(key))
            return;
        if (auto old = previous_.find(key); old != previous_.end()) {
            current_.emplace(key, std::move(old->second));
            previous_.erase(old);
        }
    }

private:
    struct Entry {
        Look look{};
        QImage picture;
    };
    std::unordered_map<const void*, Entry> current_, previous_;
};

} // namespace platform
