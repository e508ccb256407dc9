// The RouteTree in the main window's tree view: its root, the sibling scan
// that finds a hop's node, and the cursor that merges one trace into it.
#include "routetree/route_tree.h"

#include "resources/resource.h"
#include "settings/settings_store.h"

#include <string>

using namespace platform;

namespace {

constexpr std::uint32_t kImages = TVIF_IMAGE | TVIF_SELECTEDIMAGE;

// The sibling scan's test: the child whose label carries the hop text.
bool labelCarries(std::string_view label, const void* hopText) {
    return labelAddress(label) == *static_cast<const std::string_view*>(hopText);
}

// The test of a level against the live MaxExpand, signed as the setting is.
bool withinMaxExpand(std::int32_t depth) {
    return depth <= static_cast<std::int32_t>(SettingsValues.MaxExpand.load());
}

bool doDnsOn() {
    return SettingsValues.DoDNS.load() != 0;
}

// One reply's tree work up to its lookup, run on the UI thread as one step
// (a reply without a lookup needs no other), and what the worker is to do
// after it.
struct HopStep {
    RouteCursor* cursor;
    const char* hopText;
    std::uint32_t averageMs;
    TreeItem node;  // the reply's node, or nullptr when the view refused it
    bool revisit;   // node was found, not inserted
    bool needsName; // a reverse lookup is to label node
};

// A node met again: select it within MaxExpand, then see whether it is
// still to be looked up. Without a lookup its image is written here, in the
// same step; with one, together with the lookup's result.
void revisitNode(HopStep* step, TreeItem found) {
    RouteCursor* cursor = step->cursor;
    cursor->currentNode = found;
    cursor->depth++;
    if (withinMaxExpand(cursor->depth)) {
        treeSelect(cursor->view, found);
        repaintTree(cursor->view);
    }
    TreeItemFields dns;
    dns.mask = TVIF_PARAM;
    treeGetItem(cursor->view, found, &dns);
    step->node = found;
    step->revisit = true;
    step->needsName = doDnsOn() && dns.param == 0;
    if (!step->needsName) {
        TreeItemFields image;
        image.mask = kImages;
        image.image = image.selectedImage = hopBandImage(step->averageMs);
        treeSetItem(cursor->view, found, image);
    }
}

// A new node under the current one, showing its address at once. When the
// view refuses the node the cursor stays where it is, so the trace goes on
// below a real node.
void insertNode(HopStep* step) {
    RouteCursor* cursor = step->cursor;
    TreeItemFields flag;
    flag.mask = TVIF_CHILDREN;
    flag.children = 1;
    treeSetItem(cursor->view, cursor->currentNode, flag);

    TreeItemFields node;
    node.mask = TVIF_TEXT | kImages | TVIF_CHILDREN | TVIF_PARAM;
    node.text = plainHopLabel(step->hopText);
    node.image = node.selectedImage = hopBandImage(step->averageMs);
    TreeItem added = treeInsertSorted(cursor->view, cursor->currentNode, node);
    step->node = added;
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
    step->needsName = doDnsOn();
}

// Finds or inserts the reply's node. On the UI thread, so the scan and the
// changes cross threads once and no paint comes between them.
void placeHop(void* arg) {
    HopStep* step = static_cast<HopStep*>(arg);
    TreeItem found =
        findChildByAddress(step->cursor->view, step->cursor->currentNode, step->hopText);
    if (found != nullptr)
        revisitNode(step, found);
    else
        insertNode(step);
}

// The write after the lookup, with its label when there was one. A new
// node's image stays; a revisited one takes this reply's image, and only a
// new node is repainted, the view redrawing a revisited one on its own.
struct NodeWrite {
    HopStep* step;
    TreeItemFields fields;
};

void writeNode(void* arg) {
    NodeWrite* write = static_cast<NodeWrite*>(arg);
    RouteCursor* cursor = write->step->cursor;
    treeSetItem(cursor->view, write->step->node, write->fields);
    if (!write->step->revisit && withinMaxExpand(cursor->depth))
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

// Walks parent's children first to last, reading each label, and stops at
// the first that carries hopText: one step on the UI thread, which copies no
// label.
TreeItem findChildByAddress(Window view, TreeItem parent, const char* hopText) {
    const std::string_view text(hopText); // measured once for the whole scan
    return treeFindChild(view, parent, labelCarries, &text);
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
    HopStep step{cursor, hopText, averageMs, nullptr, false, false};
    callOnUiThread(placeHop, &step);
    if (step.node == nullptr || !step.needsName)
        return;
    NodeWrite write{&step, {}};
    if (step.revisit) {
        write.fields.mask = kImages;
        write.fields.image = write.fields.selectedImage = hopBandImage(averageMs);
    }
    if (step.needsName) {
        write.fields.mask |= TVIF_TEXT | TVIF_PARAM;
        write.fields.text = labelByReverseLookup(hopAddress, hopText);
        write.fields.param = 1;
    }
    callOnUiThread(writeNode, &write);
}

void markDestination(RouteCursor* cursor, std::uint32_t averageMs) {
    TreeItemFields write;
    write.mask = kImages;
    write.image = write.selectedImage = destinationBandImage(averageMs);
    treeSetItem(cursor->view, cursor->currentNode, write);
}
