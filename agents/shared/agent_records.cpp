#include "agent_records.h"

std::int32_t answer_attributes(const std::vector<std::string>& texts, unsigned char* buffer, std::uint32_t size,
                               std::uint32_t* needed, std::uint32_t* count) {
    *needed = AgentTextBufferSize(texts);
    if (!WriteAgentTextBuffer(texts, buffer, size)) return AGENT_ATTR_BUFFER_SMALL;
    *count = static_cast<std::uint32_t>(texts.size() / 2);
    return 0;
}

std::uint32_t answer_names(const std::vector<std::string>& names, unsigned char* buffer, std::uint32_t size,
                           std::uint32_t* needed, std::uint32_t* count) {
    if (!needed || !count) return plat::ERROR_INVALID_PARAMETER;
    *needed = AgentTextBufferSize(names);
    if (!WriteAgentTextBuffer(names, buffer, size)) return plat::ERROR_INSUFFICIENT_BUFFER;
    *count = static_cast<std::uint32_t>(names.size());
    return 0;
}
