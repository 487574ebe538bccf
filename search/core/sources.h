// What the window offers to search: the entries of the source chooser, and
// the attribute names of the Intermediate page's keyword list, gathered from
// the loaded agents and gateways.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui_texts.h"
#include "ksd_agntload.h"
#include "ksd_gateway.h"

struct SourceEntry {
    std::string text;     // "<name> - <item>", Windows-1252
    std::uint32_t value;  // see MakeSourceValue
};

// "My Computer - All" (all agents), one entry per enabled agent in table
// order, then each source of each gateway: "<gateway name> - <source name>"
// with the gateway's type in the upper and the source id in the lower half.
std::vector<SourceEntry> BuildSourceList(const CAgent& agents, const CGateway& gateways, const GuiTexts& texts);

// The entry whose value is `value`; the first entry when none is.
std::size_t FindSource(const std::vector<SourceEntry>& sources, std::uint32_t value);

// The attribute names every enabled agent and every gateway reports, lower
// case, each once, in the order first met.
std::vector<std::string> AttributeNames(const CAgent& agents, const CGateway& gateways);
