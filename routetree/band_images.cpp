// BandImages: the one image list of the ten band images, and the index each
// image got when it was appended.
#include "routetree/route_tree.h"

#include "resources/resource.h"

namespace {

static_assert(kBandCount == res::BandCount);

// The indexes the list gave back, written once by createBandImages.
int hopImages[kBandCount];
int destinationImages[kBandCount];

} // namespace

platform::ImageList BandImages = nullptr;

void createBandImages(platform::Window window) {
    BandImages = platform::imageListCreate(16, 16, platform::ILC_COLOR16, 11, 11);
    platform::Instance instance = platform::moduleInstance();
    for (int i = 0; i < 2 * kBandCount; i++) {
        // Hop icons of bands 0..4 first, then the destination icons.
        int id = i < kBandCount ? res::HopIcon0 + i : res::DestinationIcon0 + i - kBandCount;
        platform::Icon icon = platform::loadIcon(instance, id);
        int index = platform::imageListAddIcon(BandImages, icon);
        if (i < kBandCount)
            hopImages[i] = index;
        else
            destinationImages[i - kBandCount] = index;
        platform::destroyIcon(icon);
    }
    platform::treeSetImageList(platform::dialogItem(window, res::RouteTreeView), BandImages);
}

int hopBandImage(std::uint32_t ms) {
    return hopImages[latencyBand(ms)];
}

int destinationBandImage(std::uint32_t ms) {
    return destinationImages[latencyBand(ms)];
}

void destroyBandImages() {
    if (BandImages == nullptr)
        return;
    platform::imageListDestroy(BandImages);
    BandImages = nullptr;
}
