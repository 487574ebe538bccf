#include "sources.h"

#include <algorithm>
#include <cstring>

#include "gui_settings.h"
#include "ksd_words.h"

namespace {

constexpr std::uint32_t kBufferTooSmall = 122;
constexpr std::uint32_t kFirstSourceBuffer = 200;
constexpr std::uint32_t kFirstNameBuffer = 5;

std::string EntryText(const GuiTexts& texts, const std::string& name, const std::string& item) {
    const std::string space = texts.get(IDS_SPACE);
    return name + space + texts.get(IDS_DASH) + space + item;
}

// The sources of a gateway: asked with 200 bytes, then once more with the
// size it asks for when the first answer is not 0.
std::vector<GATEWAY_SOURCE> GatewaySources(const GATEWAY_ENTRY& gateway) {
    if (!gateway.vectors->getSources) return {};
    std::vector<unsigned char> buffer(kFirstSourceBuffer);
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    std::uint32_t rc = gateway.vectors->getSources(buffer.data(), kFirstSourceBuffer, &needed, &count);
    if (rc != 0) {
        buffer.assign(needed, 0);
        rc = gateway.vectors->getSources(buffer.data(), needed, &needed, &count);
    }
    if (rc != 0 || std::uint64_t{count} * sizeof(GATEWAY_SOURCE) > buffer.size()) return {};
    std::vector<GATEWAY_SOURCE> sources(count);
    std::memcpy(sources.data(), buffer.data(), count * sizeof(GATEWAY_SOURCE));
    return sources;
}

// The names of an attribute-name operation: asked with 5 bytes, then with
// the size it asks for when the answer is 122.
std::vector<std::string> NamesOf(GetAttributeNamesFn getAttributeNames) {
    if (!getAttributeNames) return {};
    std::vector<unsigned char> buffer(kFirstNameBuffer);
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    std::uint32_t rc = getAttributeNames(buffer.data(), kFirstNameBuffer, &needed, &count);
    if (rc == kBufferTooSmall) {
        buffer.assign(needed, 0);
        rc = getAttributeNames(buffer.data(), needed, &needed, &count);
    }
    std::vector<std::string> names;
    if (rc != 0 || !ReadAgentTextBuffer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), count, &names))
        return {};
    return names;
}

}  // namespace

std::vector<SourceEntry> BuildSourceList(const CAgent& agents, const CGateway& gateways, const GuiTexts& texts) {
    const std::string local = texts.get(IDS_MY_COMPUTER);
    std::vector<SourceEntry> sources = {{EntryText(texts, local, texts.get(IDS_ALL)), AGENT_TYPE_ALL}};
    for (const AGENT_ENTRY& agent : agents.entries)
        if (agent.enabled == 1) sources.push_back({EntryText(texts, local, agent.name), MakeSourceValue(0, agent.type)});
    for (const GATEWAY_ENTRY& gateway : gateways.entries)
        for (const GATEWAY_SOURCE& source : GatewaySources(gateway))
            sources.push_back({EntryText(texts, gateway.name, source.name ? source.name : ""),
                               MakeSourceValue(gateway.type, source.id)});
    return sources;
}

std::size_t FindSource(const std::vector<SourceEntry>& sources, std::uint32_t value) {
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [value](const SourceEntry& entry) { return entry.value == value; });
    return found == sources.end() ? 0 : static_cast<std::size_t>(found - sources.begin());
}

std::vector<std::string> AttributeNames(const CAgent& agents, const CGateway& gateways) {
    CTYPE8_VECTORS tables{};
    GetCtype8Pointers(&tables);
    std::vector<std::string> names;
    auto add = [&](std::vector<std::string> reported) {
        for (std::string& name : reported) {
            for (char& c : name) c = static_cast<char>(tables.ToLower[static_cast<unsigned char>(c)]);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
    };
    for (const AGENT_ENTRY& agent : agents.entries)
        if (agent.enabled == 1 && agent.vectors) add(NamesOf(agent.vectors->getAttributeNames));
    for (const GATEWAY_ENTRY& gateway : gateways.entries) add(NamesOf(gateway.vectors->getAttributeNames));
    return names;
}
