// Leak reports the window test programs ignore when built with the leak
// sanitizer: the font configuration library keeps its caches until the
// process ends. The sanitizer looks this function up by name. (LSAN_OPTIONS
// in a test's ENVIRONMENT would not do: gtest_discover_tests keeps only the
// first variable of an ENVIRONMENT list in CMake 3.25.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
