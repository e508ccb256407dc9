// Loadable modules over dlopen, found by Windows-style names in the module
// directory, beside the executable, or in the installed library folder.
#include "platform/modules.h"

#include "platform/errors.h"

#include <cctype>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {

namespace {
// Guards moduleDirectory, which one thread may set while another loads.
std::mutex directoryLock;
std::string moduleDirectory;

// "ICMP.DLL" -> "icmp.so"; empty for a name that is not a bare file name.
std::string moduleFileName(const char* name) {
    std::string file;
    for (const char* p = name; *p; ++p) {
        if (*p == '/')
            return {};
        // tolower is undefined for negative values other than EOF, so a plain char goes through
        // unsigned char first.
        file += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    if (file == "." || file == "..")
        return {};
    // "icmp.dll" has 8 characters, so the 4 from offset 4 are replaced, giving "icmp.so"; a name
    // that is only ".dll" stays as it is.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dll") == 0)
        file.replace(file.size() - 4, 4, ".so");
    return file;
}

std::string findExecutableDirectory() {
    char path[4096];
    // readlink adds no terminator, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string dir(path, static_cast<std::size_t>(n));
    std::size_t slash = dir.rfind('/');
    return slash == 0 ? std::string("/") : slash == std::string::npos ? "." : dir.substr(0, slash);
}
} // namespace

void setModuleDirectory(const char* dir) {
    std::lock_guard<std::mutex> hold(directoryLock);
    moduleDirectory = dir ? dir : "";
}

const char* executableDirectory() {
    // Initialised once, even with several threads calling, so the returned pointer stays valid
    // after the call.
    static const std::string dir = findExecutableDirectory();
    return dir.c_str();
}

ModuleHandle loadModule(const char* name) {
    std::string file = name ? moduleFileName(name) : std::string();
    if (file.empty()) {
        SetLastError(EINVAL);
        return nullptr;
    }
    std::string first;
    {
        // Copies the directory and releases the lock before dlopen, whose module initialisers
        // could otherwise deadlock by calling setModuleDirectory.
        std::lock_guard<std::mutex> hold(directoryLock);
        first = moduleDirectory;
    }
    std::string exe = executableDirectory();
    for (const std::string& dir : {first, exe, exe + "/../lib/hopskein"}) {
        // An unset directory would otherwise turn into "/icmp.so" and search the root folder.
        if (dir.empty())
            continue;
        std::string path = dir + "/" + file;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* why = dlerror();
            setModuleLoadFailed(why ? why : path.c_str());
        }
        return module;
    }
    SetLastError(ENOENT);
    return nullptr;
}

void* moduleEntry(ModuleHandle module, const char* name) {
    // dlsym takes a null handle as RTLD_DEFAULT on Linux and would search the whole program's
    // symbols.
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

int freeModule(ModuleHandle module) {
    return module && dlclose(module) == 0 ? 1 : 0;
}

} // namespace platform
