// The About dialog: the legend of the route tree's node images, the home
// page line and a Close button.
#include "app/dialogs.h"

#include "resources/resource.h"
#include "routetree/route_tree.h"

using namespace platform;

namespace {

// One legend row: its text, and a time of its band for the kind of node.
struct LegendRow {
    const char* text;
    bool destination;
    std::uint32_t ms;
};

constexpr LegendRow kLegend[] = {
    {"0 - 199ms Response time from a Hop", false, 0},
    {"200 - 399ms Response time from a Hop", false, 200},
    {"400 - 599ms Response time from a Hop", false, 400},
    {"600 - 799ms Response time from a Hop", false, 600},
    {"800 - ???ms Response time from a Hop", false, 800},
    {"0 - 199ms Response time from Destination", true, 0},
    {"200 - 399ms Response time from Destination", true, 200},
    {"400 - 599ms Response time from Destination", true, 400},
    {"600 - 799ms Response time from Destination", true, 600},
    {"800 - ???ms Response time from Destination", true, 800},
};

static_assert(sizeof kLegend / sizeof kLegend[0] == 2 * kBandCount);

// WM_INITDIALOG: centred without offset or activation, the legend filled,
// the focus to the first tab stop (the Close button).
INT_PTR initAboutDialog(Window dialog) {
    centreOnScreen(dialog, 0, SWP_NOACTIVATE);
    fillIconLegend(dialog);
    return TRUE;
}

} // namespace

void fillIconLegend(Window dialog) {
    Window list = dialogItem(dialog, res::LegendList);
    listViewSetSmallImageList(list, BandImages);
    listViewInsertColumn(list, 0, 250);
    int row = 0;
    for (const LegendRow& r : kLegend) {
        int image = r.destination ? destinationBandImage(r.ms) : hopBandImage(r.ms);
        listViewInsertItem(list, row++, r.text, image);
    }
}

void showAboutDialog(Instance instance) {
    runOwnerlessDialog(instance, res::AboutDialog, aboutDialogProc);
}

// Command 2 with notification 0 closes: the button, Escape and the close box.
INT_PTR aboutDialogProc(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return initAboutDialog(dialog);
    case WM_PAINT:
        beginPaint(dialog);
        endPaint(dialog);
        return TRUE;
    case WM_COMMAND:
        if (wParam != makeWParam(IDCANCEL, BN_CLICKED))
            return FALSE;
        endDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
