// The choice dialog through a per-process handler.
#include "platform/choice_box.h"

#include <atomic>

namespace plat {

namespace {

std::atomic<ChoiceHandler> installed{nullptr};

}  // namespace

int choice_box(std::string_view text, std::string_view caption, const std::vector<std::string>& items) {
    const ChoiceHandler handler = installed.load();
    if (!handler || items.empty()) return -1;
    const int chosen = handler(text, caption, items);
    return chosen >= 0 && static_cast<std::size_t>(chosen) < items.size() ? chosen : 0;
}

ChoiceHandler set_choice_handler(ChoiceHandler handler) { return installed.exchange(handler); }

}  // namespace plat
