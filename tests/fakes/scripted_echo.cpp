// A stand-in for icmp.so that plays a script instead of sending packets, for
// tests that need replies no network gives on demand. It has the echo
// library's C interface and is loaded the same way, through the module
// directory.
//
// The script is read when a handle opens, from $HOPSKEIN_ECHO_SCRIPT (or the
// file named by $HOPSKEIN_ECHO_SCRIPT_FILE): entries separated by ';' or new
// lines, each optionally repeated as N*ENTRY.
//   reply ADDRESS STATUS RTT [TTL]  one reply record (data echoed for status 0)
//   fail CODE                       the send fails with last error CODE
//   sleep MS                        waits, then plays the next entry in the same send
//   open-fails CODE                 IcmpCreateFile fails with CODE
//   close-fails CODE                IcmpCloseHandle fails with CODE
// A send past the end of the script fails with IP_REQ_TIMED_OUT at once.
//
// With $HOPSKEIN_ECHO_RECORD set, every call appends a line to that file:
//   open | send ttl=T timeout=MS size=N dest=A.B.C.D data=ok|bad | close
//
// Built with FAKE_ECHO_WITHOUT_SEND, the module lacks IcmpSendEcho.
#include "platform/echo.h"
#include "platform/errors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Entry {
    std::string kind;
    std::uint32_t address = 0;
    std::uint32_t value = 0; // status, code or milliseconds
    std::uint32_t roundTripMs = 0;
    std::uint32_t ttl = 64;
};

struct Script {
    std::vector<Entry> entries;
    std::size_t next = 0;
    bool openFails = false, closeFails = false;
    std::uint32_t openCode = 0, closeCode = 0;
};

Entry parseEntry(const std::string& text) {
    std::istringstream in(text);
    Entry e;
    std::string address;
    in >> e.kind;
    if (e.kind == "reply") {
        in >> address >> e.value >> e.roundTripMs;
        if (!(in >> e.ttl))
            e.ttl = 64;
        inet_pton(AF_INET, address.c_str(), &e.address);
    } else {
        in >> e.value;
    }
    return e;
}

std::string scriptText() {
    if (const char* text = std::getenv("HOPSKEIN_ECHO_SCRIPT"))
        return text;
    if (const char* path = std::getenv("HOPSKEIN_ECHO_SCRIPT_FILE")) {
        std::ifstream file(path);
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }
    return {};
}

void readScript(Script* script) {
    std::string text = scriptText();
    for (char& c : text)
        if (c == '\n')
            c = ';';
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ';');) {
        if (item.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        unsigned long times = 1;
        if (std::size_t star = item.find('*'); star != std::string::npos) {
            times = std::strtoul(item.c_str(), nullptr, 10);
            item.erase(0, star + 1);
        }
        Entry e = parseEntry(item);
        if (e.kind == "open-fails") {
            script->openFails = true;
            script->openCode = e.value;
        } else if (e.kind == "close-fails") {
            script->closeFails = true;
            script->closeCode = e.value;
        } else {
            script->entries.insert(script->entries.end(), times, e);
        }
    }
}

void record(const std::string& line) {
    if (const char* path = std::getenv("HOPSKEIN_ECHO_RECORD")) {
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

[[maybe_unused]] bool payloadIsOurs(const void* data, std::uint16_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::uint16_t i = 0; i < size; ++i)
        if (p[i] != 0x20 + i % 94)
            return false;
    return true;
}

[[maybe_unused]] std::uint32_t answer(const Entry& e, const void* data, std::uint16_t size,
                                      void* buffer) {
    if (e.kind == "fail") {
        SetLastError(e.value);
        return 0;
    }
    ICMP_ECHO_REPLY reply{};
    reply.Address = e.address;
    reply.Status = e.value;
    reply.RoundTripTime = e.roundTripMs;
    reply.Reserved = 1;
    reply.Options.Ttl = static_cast<std::uint8_t>(e.ttl);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (e.value == IP_SUCCESS) {
        reply.DataSize = size;
        reply.Data = bytes + sizeof reply;
        std::memcpy(bytes + sizeof reply, data, size);
    }
    std::memcpy(buffer, &reply, sizeof reply);
    return 1;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) IcmpHandle IcmpCreateFile(void) {
    record("open");
    auto* script = new Script;
    readScript(script);
    if (script->openFails) {
        SetLastError(script->openCode);
        delete script;
        return ICMP_INVALID_HANDLE;
    }
    return script;
}

__attribute__((visibility("default"))) int IcmpCloseHandle(IcmpHandle handle) {
    record("close");
    auto* script = static_cast<Script*>(handle);
    const bool fails = script->closeFails;
    const std::uint32_t code = script->closeCode;
    delete script;
    if (fails) {
        SetLastError(code);
        return 0;
    }
    return 1;
}

#ifndef FAKE_ECHO_WITHOUT_SEND
__attribute__((visibility("default"))) std::uint32_t
IcmpSendEcho(IcmpHandle handle, std::uint32_t destination, const void* data, std::uint16_t size,
             const IP_OPTION_INFORMATION* options, void* replyBuffer, std::uint32_t replySize,
             std::uint32_t timeoutMs) {
    char dest[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &destination, dest, sizeof dest);
    char line[160];
    std::snprintf(line, sizeof line, "send ttl=%u timeout=%u size=%u dest=%s data=%s",
                  options ? options->Ttl : 64u, timeoutMs, size, dest,
                  payloadIsOurs(data, size) ? "ok" : "bad");
    record(line);
    if (replySize < sizeof(ICMP_ECHO_REPLY) + size) {
        SetLastError(IP_BUF_TOO_SMALL);
        return 0;
    }
    auto* script = static_cast<Script*>(handle);
    while (script->next < script->entries.size()) {
        const Entry& e = script->entries[script->next++];
        if (e.kind != "sleep")
            return answer(e, data, size, replyBuffer);
        std::this_thread::sleep_for(std::chrono::milliseconds(e.value));
    }
    SetLastError(IP_REQ_TIMED_OUT);
    return 0;
}
#endif

} // extern "C"
