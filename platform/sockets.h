// The socket layer: start and end, dotted IPv4 texts and name lookups.
//
// Addresses are 32-bit words in network byte order, as in struct in_addr.
// Every function is safe on any thread; nothing returns a static buffer.
//
// Lookup failures set the thread's last error (errors.h) to one of the
// well-known lookup codes below, which lastLookupError() reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu; // INADDR_NONE

// Lookup error codes (WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA).
inline constexpr std::uint32_t kHostNotFound = 11001;
inline constexpr std::uint32_t kTryAgain = 11002;
inline constexpr std::uint32_t kNoRecovery = 11003;
inline constexpr std::uint32_t kNoData = 11004;

// WSAStartup(2.2): 0 on success, else an error code. Every 0 result must be
// matched by one socketsEnd().
int socketsStart();
// WSACleanup: ends one start.
void socketsEnd();
// Starts not yet ended, for tests that check every start is ended.
int socketsStartCount();

// inet_addr: the address of a dotted text (the forms a, a.b, a.b.c and
// a.b.c.d, each part decimal, octal or hex; a blank ends the address, and
// what follows it is not read). kAddressNone for a text it cannot read,
// which is also the value of "255.255.255.255"; 0 for a text that reads as
// 0.0.0.0.
std::uint32_t parseDottedAddress(const char* text);

// inet_ntoa: four decimal numbers joined by points, at most 15 characters.
std::string dottedAddress(std::uint32_t address);

// A hostent: the official name and the IPv4 addresses, first one first.
struct HostEntry {
    std::string officialName;
    std::vector<std::uint32_t> addresses;
};

// gethostbyname: 1 and *entry filled, or 0 and the last error set to a
// lookup code. The official name is the canonical name when the resolver
// gives one, else the name itself. An empty name is not found.
int lookupHostByName(const char* name, HostEntry* entry);

// gethostbyaddr(AF_INET): 1 and entry->officialName set to the address's
// registered name (a name is required; the numeric form never stands in),
// or 0 and the last error set to a lookup code.
int lookupHostByAddress(std::uint32_t address, HostEntry* entry);

// WSAGetLastError: the code of the last failed lookup on this thread.
std::uint32_t lastLookupError();

} // namespace platform
