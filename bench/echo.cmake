# What IcmpSendEcho adds over the bare round trip, per way to a socket, on the
# namespace network. Needs root: sudo build/NAME/bin/bench_echo [requests]
add_executable(bench_echo echo_bench.cpp)
target_link_libraries(bench_echo PRIVATE hopskein-netlab)
