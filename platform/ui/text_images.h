// Pictures of row texts kept from one paint to the next. Drawing text is the
// dear part of painting a list or a tree (shaping and glyphs, some ten
// microseconds a row); a row whose text and look did not change is drawn
// again from its picture. Only the rows of the latest paint are kept.
#pragma once

#include <QPixmap>

#include <cstdint>
#include <unordered_map>

namespace platform {

class TextImages {
public:
    // Call at the start of each paint: pictures not asked for in this paint
    // are dropped at the start of the next one.
    void begin() {
        previous_.swap(current_);
        current_.clear();
    }

    void clear() {
        previous_.clear();
        current_.clear();
    }

    void forget(const void* key) {
        previous_.erase(key);
        current_.erase(key);
    }

    // The picture for key in the given look; render() makes it when the kept
    // one is missing or of another look.
    template <class Render> const QPixmap& get(const void* key, std::uint64_t look, Render render) {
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

private:
    struct Entry {
        std::uint64_t look = 0;
        QPixmap picture;
    };
    std::unordered_map<const void*, Entry> current_, previous_;
};

} // namespace platform
