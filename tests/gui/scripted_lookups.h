// Reverse lookups scripted by a test, for what no resolver does on demand:
// answering while the test changes something in the middle of a lookup.
//
// While a script is set, every reverse lookup of the test program
// (getnameinfo, which this file's program defines over the C library's) runs
// the script's action on the looking-up thread, then answers from its names
// and never asks the system's resolver: an address without a name fails as
// one the resolver does not know. With no script set, lookups go to the C
// library as usual.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lookups {

struct Script {
    std::map<std::string, std::string> names;              // dotted address -> name
    std::function<void(const std::string& dotted)> during; // may be empty
};

// Sets the script for the lookups that follow; the destructor clears it.
class Scripted {
public:
    explicit Scripted(Script script);
    ~Scripted();
    Scripted(const Scripted&) = delete;
    Scripted& operator=(const Scripted&) = delete;
};

// The addresses looked up under the present script, in order.
std::vector<std::string> asked();

} // namespace lookups
