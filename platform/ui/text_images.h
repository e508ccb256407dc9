// Pictures of row texts kept from one paint to the next. Drawing text is the
// dear part of painting a list or a tree (shaping and glyphs, some ten
// microseconds a row); a row whose text and look did not change is drawn
// again from its picture, and a row that only became selected or plain
// again is recoloured from the picture it had, never drawn anew.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>

namespace platform {

// Draws texts in one font into pictures. A text of printable ASCII is set
// glyph by glyph from the font's own advances, without kerning, as a list
// box or tree view of the system draws its rows; any other text goes
// through the full text layout (scripts, fallback fonts, shaping).
class TextPictures {
public:
    // A text drawn in pen on a back of w x h pixels (at least 1 x 1), its
    // baseline centred in the height; x is where the text begins.
    QImage draw(const QString& text, const QFont& font, QColor pen, QColor back, int w, int h,
                int x);

private:
    static constexpr char16_t kFirst = 0x20, kLast = 0x7e;
    // Glyphs and advances of kFirst..kLast in font_; false when one of them
    // has no glyph there.
    bool prepare(const QFont& font);

    QFont font_;
    bool ready_ = false, simple_ = false;
    QRawFont raw_;
    std::array<quint32, kLast - kFirst + 1> glyphs_{};
    std::array<qreal, kLast - kFirst + 1> advances_{};
    QList<quint32> runGlyphs_;
    QList<QPointF> runPositions_;
};

// Turns a picture of text in one pair of colours into the same picture in
// another pair, channel by channel: each pixel of the first picture is a
// blend of its back and pen, and the blend is kept with the new back and
// pen. Exact for the blends text drawing makes, also per channel (subpixel
// smoothing).
class Recolor {
public:
    // False when a channel of fromBack equals that of fromPen, so a
    // picture's blend cannot be read back; the recolouring is then unset.
    bool set(QColor fromBack, QColor fromPen, QColor toBack, QColor toPen);
    bool isSet() const { return set_; }
    // The picture (Format_RGB32) in the new colours.
    QImage apply(const QImage& picture) const;

private:
    bool set_ = false;
    QRgb fromBack_ = 0, toBack_ = 0;
    std::array<std::array<std::uint8_t, 256>, 3> channel_{};
};

// Pictures by key and look, for views that repaint all their rows: only
// those asked for in the latest paint are kept.
template <class Look> class TextImages {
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
