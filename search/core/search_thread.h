// The search worker: runs one search on a thread of its own, local (the
// engine) or through a gateway, one step per request. The window's status
// dialog signals a request, the worker does the step and posts the dialog a
// message when it is done; the dialog reads the worker's results only after
// that message, so the two never touch the same field at the same time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gui_texts.h"
#include "ksd_gateway.h"
#include "platform/window_registry.h"
#include "result_record.h"

// Messages of the worker to its dialog, and the search window's end message
// from other programs; both parameters are plat::app_message_parameter's.
inline constexpr std::uint32_t WM_SEARCH_STARTED = plat::WM_APP + 4;
inline constexpr std::uint32_t WM_SEARCH_FETCHED = plat::WM_APP + 5;
inline constexpr std::uint32_t WM_GUI_EXIT = plat::WM_APP + 7;

class CSearchThread {
public:
    enum Request { kStartSearchReq, kGetSearchResultReq, kStopSearchReq, kStopSearchAck, kRequests };

    // Posts one of the worker's messages to the dialog; called on the
    // worker's thread.
    using PostMessage = std::function<void(std::uint32_t message)>;

    // `source` 0 searches the local index, any other value the gateway of
    // that type. The thread starts at once and waits for requests.
    CSearchThread(std::uint32_t source, std::string query, std::string ranking, const CGateway& gateways,
                  const GuiTexts& texts, PostMessage post);
    // Stops the worker first when Stop() was not called.
    ~CSearchThread();
    CSearchThread(const CSearchThread&) = delete;
    CSearchThread& operator=(const CSearchThread&) = delete;

    // Start the search / fetch the next result.
    void Signal(Request request);

    // Asks the worker to end its search and waits without limit for its
    // acknowledgement, calling `whileWaiting` between short waits (the
    // window keeps serving the worker's message boxes meanwhile).
    void Stop(const std::function<void()>& whileWaiting);

    // Results of the last step (read after the worker's message).
    std::uint32_t Status() const { return status_; }
    std::uint32_t Total() const { return total_; }
    // The record of the last successful fetch; the caller owns it from now.
    std::unique_ptr<ResultRecord> TakeResult() { return std::move(buffer_); }

    // "CSearchThread <request> <worker address> <process id>", hexadecimal.
    const std::string& EventName(Request request) const { return names_[request]; }

private:
    void Run();
    Request WaitForRequest();
    void StartSearch();
    void FetchResult();
    void StopSearch();
    void ShowError(GuiStringId id, std::uint32_t code = 0) const;

    const std::uint32_t source_;
    const std::string query_;
    const std::string ranking_;
    const CGateway& gateways_;
    const GuiTexts& texts_;
    const PostMessage post_;

    std::uint32_t status_ = 0;
    std::uint32_t total_ = 0;
    std::uint32_t gatewayIndex_ = 0;
    void* engineSearch_ = nullptr;
    void* gatewaySearch_ = nullptr;
    std::unique_ptr<ResultRecord> buffer_;

    // Four auto-reset events on one lock.
    std::string names_[kRequests];
    std::mutex lock_;
    std::condition_variable changed_;
    bool signalled_[kRequests] = {};
    bool stopped_ = false;

    std::thread thread_;
};
