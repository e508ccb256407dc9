// Leak reports the window test programs ignore when built with the leak
// sanitizer: the font configuration library keeps its caches until the
// process ends. The sanitizer looks this function up by name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
