// Loadable modules, found by their Windows-style names.
//
// A name such as "ICMP.DLL" maps to a file name by lower-casing it and
// replacing a ".dll" ending with ".so" ("ICMP.DLL" -> "icmp.so"). Only bare
// names are taken: a name with a '/' is not loaded. The file is searched in
//   1. the module directory set with setModuleDirectory(), if any;
//   2. the folder of the running executable;
//   3. ../lib/hopskein relative to that folder (the installed layout).
// The first file that exists is the one loaded; if it fails to load, the
// search stops there.
#pragma once

namespace platform {

using ModuleHandle = void*;

// SetDllDirectoryA: dir is searched first from now on; nullptr or "" clears it.
void setModuleDirectory(const char* dir);

// LoadLibraryA: the module's handle, or nullptr with the last error EINVAL
// (not a bare name), ENOENT (found nowhere) or kModuleLoadFailed (found but
// refused; systemMessage() gives the loader's reason).
ModuleHandle loadModule(const char* name);

// GetProcAddress: the address of an exported symbol, or nullptr.
void* moduleEntry(ModuleHandle module, const char* name);

// FreeLibrary: releases one load; nonzero on success.
int freeModule(ModuleHandle module);

// The folder of the running executable, without a trailing '/'.
const char* executableDirectory();

} // namespace platform
