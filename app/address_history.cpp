// The address history and completion; for now only the armed flag.
#include "app/address_history.h"

int completionArmed = 0;

platform::INT_PTR completeAddress(platform::Window) {
    return platform::TRUE;
}

platform::INT_PTR pickHistoryEntry(platform::Window) {
    return platform::TRUE;
}
