// An agent with a settings page, for the configuration and debug dialogs'
// tests. It finds no objects. Its page holds one line edit ("agent-field");
// the test steers whether the page validates and reads which entries were
// called, in order, through the exports below.
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "ksd_agent.h"

namespace {

struct PageAgent {
    std::string calls;
    int valid = 1;
    int debug = 0;
    QWidget* page = nullptr;
} state;

void Record(const std::string& call) { state.calls += (state.calls.empty() ? "" : ",") + call; }

std::uint32_t findFirstObjectHandle(const char*, FINDHANDLE* find, OBJECT_HANDLE*) {
    *find = AGENT_INVALID_HANDLE;
    return 18;
}
std::uint32_t findNextObjectHandle(FINDHANDLE, OBJECT_HANDLE*) { return 18; }
std::uint32_t closeFindObjectHandle(FINDHANDLE) { return 0; }

std::uint32_t createPropertyPage(void* parent, const char* root, void** page) {
    Record(std::string("create:") + root);
    state.page = new QWidget(static_cast<QWidget*>(parent));
    state.page->setObjectName("agent-page");
    auto* layout = new QVBoxLayout(state.page);
    auto* field = new QLineEdit(state.page);
    field->setObjectName("agent-field");
    layout->addWidget(field);
    *page = state.page;
    return 0;
}

int validatePropertyPage() {
    Record("validate");
    return state.valid;
}

int destroyPropertyPage() {
    Record("destroy");
    delete state.page;
    state.page = nullptr;
    return 0;
}

void activatePropertyPage() { Record("activate"); }
int getDebug() { return state.debug; }
void setDebug(int on) { state.debug = on; }
int deinitAgent() { return 0; }

AGENT_VECTORS vectors = {
    findFirstObjectHandle, findNextObjectHandle, closeFindObjectHandle,
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    nullptr, nullptr, nullptr,
    createPropertyPage, validatePropertyPage, destroyPropertyPage, activatePropertyPage,
    nullptr, nullptr, nullptr,
    getDebug, setDebug, deinitAgent,
};

}  // namespace

extern "C" std::uint32_t initAgent(const char*, LogFunction, const char*, AGENT_VECTORS** out, const char** name) {
    *out = &vectors;
    *name = "Page Agent";
    return 0;
}

extern "C" const char* pageAgentCalls() { return state.calls.c_str(); }
extern "C" void pageAgentClearCalls() { state.calls.clear(); }
extern "C" void pageAgentSetValid(int valid) { state.valid = valid; }
extern "C" int pageAgentDebug() { return state.debug; }
