// The labels of route tree nodes: how they are built and how a node's
// address is read back from its label. No window work here.
//
// A hop's label is "(a.b.c.d)" or, once a reverse lookup found a name,
// "(a.b.c.d) name", cut to 255 bytes. The address is the text between the
// first character and the first ')', so a cut label still carries it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The address part of a label: the label without its first character, cut at
// its first ')' if it has one. An empty label gives an empty text.
std::string_view labelAddress(std::string_view label);

// The label of a node not yet looked up: "(hopText)".
std::string plainHopLabel(const char* hopText);

// The label after a lookup: "(hopText) name" when name is not null, else
// "(hopText)"; cut to 255 bytes.
std::string lookupHopLabel(const char* hopText, const char* name);

// Looks hopAddress (network order) up by address and waits for the answer;
// gives the lookup label. Blocks the calling thread only; the socket layer
// must be started.
std::string labelByReverseLookup(std::uint32_t hopAddress, const char* hopText);
