// The route tree: every route traced since the main window opened, merged
// into one tree in the main window's tree view, and the images that tell
// each node's response time.
//
// The tree view holds the nodes; nothing else keeps a copy. The root,
// "<LocalHost>", is the only top-level node. A hop node's label is
// "(address)" or "(address) name" (hop_label.h); its item value is dnsDone,
// 1 once a reverse lookup labelled it. Siblings stand in byte order of their
// labels, fixed when inserted.
//
// Threads: initRouteTree and createBandImages run on the UI thread while the
// main window initialises. The cursor runs on the worker of a trace: the
// view work of a reply is carried out on the UI thread while the worker
// waits, in two steps at most (before and after the reverse lookup), so
// every change keeps its order and only the lookup runs on the worker.
#pragma once

#include "platform/ui/ui.h"
#include "routetree/hop_label.h"
#include "routetree/latency_band.h"

#include <cstdint>

// ---- Band images ------------------------------------------------------------

// The image list of the ten band images: hop images of bands 0..4, then
// destination images of bands 0..4. Owned by the main window, which destroys
// it after its modal run; nullptr until createBandImages.
extern platform::ImageList BandImages;

// Makes BandImages from the icons 113..117 and 121..125 of the program's
// module instance, keeps the index of each, and attaches the list to the
// main window's route tree view as its normal image list.
void createBandImages(platform::Window window);

// ImageList_Destroy on BandImages if it was made; BandImages is nullptr after.
void destroyBandImages();

// The index of the hop image, or of the destination image, of the band of ms.
int hopBandImage(std::uint32_t ms);
int destinationBandImage(std::uint32_t ms);

// ---- The tree ---------------------------------------------------------------

// The root node, written once by initRouteTree.
extern platform::TreeItem rootNode;

// Empties the main window's route tree view and gives it the root.
void initRouteTree(platform::Window window);

// The child of parent whose label carries the address hopText, or nullptr.
// The whole scan runs on the UI thread as one step.
platform::TreeItem findChildByAddress(platform::Window view, platform::TreeItem parent,
                                      const char* hopText);

// Redraws the whole view before returning.
void repaintTree(platform::Window view);

// ---- The cursor of one trace -------------------------------------------------

// Where one trace stands in the tree. Bind it to the main window's view with
// routeCursorFor, then startAtRoot; it lives for one trace.
struct RouteCursor {
    platform::Window view = nullptr;
    platform::TreeItem currentNode = nullptr; // the latest reply's node, or the root
    platform::TreeItem parentNode = nullptr;  // where this trace last inserted
    std::int32_t depth = 0;                   // replies recorded: currentNode's level
};

// A cursor bound to the route tree view of the main window.
RouteCursor routeCursorFor(platform::Window mainWindow);

// Puts the cursor on the root at the start of a trace.
void startAtRoot(RouteCursor* cursor);

// Merges one echo reply: finds the node of hopText under the current node,
// or inserts one, moves onto it and sets its image from averageMs; opens,
// selects and repaints within the first MaxExpand levels; labels it by a
// reverse lookup of hopAddress (network order) when DoDNS is on and the node
// has had none. Needs the socket layer started.
void recordHop(RouteCursor* cursor, std::uint32_t hopAddress, const char* hopText,
               std::uint32_t averageMs);

// Gives the current node the destination image of averageMs.
void markDestination(RouteCursor* cursor, std::uint32_t averageMs);
