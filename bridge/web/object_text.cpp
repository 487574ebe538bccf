#include "object_text.h"

#include <cstdlib>

#include "document_text.h"
#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "platform/codepage.h"

namespace {

struct FreeObject {
    void operator()(OBJECT_HANDLE* object) const { std::free(object); }
};

}  // namespace

ObjectTexts::ObjectTexts() = default;
ObjectTexts::~ObjectTexts() = default;

ObjectText ObjectTexts::Read(const std::string& objectString, std::size_t most) {
    ObjectText result;
    std::uint32_t type = 0;
    OBJECT_HANDLE* decoded = nullptr;
    if (!ObjectStringToObject(objectString.c_str(), &type, &decoded)) {
        result.problem = "The result does not name an object.";
        return result;
    }
    const std::unique_ptr<OBJECT_HANDLE, FreeObject> object(decoded);

    std::intptr_t io = AGENT_INVALID_HANDLE;
    {
        std::lock_guard guard(lock_);
        if (!agents_) {
            agents_ = std::make_unique<CAgent>();
            agents_->Load();
        }
        std::uint32_t index = 0;
        if (!agents_->GetIndexEnabled(type, &index)) {
            result.problem = "The information source of this result is not installed or not enabled.";
            return result;
        }
        io = rIoConnect(object.get(), &agents_->entries[index].vectors->read);
    }
    if (io == AGENT_INVALID_HANDLE) {
        result.problem = "The object cannot be opened: it was moved or deleted since it was indexed.";
        return result;
    }
    // Read as the search window reads its rows' passages: the agents'
    // entries are called under their lock, the conversion runs outside it.
    const DocumentText document = ReadObjectText(reinterpret_cast<void*>(io), &lock_);
    if (document.result != 0) {
        result.problem = DescribeFailure(document.result);
        return result;
    }
    // Windows-1252 is one byte per character: cut before converting.
    result.cut = document.text.size() > most;
    std::string text = plat::cp1252_to_utf8(std::string_view(document.text).substr(0, most));
    std::erase(text, '\r');
    result.text = std::move(text);
    result.read = true;
    return result;
}
