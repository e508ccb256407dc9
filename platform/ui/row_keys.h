// The keys that move the selection through the rows of a list box or a
// tree view, and where each takes it. Plain C++: the models use it, the
// widgets map their key events onto it.
#pragma once

#include <algorithm>

namespace platform {

enum class RowKey { Up, Down, PageUp, PageDown, Home, End };

// The row a key selects from row current (-1: none selected) among count
// rows with page whole rows in sight; -1 when there are no rows. Moves stop
// at the first and the last row.
inline int rowAfterKey(RowKey key, int current, int count, int page) {
    if (count <= 0)
        return -1;
    int to = current;
    switch (key) {
    case RowKey::Up:
        to = current - 1;
        break;
    case RowKey::Down:
        to = current + 1;
        break;
    case RowKey::PageUp:
        to = current - page;
        break;
    case RowKey::PageDown:
        to = current + page;
        break;
    case RowKey::Home:
        to = 0;
        break;
    case RowKey::End:
        to = count - 1;
        break;
    }
    return std::clamp(to, 0, count - 1);
}

// The top row that keeps row wholly in sight with page rows shown, moving
// the view as little as it can; top stays when row is in sight already.
inline int topShowing(int row, int top, int page) {
    if (row < top)
        return row;
    if (row >= top + page)
        return row - page + 1;
    return top;
}

} // namespace platform
