#include "search_thread.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>

#include "ksd_cmn.h"
#include "ksd_idxquery.h"
#include "platform/errors.h"

namespace {

constexpr const char* kRequestNames[] = {"StartSearchReq", "GetSearchResultReq", "StopSearchReq", "StopSearchAck"};
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

bool OneOf(std::uint32_t code, std::initializer_list<std::uint32_t> codes) {
    for (std::uint32_t c : codes)
        if (c == code) return true;
    return false;
}

}  // namespace

CSearchThread::CSearchThread(std::uint32_t source, std::string query, std::string ranking, const CGateway& gateways,
                             const GuiTexts& texts, PostMessage post)
    : source_(source),
      query_(std::move(query)),
      ranking_(std::move(ranking)),
      gateways_(gateways),
      texts_(texts),
      post_(std::move(post)) {
    for (int i = 0; i < kRequests; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "%s %s %llX %X", "CSearchThread", kRequestNames[i],
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                      static_cast<unsigned>(getpid()));
        names_[i] = name;
    }
    thread_ = std::thread([this] { Run(); });
}

CSearchThread::~CSearchThread() {
    if (!stopped_) Stop([] {});
    thread_.join();
}

void CSearchThread::Signal(Request request) {
    if (CommonGetDebug()) WriteLogEntry(__FILE__, __LINE__, "%s", names_[request].c_str());
    std::lock_guard guard(lock_);
    signalled_[request] = true;
    changed_.notify_all();
}

void CSearchThread::Stop(const std::function<void()>& whileWaiting) {
    Signal(kStopSearchReq);
    std::unique_lock guard(lock_);
    while (!changed_.wait_for(guard, kPumpInterval, [this] { return signalled_[kStopSearchAck]; })) {
        guard.unlock();
        whileWaiting();
        guard.lock();
    }
    signalled_[kStopSearchAck] = false;
    stopped_ = true;
}

CSearchThread::Request CSearchThread::WaitForRequest() {
    std::unique_lock guard(lock_);
    for (;;) {
        // In priority order: start, fetch, stop.
        for (Request request : {kStartSearchReq, kGetSearchResultReq, kStopSearchReq}) {
            if (signalled_[request]) {
                signalled_[request] = false;
                return request;
            }
        }
        changed_.wait(guard);
    }
}

void CSearchThread::Run() {
    for (;;) {
        switch (WaitForRequest()) {
            case kStartSearchReq:
                StartSearch();
                post_(WM_SEARCH_STARTED);
                break;
            case kGetSearchResultReq:
                FetchResult();
                post_(WM_SEARCH_FETCHED);
                break;
            default:
                StopSearch();
                Signal(kStopSearchAck);
                return;
        }
    }
}

void CSearchThread::ShowError(GuiStringId id, std::uint32_t code) const {
    ShowMessage(texts_, texts_.format(id, {HexText(code)}));
}

void CSearchThread::StartSearch() {
    if (source_ != 0) {
        gatewayIndex_ = gateways_.GetIndex(source_);
        if (gatewayIndex_ >= gateways_.GetCount()) {
            status_ = GATEWAY_E_CONNECT;
        } else {
            const GATEWAY_VECTORS* gateway = gateways_.entries[gatewayIndex_].vectors;
            status_ = gateway->startSearch(&gatewaySearch_, query_.c_str(), ranking_.c_str(), &total_);
        }
        if (OneOf(status_, {0, plat::ERROR_NO_DATA, plat::ERROR_NO_MORE_ITEMS, GATEWAY_E_NOMORE})) return;
        if (status_ == GATEWAY_E_CONNECT) return ShowError(IDS_CANNOT_CONNECT);
        if (status_ == GATEWAY_E_TIMEOUT) return ShowError(IDS_CONNECT_TIMEOUT);
        return ShowError(IDS_START_UNEXPECTED, status_);
    }
    status_ = IdxCodeOf([this] { return IdxStartSearch(&engineSearch_, query_.c_str(), ranking_.c_str(), &total_); });
    if (OneOf(status_, {0, plat::ERROR_NOT_ENOUGH_MEMORY, plat::ERROR_OPEN_FAILED, plat::ERROR_NO_DATA, IDX_E_BADARG}))
        return;
    if (status_ == IDX_E_QUERY) return ShowError(IDS_QUERY_SYNTAX);
    if (status_ == IDX_E_NOINDEX) return ShowError(IDS_NO_INDEX);
    if (status_ == plat::ERROR_INTERNAL_DB_CORRUPTION) return ShowError(IDS_INDEX_MODIFIED);
    ShowError(IDS_START_UNEXPECTED, status_);
}

void CSearchThread::FetchResult() {
    buffer_.reset();
    const bool local = source_ == 0;
    auto fetch = [&](void* record, std::uint32_t size, std::uint32_t* needed) -> std::uint32_t {
        if (local)
            return IdxCodeOf([&] {
                return IdxGetSearchResult(engineSearch_, static_cast<KSDSEARCHRESULT*>(record), size, needed);
            });
        return gateways_.entries[gatewayIndex_].vectors->getSearchResults(gatewaySearch_, record, size, needed);
    };
    std::uint32_t needed = 0;
    status_ = fetch(nullptr, 0, &needed);
    if (status_ == plat::ERROR_INSUFFICIENT_BUFFER) {
        buffer_ = std::make_unique<ResultRecord>(source_, needed);
        status_ = fetch(buffer_->RecordArea(), needed, &needed);
    } else if (status_ == 0) {
        // Nothing can have been delivered without a buffer.
        status_ = plat::ERROR_NO_MORE_ITEMS;
    }
    if (status_ != 0) buffer_.reset();

    if (local) {
        if (OneOf(status_, {0, plat::ERROR_INVALID_HANDLE, plat::ERROR_NOT_ENOUGH_MEMORY,
                            plat::ERROR_INSUFFICIENT_BUFFER, plat::ERROR_NO_MORE_ITEMS}))
            return;
        if (status_ == plat::ERROR_INTERNAL_DB_CORRUPTION) return ShowError(IDS_INDEX_MODIFIED);
        return ShowError(IDS_FETCH_UNEXPECTED, status_);
    }
    if (OneOf(status_, {0, plat::ERROR_INVALID_HANDLE, plat::ERROR_INSUFFICIENT_BUFFER, plat::ERROR_NO_MORE_ITEMS,
                        GATEWAY_E_NOMORE}))
        return;
    if (status_ == GATEWAY_E_TIMEOUT) return ShowError(IDS_CONNECT_TIMEOUT);
    ShowError(IDS_GATEWAY_FETCH_UNEXPECTED, status_);
}

void CSearchThread::StopSearch() {
    buffer_.reset();
    if (engineSearch_) {
        const std::uint32_t rc = IdxCodeOf([this] { return IdxEndSearch(engineSearch_); });
        engineSearch_ = nullptr;
        if (!OneOf(rc, {0, plat::ERROR_INVALID_HANDLE, IDX_E_BADARG, IDX_E_CLOSE})) ShowError(IDS_END_UNEXPECTED, rc);
    }
    if (gatewaySearch_) {
        const std::uint32_t rc = gateways_.entries[gatewayIndex_].vectors->endSearch(gatewaySearch_);
        gatewaySearch_ = nullptr;
        if (!OneOf(rc, {0, plat::ERROR_INVALID_HANDLE})) ShowError(IDS_GATEWAY_END_UNEXPECTED, rc);
    }
}
