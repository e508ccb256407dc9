// The RouteTree in the main window's tree view: its root, the sibling scan
// that finds a hop's node, and the cursor that merges one trace into it.
#include "routetree/route_tree.h"

#include "resources/resource.h"
#include "settings/settings_store.h"

#include <string>

using namespace platform;

namespace {

constexpr std::uint32_t kImages = TVIF_IMAGE | TVIF_SELECTEDIMAGE;

// The arguments and result of one sibling scan on the UI thread.
struct ChildScan {
    Window view;
    TreeItem parent;
    const char* hopText;
    TreeItem found;
};

// Walks parent's children first to last and stops at the one whose label
// carries hopText. Runs on the UI thread, so the scan crosses threads once.
void scanChildren(void* arg) {
    ChildScan* scan = static_cast<ChildScan*>(arg);
    TreeItemFields fields;
    fields.mask = TVIF_TEXT;
    for (TreeItem child = treeChild(scan->view, scan->parent); child != nullptr;
         child = treeNextSibling(scan->view, child)) {
        treeGetItem(scan->view, child, &fields);
        if (labelAddress(fields.text) == scan->hopText) {
            scan->found = child;
            return;
        }
    }
}

// The test of a level against the live MaxExpand, signed as the setting is.
bool withinMaxExpand(std::int32_t depth) {
    return depth <= static_cast<std::int32_t>(SettingsValues.MaxExpand.load());
}

bool doDnsOn() {
    return SettingsValues.DoDNS.load() != 0;
}

// A node met again: select it within MaxExpand, then rewrite its image from
// this reply, together with its lookup label if it has had no lookup yet.
void revisitNode(RouteCursor* cursor, TreeItem found, std::uint32_t hopAddress, const char* hopText,
                 std::uint32_t averageMs) {
    cursor->currentNode = found;
    cursor->depth++;
    if (withinMaxExpand(cursor->depth)) {
        treeSelect(cursor->view, found);
        repaintTree(cursor->view);
    }
    TreeItemFields dns;
    dns.mask = TVIF_PARAM;
    treeGetItem(cursor->view, found, &dns);

    TreeItemFields write;
    write.mask = kImages;
    write.image = write.selectedImage = hopBandImage(averageMs);
    if (doDnsOn() && dns.param == 0) {
        write.mask |= TVIF_TEXT | TVIF_PARAM;
        write.text = labelByReverseLookup(hopAddress, hopText);
        write.param = 1;
    }
    treeSetItem(cursor->view, found, write);
}

// A new node under the current one: it shows its address at once, and its
// host name as soon as the lookup has answered. When the view refuses the
// node the cursor stays where it is, so the trace goes on below a real node.
void insertNode(RouteCursor* cursor, std::uint32_t hopAddress, const char* hopText,
                std::uint32_t averageMs) {
    TreeItemFields flag;
    flag.mask = TVIF_CHILDREN;
    flag.children = 1;
    treeSetItem(cursor->view, cursor->currentNode, flag);

    TreeItemFields node;
    node.mask = TVIF_TEXT | kImages | TVIF_CHILDREN | TVIF_PARAM;
    node.text = plainHopLabel(hopText);
    node.image = node.selectedImage = hopBandImage(averageMs);
    TreeItem added = treeInsertSorted(cursor->view, cursor->currentNode, node);
    if (added == nullptr)
        return;
    cursor->parentNode = cursor->currentNode;
    cursor->currentNode = added;
    cursor->depth++;
    if (withinMaxExpand(cursor->depth)) {
        treeExpand(cursor->view, cursor->parentNode);
        treeSelect(cursor->view, added);
        repaintTree(cursor->view);
    }
    if (!doDnsOn())
        return;
    TreeItemFields label;
    label.mask = TVIF_TEXT | TVIF_PARAM;
    label.text = labelByReverseLookup(hopAddress, hopText);
    label.param = 1;
    treeSetItem(cursor->view, added, label);
    if (withinMaxExpand(cursor->depth))
        repaintTree(cursor->view);
}

} // namespace

TreeItem rootNode = nullptr;

void initRouteTree(Window window) {
    Window view = dialogItem(window, res::RouteTreeView);
    treeDeleteAll(view);
    TreeItemFields root;
    root.mask = TVIF_TEXT | kImages | TVIF_CHILDREN;
    root.text = "<LocalHost>";
    rootNode = treeInsertSorted(view, nullptr, root);
}

TreeItem findChildByAddress(Window view, TreeItem parent, const char* hopText) {
    ChildScan scan{view, parent, hopText, nullptr};
    callOnUiThread(scanChildren, &scan);
    return scan.found;
}

void repaintTree(Window view) {
    invalidateRect(view, nullptr, 1);
    updateWindow(view);
}

RouteCursor routeCursorFor(Window mainWindow) {
    RouteCursor cursor;
    cursor.view = dialogItem(mainWindow, res::RouteTreeView);
    return cursor;
}

void startAtRoot(RouteCursor* cursor) {
    cursor->currentNode = rootNode;
    cursor->parentNode = nullptr;
    cursor->depth = 0;
}

void recordHop(RouteCursor* cursor, std::uint32_t hopAddress, const char* hopText,
               std::uint32_t averageMs) {
    TreeItem found = findChildByAddress(cursor->view, cursor->currentNode, hopText);
    if (found != nullptr)
        revisitNode(cursor, found, hopAddress, hopText, averageMs);
    else
        insertNode(cursor, hopAddress, hopText, averageMs);
}

void markDestination(RouteCursor* cursor, std::uint32_t averageMs) {
    TreeItemFields write;
    write.mask = kImages;
    write.image = write.selectedImage = destinationBandImage(averageMs);
    treeSetItem(cursor->view, cursor->currentNode, write);
}
