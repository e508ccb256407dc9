// The list box's rules: entries, selection, top entry and searches.
#include "platform/ui/list_model.h"

#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace platform {

namespace {

// Letter case ignored the way the list compares: ASCII letters fold.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

int ListModel::add(std::string_view text) {
    std::string t = cutText(text);
    try {
        // An entry never straddles two blocks; if the rest of the last one is too short, it stays
        // unused and a new block begins.
        if (kBlock - used_ < t.size()) {
            if (blocks_.size() >= (std::size_t{1} << 32) / kBlock)
                return -1; // where entries begin is kept in 32 bits
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            used_ = 0;
        }
        // The start counts across all blocks: in the third block with 10 bytes used it is 2 *
        // kBlock + 10.
        starts_.push_back(static_cast<std::uint32_t>((blocks_.size() - 1) * kBlock + used_));
        try {
            sizes_.push_back(static_cast<std::uint8_t>(t.size()));
        } catch (const std::bad_alloc&) {
            // Keeps starts_ and sizes_ equally long, so a failed add leaves no half entry.
            starts_.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::copy(t.begin(), t.end(), blocks_.back().get() + used_);
    used_ += t.size();
    return count() - 1;
}

void ListModel::reset() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    // Marks the space as full, so the next text opens a new block.
    used_ = kBlock;
    starts_.clear();
    starts_.shrink_to_fit();
    sizes_.clear();
    sizes_.shrink_to_fit();
    current_ = -1;
    top_ = 0;
}

int ListModel::select(int i) {
    // An index out of range clears the selection but leaves the top entry alone.
    if (i < 0 || i >= count()) {
        current_ = -1;
        return 0;
    }
    current_ = i;
    setTop(topShowing(i, top_, page()));
    return 1;
}

int ListModel::maxTop() const {
    // Ten entries on a page of four give 6; three entries give 0.
    return std::max(0, count() - page());
}

void ListModel::setTop(int i) {
    top_ = std::clamp(i, 0, maxTop());
}

void ListModel::setPage(int rows) {
    page_ = std::max(0, rows);
    // A larger page lowers maxTop, so the old top is clamped again.
    setTop(top_);
}

int ListModel::find(int start, std::string_view text, bool exact) const {
    int n = count();
    if (start < -1 || start >= n)
        start = -1;
    // Begins after start, wraps and tests start itself last: with n 5 and start 3 the order is 4,
    // 0, 1, 2, 3. An empty list skips the loop, and so the modulo by zero.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        std::string_view e = entry(i);
        if (exact ? sameIgnoringCase(e, text)
                  : (e.size() >= text.size() && sameIgnoringCase(e.substr(0, text.size()), text)))
            return i;
    }
    return -1;
}

} // namespace platform
