# A command beside the test network, for scripts that test installed
# programs on it (scripts/package-test.sh).
add_executable(netlab_exec netlab_exec.cpp)
target_link_libraries(netlab_exec PRIVATE hopskein-netlab)
