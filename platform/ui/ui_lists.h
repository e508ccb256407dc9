// The dialog manager's lists and trees: the list box (the log and the
// history), the tree view (the route tree) and the report list view of
// images. As every operation of ui_windows.h: any thread, and the failure
// value (LB_ERR for the list box, 0, nullptr or "" otherwise) for a window
// that is not a live control of the kind or a node that is not one of the
// view's. Each view draws a change on its own within a display frame (16
// ms), so a burst of calls draws once.
#pragma once

#include "platform/ui/ui_windows.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// List box results.
inline constexpr int LB_ERR = -1;
inline constexpr int LB_ERRSPACE = -2;

// Tree item field mask bits (TreeItemFields::mask).
inline constexpr std::uint32_t TVIF_TEXT = 0x0001;
inline constexpr std::uint32_t TVIF_IMAGE = 0x0002;
inline constexpr std::uint32_t TVIF_PARAM = 0x0004;
inline constexpr std::uint32_t TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr std::uint32_t TVIF_CHILDREN = 0x0040;

// ---- List box --------------------------------------------------------------
// Entries are texts of at most 255 bytes. Indexes start at 0. A change is
// drawn by the list on its own within a display frame (so a burst of calls
// draws once); updateWindow draws it before returning.

// LB_ADDSTRING: the new entry's index (at the end: the lists are not
// sorted), or LB_ERR / LB_ERRSPACE.
int listAddString(Window list, const char* text);
// LB_RESETCONTENT
void listResetContent(Window list);
// LB_GETCOUNT, or LB_ERR.
int listCount(Window list);
// LB_GETTEXT: the entry's length and *text, or LB_ERR for a bad index.
int listText(Window list, int index, std::string* text);
// LB_SETCURSEL: selects entry index and scrolls it into view; -1 clears the
// selection. index, or LB_ERR for a bad index (and for -1).
int listSetCurSel(Window list, int index);
// LB_GETCURSEL: the selected entry, or LB_ERR.
int listCurSel(Window list);
// LB_FINDSTRING: the first entry after start (-1: from the top), wrapping,
// that begins with text, letter case ignored; LB_ERR when none does.
int listFindString(Window list, int start, const char* text);
// LB_FINDSTRINGEXACT: as listFindString for the whole entry.
int listFindStringExact(Window list, int start, const char* text);
// LB_GETTOPINDEX: the first visible entry.
int listTopIndex(Window list);

// ---- Tree view -------------------------------------------------------------
// As the list box, the view draws a change on its own within a display
// frame; invalidateRect with updateWindow draws it before returning.

// TVITEM: mask names the fields that count.
struct TreeItemFields {
    std::uint32_t mask = 0;
    std::string text;        // TVIF_TEXT, at most 255 bytes
    int image = 0;           // TVIF_IMAGE
    int selectedImage = 0;   // TVIF_SELECTEDIMAGE
    int children = 0;        // TVIF_CHILDREN: 1 shows an expand button
    std::intptr_t param = 0; // TVIF_PARAM
};

// TVM_DELETEITEM with TVI_ROOT: removes every node.
void treeDeleteAll(Window view);
// TVM_INSERTITEMA with TVI_SORT: a node with fields under parent (nullptr:
// the top level) at its place in byte order of the label among the
// parent's children (after equal labels). Fields not in the mask are 0 / "".
// The new node, or nullptr.
TreeItem treeInsertSorted(Window view, TreeItem parent, const TreeItemFields& fields);
// TVM_SETITEMA: changes the masked fields of item and no others; the view
// redraws the node on its own. 1 on success.
int treeSetItem(Window view, TreeItem item, const TreeItemFields& fields);
// TVM_GETITEMA: fills the fields named in fields->mask. 1 on success.
int treeGetItem(Window view, TreeItem item, TreeItemFields* fields);
// TVM_GETNEXTITEM: TVGN_ROOT, TVGN_CHILD, TVGN_NEXT, TVGN_PARENT,
// TVGN_CARET; nullptr when there is none.
TreeItem treeRoot(Window view);
TreeItem treeChild(Window view, TreeItem item);
// The walk of TVGN_CHILD then TVGN_NEXT with a label read (TVM_GETITEM,
// TVIF_TEXT) at each child, in one step: the first child of item whose
// label match(label, context) accepts, or nullptr. The labels are not
// copied; match runs on the UI thread and must not call this layer.
TreeItem treeFindChild(Window view, TreeItem item,
                       bool (*match)(std::string_view label, const void* context),
                       const void* context);
TreeItem treeNextSibling(Window view, TreeItem item);
TreeItem treeParent(Window view, TreeItem item);
TreeItem treeSelection(Window view);
// TVM_EXPAND with TVE_EXPAND: opens item; an open node stays open. 1 on
// success.
int treeExpand(Window view, TreeItem item);
// TVM_GETITEMSTATE with TVIS_EXPANDED.
int treeIsExpanded(Window view, TreeItem item);
// TVM_SELECTITEM with TVGN_CARET: selects item, opens every collapsed node
// above it and scrolls it into view. 1 on success.
int treeSelect(Window view, TreeItem item);
// TVM_SETIMAGELIST with TVSIL_NORMAL: the list the nodes' images index
// (nullptr: none). The view does not own it. The previous list.
ImageList treeSetImageList(Window view, ImageList list);
// A node's accessible description: the description of its image in the
// view's image list (the legend text of a band image).
std::string treeItemDescription(Window view, TreeItem item);
// TVM_GETCOUNT
int treeCount(Window view);

// ---- List view (report view) ------------------------------------------

// LVM_SETIMAGELIST with LVSIL_SMALL: the list the items' images index. A
// list view of shared image lists never destroys it. The previous list.
ImageList listViewSetSmallImageList(Window view, ImageList list);
// LVM_INSERTCOLUMNA: column index with a width in pixels and no title; the
// new column's index or -1.
int listViewInsertColumn(Window view, int index, int width);
// LVM_INSERTITEMA with LVIF_TEXT | LVIF_IMAGE: the new item's index or -1.
int listViewInsertItem(Window view, int index, const char* text, int image);
// LVM_GETITEMCOUNT, LVM_GETITEMTEXTA, LVM_GETITEM (image), LVM_GETCOLUMNWIDTH.
int listViewCount(Window view);
std::string listViewItemText(Window view, int index);
int listViewItemImage(Window view, int index);
int listViewColumnWidth(Window view, int column);

} // namespace platform
