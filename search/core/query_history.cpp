#include "query_history.h"

#include "gui_settings.h"
#include "ksd_cmn.h"

namespace {

std::string ValueName(std::size_t index) { return "Words" + std::to_string(index); }

}  // namespace

void QueryHistory::Submit(const std::string& text) {
    if (text.empty() || (!entries_.empty() && entries_.front() == text)) return;
    entries_.insert(entries_.begin(), text);
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
}

void QueryHistory::Load() {
    entries_.clear();
    const std::string key = GuiKeyPath();
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
        std::string text;
        if (GetRegValue(key.c_str(), ValueName(i).c_str(), text) && !text.empty()) entries_.push_back(text);
    }
}

void QueryHistory::Save() const {
    const std::string key = GuiKeyPath();
    for (std::size_t i = 0; i < kMaxEntries; ++i)
        SetRegValue(key.c_str(), ValueName(i).c_str(), i < entries_.size() ? entries_[i] : std::string());
}
