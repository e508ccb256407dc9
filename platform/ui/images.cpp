// Icons loaded from a module's resources and image lists of equal-sized
// pictures that views index. An image list knows the views that show it, so
// that destroying it leaves them without images rather than with dangling
// ones.
#include "platform/ui/dialog_widget.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <memory>

namespace platform {

// Turns icon resources into pictures once and hands them to dialogs as window icons or to image
// lists as pixmaps. An icon's images stay in the cache, while a list stores its own converted copy
// at the list's size, with a description under the same index. Loading, changing and querying go
// through onUi or onUiOr, so the cache and the registry of live lists need no lock. The two
// pointer helpers at the end run directly on the caller's thread. A view must be attached through
// imageListShow to be repainted on additions and told when its list is destroyed.
struct IconObject {
    const IconResource* resource = nullptr;
    std::vector<QImage> images;
};

struct ImageListObject {
    int cx = 16, cy = 16;
    std::vector<QPixmap> pixmaps;
    std::vector<std::string> descriptions;
    // Not owned; imageListShow alone adds and removes entries.
    std::vector<WindowObject*> views;
};

namespace {

// Icons from resources are shared: one object per module and id, kept for
// the whole run.
std::map<std::pair<Instance, int>, std::unique_ptr<IconObject>>& iconCache() {
    static auto* cache = new std::map<std::pair<Instance, int>, std::unique_ptr<IconObject>>;
    return *cache;
}

std::vector<ImageListObject*>& liveLists() {
    static std::vector<ImageListObject*> lists;
    return lists;
}

// Compares addresses before anything is dereferenced, so the handle of a destroyed list can be
// refused without touching its memory.
bool listIsLive(ImageListObject* list) {
    auto& all = liveLists();
    return list && std::find(all.begin(), all.end(), list) != all.end();
}

QImage imageOf(const IconImage& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    // Pixels lie row by row: with width 16, the pixel at x 3, y 2 is element 2 * 16 + 3 = 35.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            image.setPixel(x, y, picture.pixels[y * picture.width + x]);
    return image;
}

// The icon's picture of size cx x cy, else its largest scaled to that size.
QImage pictureOfSize(const IconObject* icon, int cx, int cy) {
    const QImage* best = nullptr;
    for (const QImage& i : icon->images) {
        if (i.width() == cx && i.height() == cy)
            return i;
        // Only width ranks the candidates, and the first of equal width wins. With pictures 16 and
        // 48 wide, a 32 x 32 request scales the 48 one down.
        if (!best || i.width() > best->width())
            best = &i;
    }
    // An icon without pictures yields a null image, which imageListAddIcon reports as -1.
    return best ? best->scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : QImage();
}

} // namespace

Icon loadIcon(Instance module, int id) {
    return onUi([&]() -> Icon {
        if (!module)
            return nullptr;
        auto key = std::make_pair(module, id);
        auto& cache = iconCache();
        if (auto it = cache.find(key); it != cache.end())
            return it->second.get();
        for (int i = 0; i < module->iconCount; ++i) {
            const IconResource& r = module->icons[i];
            if (r.id != id)
                continue;
            auto icon = std::make_unique<IconObject>();
            icon->resource = &r;
            for (int k = 0; k < r.imageCount; ++k)
                icon->images.push_back(imageOf(r.images[k]));
            // The plain pointer must be taken before the move, which leaves icon empty.
            Icon handle = icon.get();
            cache.emplace(key, std::move(icon));
            return handle;
        }
        return nullptr;
    });
}

// Frees nothing, because the cache owns the object and hands the same one to later loads.
int destroyIcon(Icon icon) {
    return icon ? 1 : 0;
}

void setWindowIcon(Window window, int kind, Icon icon) {
    onUi([&] {
        WindowObject* w = live(window);
        // The kind test is what makes the cast to DialogObject below valid.
        if (!w || w->kind != WindowKind::Dialog || !icon)
            return;
        // One icon holds both sizes; the small and the big request set the same.
        (void)kind;
        QIcon qicon;
        for (const QImage& i : icon->images)
            qicon.addPixmap(QPixmap::fromImage(i));
        static_cast<DialogObject*>(w)->top->setWindowIcon(qicon);
    });
}

ImageList imageListCreate(int cx, int cy, std::uint32_t flags, int initial, int grow) {
    (void)flags; // every list keeps full colour and the icons' transparency
    (void)grow;
    return onUi([&]() -> ImageList {
        if (cx <= 0 || cy <= 0)
            return nullptr;
        auto* list = new ImageListObject;
        list->cx = cx;
        list->cy = cy;
        // A negative initial becomes 0 first; cast directly to size_t it would turn into an
        // enormous reservation.
        list->pixmaps.reserve(static_cast<std::size_t>(std::max(0, initial)));
        liveLists().push_back(list);
        return list;
    });
}

int imageListAddIcon(ImageList list, Icon icon) {
    // The failure value is -1 because 0 is the index of the first picture.
    return onUiOr(-1, [&] {
        if (!listIsLive(list) || !icon)
            return -1;
        QImage picture = pictureOfSize(icon, list->cx, list->cy);
        if (picture.isNull())
            return -1;
        list->pixmaps.push_back(QPixmap::fromImage(picture));
        list->descriptions.push_back(
            icon->resource && icon->resource->description ? icon->resource->description : "");
        for (WindowObject* v : list->views)
            if (v->widget)
                v->widget->update();
        return static_cast<int>(list->pixmaps.size()) - 1;
    });
}

int imageListCount(ImageList list) {
    return onUi([&] { return listIsLive(list) ? static_cast<int>(list->pixmaps.size()) : 0; });
}

std::string imageListDescription(ImageList list, int index) {
    return onUi([&] {
        if (!listIsLive(list) || index < 0 || index >= static_cast<int>(list->descriptions.size()))
            return std::string();
        return list->descriptions[static_cast<std::size_t>(index)];
    });
}

int imageListDestroy(ImageList list) {
    return onUi([&] {
        if (!listIsLive(list))
            return 0;
        auto& all = liveLists();
        // Unregistered first, so that a call made with this handle while the views are being told
        // is already refused.
        all.erase(std::find(all.begin(), all.end(), list));
        // Iterates over a copy, since a view that detaches through imageListShow erases itself
        // from list->views.
        std::vector<WindowObject*> views = list->views;
        for (WindowObject* v : views) {
            if (v->kind == WindowKind::TreeView)
                treeLostImages(v);
            else if (v->kind == WindowKind::ListView)
                listViewLostImages(v);
        }
        delete list;
        return 1;
    });
}

// The result points into the vector: a later add may reallocate it and destroying the list ends
// it, so fetch it anew for each use. Liveness is not checked here.
const QPixmap* imageListPixmap(ImageListObject* list, int index) {
    if (!list || index < 0 || index >= static_cast<int>(list->pixmaps.size()))
        return nullptr;
    return &list->pixmaps[static_cast<std::size_t>(index)];
}

ImageListObject* imageListShow(ImageListObject** shown, ImageListObject* list, WindowObject* view) {
    ImageListObject* old = *shown;
    // The old list is dereferenced, so *shown must be null or a list still alive. Removing before
    // adding keeps the view listed once even when the same list is set again.
    if (old) {
        auto& v = old->views;
        v.erase(std::remove(v.begin(), v.end(), view), v.end());
    }
    *shown = list;
    if (list)
        list->views.push_back(view);
    return old;
}

} // namespace platform
