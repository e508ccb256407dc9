// The program's entry: makes the application object and hands the module
// instance, the program's resources, to WinMain. The command line is not
// used.
#include "platform/ui/resource_types.h"
#include "platform/ui/ui.h"

namespace platform {
void startUi(Instance module);
void endUi();
} // namespace platform

int main() {
    platform::startUi(&programResources);
    int code = WinMain(platform::moduleInstance());
    platform::endUi();
    return code;
}
