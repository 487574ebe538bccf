/*
 * Turns a result's object string into the object's text in three steps. It decodes the string,
 * connects a reader through the object's agent inside Bridge().WithAgents, then reads and converts
 * the text. Each failure puts a message for the user in problem and returns with read still false.
 */
#include "object_text.h"

#include "brlink_state.h"
#include "document_text.h"
#include "ksd_agent.h"
#include "platform/codepage.h"

ObjectText ReadFoundObjectText(const std::string& objectString, std::size_t most) {
    ObjectText result;
    std::uint32_t type = 0;
    OBJECT_HANDLE* decoded = nullptr;
    if (!ObjectStringToObject(objectString.c_str(), &type, &decoded)) {
        result.problem = "The result does not name an object.";
        return result;
    }
    const ObjectPtr object(decoded);

    std::intptr_t io = AGENT_INVALID_HANDLE;
    bool enabled = false;
    Bridge().WithAgents([&](CAgent& agents) {
        std::uint32_t index = 0;
        // index is looked up and used only inside this callback, so the entry it names is taken
        // from the same agents that answered GetIndexEnabled.
        enabled = agents.GetIndexEnabled(type, &index);
        if (enabled) io = rIoConnect(object.get(), &agents.entries[index].vectors->read);
    });
    // Checked before io because io stays AGENT_INVALID_HANDLE when the agent is not enabled; the
    // order keeps the disabled case from getting the moved-or-deleted message.
    if (!enabled) {
        result.problem = "The information source of this result is not installed or not enabled.";
        return result;
    }
    if (io == AGENT_INVALID_HANDLE) {
        result.problem = "The object cannot be opened: it was moved or deleted since it was indexed.";
        return result;
    }
    // Read as the search window reads its rows' passages: the agents'
    // entries are called under their lock, the conversion runs outside it.
    const DocumentText document = ReadObjectText(reinterpret_cast<void*>(io), &Bridge().AgentsLock());
    if (document.result != 0) {
        result.problem = DescribeFailure(document.result);
        return result;
    }
    // Windows-1252 is one byte per character: cut before converting.
    result.cut = document.text.size() > most;
    std::string text = plat::cp1252_to_utf8(std::string_view(document.text).substr(0, most));
    // Dropping carriage returns turns CRLF line ends into plain line feeds.
    std::erase(text, '\r');
    result.text = std::move(text);
    result.read = true;
    return result;
}
