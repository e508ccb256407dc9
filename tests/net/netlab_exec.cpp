// netlab_exec: builds the namespace test network, runs one command beside
// it, and tears the network down when the command ends, whatever happened.
// For scripts that test installed programs on the network (the Debian
// package's test). The command learns the network from its environment:
//
//   NETLAB_CLIENT  the client namespace (run in it with `ip netns exec`)
//   NETLAB_DEST    a destination four hops away: r1, r2, r3, the destination
//   NETLAB_HOPS    the addresses that answer a trace to it, in hop order
//
// Usage: netlab_exec COMMAND [ARGUMENT...]   (as root; exits with the
// command's status, 125 when the network could not be built)
#include "tests/net/netlab.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t command = -1;

// Passes an interrupt on to the command; the network is torn down once it
// has ended.
void forward(int signal) {
    if (command > 0)
        kill(command, signal);
}

} // namespace

int main(int argc, char** argv) {
    using namespace netlab;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGUMENT...]\n", argv[0]);
        return 125;
    }
    std::string problem = missingPrerequisite();
    Network net;
    if (problem.empty() && !buildNetwork(&net, &problem))
        problem = "could not build the namespace network:\n" + problem;
    if (!problem.empty()) {
        std::fprintf(stderr, "netlab_exec: %s\n", problem.c_str());
        return 125;
    }
    const std::string hops = std::string(kRouter1) + " " + kRouter2 + " " + kRouter3 + " " + kDestA;
    setenv("NETLAB_CLIENT", net.client.c_str(), 1);
    setenv("NETLAB_DEST", kDestA, 1);
    setenv("NETLAB_HOPS", hops.c_str(), 1);

    struct sigaction pass = {};
    pass.sa_handler = forward;
    sigemptyset(&pass.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &pass, nullptr);
    command = fork();
    if (command == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0, code = 125;
    if (command > 0) {
        while (waitpid(command, &status, 0) < 0 && errno == EINTR) {
        }
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    tearDown(&net);
    return code;
}
