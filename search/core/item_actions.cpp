/*
 * Carries out result-row actions against agents and gateways that it holds by reference and does
 * not own. The agent calls for icons, quick view, object text and attributes take agentLock_,
 * because the window thread and the quick-view threads share the agents; gateway calls do not take
 * it. Each quick view runs on its own thread recorded in jobs_ under jobsLock_. Finished jobs are
 * joined at the next QuickView, and StopQuickViews, also run by the destructor, sets stopping_ and
 * joins the rest. Failures reach the user as message boxes built from the texts.
 */
#include "item_actions.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include "document_text.h"
#include "ksd_cmn.h"
#include "ksd_quickview.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/locale_time.h"
#include "platform/process.h"

namespace {

constexpr std::uint32_t kFileAgentType = 0;
// A viewer wait returns every 200 ms, so a stop request is noticed within about that time.
constexpr std::uint32_t kViewerPoll = 200;  // ms between looks at the stop request
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

// A connected object's date and attributes: asked once for the size, then
// into a buffer of that size. `texts` receives name, value, name, value ...
bool ReadAttributeTexts(void* object, std::int32_t* date, std::vector<std::string>* texts) {
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    const std::int32_t rc = rIoReadObjectAttributes(object, date, nullptr, 0, &needed, &count);
    if (rc != 0 && rc != AGENT_ATTR_BUFFER_SMALL) return false;
    std::vector<unsigned char> buffer(needed);
    if (rIoReadObjectAttributes(object, date, buffer.data(), needed, &needed, &count) != 0) return false;
    return ReadAgentTextBuffer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), count * 2, texts);
}

}  // namespace

// done is set as the thread's last step, so joining a job whose done is true waits only for the
// lambda to return.
struct ItemActions::QuickViewJob {
    std::thread thread;
    std::atomic<bool> done{false};
};

ItemActions::ItemActions(const CAgent& agents, const CGateway& gateways, const GuiTexts& texts)
    : agents_(agents), gateways_(gateways), texts_(texts) {}

// The lambdas capture this, so every thread must be joined before the members go; with an empty
// callback nothing is pumped while the destructor waits.
ItemActions::~ItemActions() { StopQuickViews([] {}); }

void ItemActions::ShowMessage(const std::string& text) const { ::ShowMessage(texts_, text); }

void ItemActions::ShowSystemError(std::uint32_t code) const { ShowMessage(SystemErrorText(texts_, code)); }

// Both an enabled index and a non-null vector table are required; this lookup runs without
// agentLock_.
const AGENT_ENTRY* ItemActions::EnabledAgent(std::uint32_t type) const {
    std::uint32_t index = 0;
    if (agents_.GetIndexEnabled(type, &index) && agents_.entries[index].vectors) return &agents_.entries[index];
    ShowMessage(texts_.get(IDS_INVALID_AGENT));
    return nullptr;
}

const GATEWAY_ENTRY* ItemActions::GatewayOf(const ResultRecord& record) const {
    const std::uint32_t index = gateways_.GetIndex(record.Source());
    // An index at or past GetCount counts as not found and gives null.
    return index < gateways_.GetCount() ? &gateways_.entries[index] : nullptr;
}

void ItemActions::Icons(const ResultRecord& record, int* smallIcon, int* largeIcon) {
    *smallIcon = *largeIcon = 0;
    const OBJECT_HANDLE* handle = record.ObjectHandle();
    if (!handle) return;
    int small = 0;
    int large = 0;
    // rc starts as an error, so an agent or gateway without getDisplayInfo leaves both icons at 0;
    // only a zero rc copies the indexes out.
    std::uint32_t rc = plat::ERROR_INVALID_FUNCTION;
    if (record.FromGateway()) {
        const GATEWAY_ENTRY* gateway = GatewayOf(record);
        if (gateway && gateway->vectors->getDisplayInfo) rc = gateway->vectors->getDisplayInfo(handle, &small, &large);
    } else {
        // Only the agent branch takes agentLock_; the gateway call above is not serialised.
        std::lock_guard lock(agentLock_);
        std::uint32_t index = 0;
        if (agents_.GetIndexEnabled(record.AgentType(), &index) && agents_.entries[index].vectors &&
            agents_.entries[index].vectors->getDisplayInfo)
            rc = agents_.entries[index].vectors->getDisplayInfo(handle, &small, &large);
    }
    if (rc != 0) return;
    *smallIcon = small;
    *largeIcon = large;
}

void ItemActions::Open(const ResultRecord& record) {
    const OBJECT_HANDLE* handle = record.ObjectHandle();
    if (!handle) return ShowMessage(texts_.get(IDS_CANNOT_OPEN));
    if (record.FromGateway()) {
        const GATEWAY_ENTRY* gateway = GatewayOf(record);
        // A gateway without runObject shows up as ERROR_INVALID_FUNCTION in the system-error box.
        const std::uint32_t rc =
            gateway && gateway->vectors->runObject ? gateway->vectors->runObject(handle) : plat::ERROR_INVALID_FUNCTION;
        if (rc != 0) ShowSystemError(rc);
        return;
    }
    // The object string is one argument of its own: no shell reads it.
    std::string objectString;
    ObjectToObjectString(record.AgentType(), handle, objectString);
    std::uint32_t error = 0;
    if (!plat::spawn_program("ksd_run", {objectString}, &error)) ShowSystemError(error);
}

void ItemActions::QuickView(const ResultRecord& record, const std::string& findText) {
    if (record.FromGateway()) return ShowMessage(texts_.get(IDS_GATEWAY_QUICKVIEW));
    // EnabledAgent has already shown its message when it returns null.
    if (!EnabledAgent(record.AgentType())) return;
    // The thread keeps its own copy of the handle: the row may go first.
    std::vector<unsigned char> copy = record.ObjectHandleCopy();
    if (copy.empty()) return ShowMessage(texts_.get(IDS_CANNOT_OPEN));

    std::lock_guard lock(jobsLock_);
    // Finished jobs are joined and dropped here, so jobs_ keeps only the quick views that are
    // still running.
    std::erase_if(jobs_, [](const std::unique_ptr<QuickViewJob>& job) {
        if (!job->done) return false;
        job->thread.join();
        return true;
    });
    auto job = std::make_unique<QuickViewJob>();
    QuickViewJob* raw = job.get();
    // raw stays valid for the thread's whole life, because its unique_ptr stays in jobs_ until
    // after the thread is joined. The lambda owns copy, so the handle outlives the row.
    job->thread = std::thread([this, raw, type = record.AgentType(), copy = std::move(copy), findText]() mutable {
        RunQuickView(type, std::move(copy), findText);
        raw->done = true;
    });
    jobs_.push_back(std::move(job));
}

void ItemActions::RunQuickView(std::uint32_t type, std::vector<unsigned char> handleBytes, const std::string& findText) {
    const auto* handle = reinterpret_cast<const OBJECT_HANDLE*>(handleBytes.data());
    std::string file;
    bool connected = false;
    int copyError = 0;
    {
        // Messages wait until the lock is given back: the window thread may
        // need the agents while a box is up.
        std::lock_guard lock(agentLock_);
        std::uint32_t index = 0;
        // An agent that is no longer enabled ends the job without a message.
        if (!agents_.GetIndexEnabled(type, &index)) return;
        const READ_VECTORS* read = &agents_.entries[index].vectors->read;
        std::intptr_t io = rIoConnect(handle, read);
        if (io != AGENT_INVALID_HANDLE) {
            rIoCloseObject(reinterpret_cast<void*>(io));
            io = rIoConnect(handle, read);
        }
        connected = io != AGENT_INVALID_HANDLE;
        if (connected) {
            void* object = reinterpret_cast<void*>(io);
            if (type == kFileAgentType) {
                // A file's own path: its "location", Windows-1252 in the
                // index, the file system's encoding for the viewer.
                std::int32_t date = 0;
                std::vector<std::string> texts;
                const std::string wanted = texts_.get(IDS_LOCATION_ATTRIBUTE);
                if (ReadAttributeTexts(object, &date, &texts))
                    for (std::size_t i = 0; i + 1 < texts.size() && file.empty(); i += 2)
                        if (texts[i] == wanted) file = plat::cp1252_to_utf8(texts[i + 1]);
            } else {
                file = CopyObjectToTemporary(object);
                // errno is taken at once, before rIoCloseObject or the lock release can change it.
                copyError = errno;
            }
            rIoCloseObject(object);
        }
    }
    // Both messages come after the lock is released. A file object with no location attribute gets
    // the cannot-open message, and a failed copy gets the errno text.
    if (!connected || (file.empty() && type == kFileAgentType)) return ShowMessage(texts_.get(IDS_CANNOT_OPEN));
    if (file.empty()) return ShowSystemError(plat::error_from_errno(copyError));
    std::unique_ptr<plat::Process> viewer = StartQuickViewer(file, findText);
    if (!viewer) return ShowMessage(texts_.get(IDS_NO_VIEWER));
    // A file object's viewer is left running on its own. For a temporary copy the thread stays
    // until the viewer exits or stopping_ is set, and since stopping_ is not cleared here, quick
    // views started after StopQuickViews stop waiting after the first poll.
    if (type == kFileAgentType) return;
    while (!viewer->wait(kViewerPoll) && !stopping_) {
    }
}

// Returns nothing, with no message, on an empty handle, a disabled agent, a failed connect or a
// nonzero document.result; only the connect runs in the locked block.
std::optional<std::string> ItemActions::ObjectText(std::uint32_t type, const std::vector<unsigned char>& handle) {
    if (handle.empty()) return std::nullopt;
    std::intptr_t io = AGENT_INVALID_HANDLE;
    {
        std::lock_guard lock(agentLock_);
        std::uint32_t index = 0;
        if (!agents_.GetIndexEnabled(type, &index) || !agents_.entries[index].vectors) return std::nullopt;
        io = rIoConnect(reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), &agents_.entries[index].vectors->read);
    }
    if (io == AGENT_INVALID_HANDLE) return std::nullopt;
    // The agent is called under the lock; the conversion runs without it.
    DocumentText document = ReadObjectText(reinterpret_cast<void*>(io), &agentLock_);
    if (document.result != 0) return std::nullopt;
    return std::move(document.text);
}

std::optional<AttributeRows> ItemActions::Attributes(const ResultRecord& record) {
    if (record.FromGateway()) {
        ShowMessage(texts_.get(IDS_GATEWAY_PROPERTIES));
        return std::nullopt;
    }
    const AGENT_ENTRY* agent = EnabledAgent(record.AgentType());
    if (!agent) return std::nullopt;
    const OBJECT_HANDLE* handle = record.ObjectHandle();
    std::int32_t date = 0;
    std::vector<std::string> texts;
    bool readable = false;
    // A null handle leaves readable false, which ends in the no-attributes message.
    if (handle) {
        std::lock_guard lock(agentLock_);
        // Through the wrappers, which never call an entry the agent left empty.
        const std::intptr_t io = rIoConnect(handle, &agent->vectors->read);
        if (io != AGENT_INVALID_HANDLE) {
            void* object = reinterpret_cast<void*>(io);
            readable = ReadAttributeTexts(object, &date, &texts);
            rIoCloseObject(object);
        }
    }
    if (!readable) {
        ShowMessage(texts_.get(IDS_NO_ATTRIBUTES));
        return std::nullopt;
    }
    std::string dateText;
    // The date is taken as seconds for time_t, turned into local time and then into the platform's
    // short date; a date of 0 leaves the date row's value empty.
    if (date != 0) {
        const std::time_t seconds = date;
        std::tm local{};
        localtime_r(&seconds, &local);
        dateText = plat::format_short_date(local);
    }
    AttributeRows rows = {{texts_.get(IDS_DATE_ATTRIBUTE), dateText}};
    // The date row always comes first. Texts {"title", "Report", "size"} add one row,
    // title/Report, and the unpaired trailing name is dropped.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) rows.emplace_back(texts[i], texts[i + 1]);
    return rows;
}

void ItemActions::StopQuickViews(const std::function<void()>& whileWaiting) {
    // stopping_ is set before jobsLock_ is taken, so running viewer waits end at their next poll
    // even while this thread still waits for the lock.
    stopping_ = true;
    std::lock_guard lock(jobsLock_);
    for (std::unique_ptr<QuickViewJob>& job : jobs_) {
        while (!job->done) {
            whileWaiting();
            std::this_thread::sleep_for(kPumpInterval);
        }
        job->thread.join();
    }
    jobs_.clear();
}
