// The list box's rules apart from its widget: unsorted entries of at most
// 255 bytes, one selected entry, the top entry of the rows in sight, and the
// searches by prefix and by whole entry with letter case ignored. Plain C++
// with no toolkit type, so the rules are tested without a display.
//
// Entries live in blocks of bytes that are filled one after the other, with
// a table of where each begins and its size, so a long log costs little
// more than its text (no block is ever moved or left half empty but the
// last). Indexes start at 0; -1 is "none".
#pragma once

#include "platform/ui/row_keys.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class ListModel {
public:
    int count() const { return static_cast<int>(sizes_.size()); }
    // Entry i (0 <= i < count()).
    std::string_view entry(int i) const {
        const std::size_t at = starts_[static_cast<std::size_t>(i)];
        return std::string_view(blocks_[at / kBlock].get() + at % kBlock,
                                sizes_[static_cast<std::size_t>(i)]);
    }

    // Appends text cut to 255 bytes; its index, or -1 when memory ran out.
    int add(std::string_view text);
    // Empties the list and gives its memory back.
    void reset();

    int current() const { return current_; }
    // Selects entry i (-1 or an index out of range: none) and scrolls it
    // wholly into sight. 1 when i was an entry.
    int select(int i);
    // The entry a key moves the selection to (-1: there are no entries).
    int afterKey(RowKey key) const { return rowAfterKey(key, current_, count(), page()); }

    // The rows that fit wholly in sight (0 when not even one does); keeps
    // the top in range. Scrolling and paging count at least one row.
    void setPage(int rows);
    int page() const { return page_ > 0 ? page_ : 1; }
    int top() const { return top_; }
    // Scrolls so entry i is the top one, as far as the entries go.
    void setTop(int i);
    int maxTop() const;
    // Whether entry i lies wholly inside the rows in sight.
    bool inSight(int i) const { return i >= 0 && i < count() && i >= top_ && i < top_ + page(); }
    // Whether there are more entries than rows that fit.
    bool overflows() const { return count() > page_; }

    // The first entry after start (-1 or out of range: from the top),
    // wrapping, that begins with text (exact: that is text), letter case
    // ignored; -1 when none does.
    int find(int start, std::string_view text, bool exact) const;

private:
    static constexpr std::size_t kBlock = 64 * 1024; // holds many entries of 255 bytes
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlock;         // bytes used in the last block
    std::vector<std::uint32_t> starts_; // block * kBlock + place in it
    std::vector<std::uint8_t> sizes_;   // entries are at most 255 bytes
    int current_ = -1;
    int top_ = 0;
    int page_ = 0;
};

} // namespace platform
