#include "tconv.h"

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ksd_cmn.h"

namespace {

// The worker has no window; the quit message of a windowed program is a
// termination signal here. Set by the handler, read by the serve loop.
volatile sig_atomic_t g_quit = 0;

// How often the serve loop looks at the quit flag while no command comes.
constexpr std::uint32_t kQuitPollMs = 200;

// Text delivered for one object beyond which its memory is handed back to
// the system when it is closed.
constexpr std::uint64_t kTrimAfterBytes = std::uint64_t{1} << 20;

// "Lowest" scheduling priority of the original platform, as a nice value:
// conversion yields to the user's work without starving.
constexpr int kLowestPriority = 10;

// A quit must end the worker even when it is stuck inside a conversion
// that hangs. After this grace the default action of SIGALRM ends the
// process.
constexpr unsigned kQuitGraceSeconds = 5;

void on_quit(int) {
    g_quit = 1;
    alarm(kQuitGraceSeconds);
}

// A fault that no code catches ends the process at once and silently; the
// indexer sees the process end and replaces it.
void on_fault(int) { _exit(3); }

void install_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_fault;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS}) sigaction(sig, &action, nullptr);
    action.sa_handler = on_quit;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
    // A dying worker writes no core file (the original platform's "no
    // critical-error boxes").
    const struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setpriority(PRIO_PROCESS, 0, kLowestPriority);
}

// The worker serves the indexer that started it and nobody else: the end of
// that process delivers the quit signal. The parent may have ended before
// the request took effect (the worker is then already someone else's
// child), so the parent is compared with the one the indexer named, or
// with the one at entry when no indexer named itself.
bool watch_parent() {
    pid_t expected = getppid();
    if (const char* named = std::getenv(TCONV_PARENT_ENV)) expected = static_cast<pid_t>(std::atol(named));
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    return getppid() == expected;
}

#define TCONV_DIAG(worker, ...)                                       \
    do {                                                              \
        if ((worker).debug) WriteLogEntry(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)

void close_document(TConvWorker& worker) {
    if (worker.text != DA_INVALID_HANDLE) TACloseText(worker.text);
    if (worker.document != DA_INVALID_HANDLE) DACloseDocument(worker.document);
    worker.text = worker.document = DA_INVALID_HANDLE;
    worker.object = AGENT_INVALID_HANDLE;
    worker.firstRead = false;
    // A large document (a PDF of thousands of pages) leaves tens of MB of
    // freed heap behind, which the C library keeps; the indexer runs
    // several workers, and a worker that keeps its largest document's memory
    // while it converts small ones counts against all of them together.
    if (worker.textBytes > kTrimAfterBytes) malloc_trim(0);
    worker.textBytes = 0;
}

std::uint32_t open_object(TConvWorker& worker, TConvBlock block) {
    // One object at a time: an object left open by an earlier exchange goes first.
    close_document(worker);
    std::uint32_t index = 0;
    const OBJECT_HANDLE* handle = block.open_object();
    if (!handle || !worker.agents->GetIndexEnabled(block.open_agent_type(), &index)) return TCONV_OPEN_UNAVAILABLE;

    const std::intptr_t object = rIoConnect(handle, &worker.agents->entries[index].vectors->read);
    if (object == AGENT_INVALID_HANDLE) {
        TCONV_DIAG(worker, "rIoConnect failed!");
        return TCONV_OPEN_UNAVAILABLE;
    }
    DAHANDLE document = DA_INVALID_HANDLE;
    std::int32_t result = DAOpenDocument(&document, DA_SPEC_REDIRECT, reinterpret_cast<void*>(object), 0);
    if (result != DA_OK) {
        TCONV_DIAG(worker, "DAOpenDocument failed: %d, 0x%x", result, static_cast<unsigned>(result));
        rIoCloseObject(reinterpret_cast<void*>(object));
        return static_cast<std::uint32_t>(result);
    }
    const std::uint16_t fallback = DA_FORMAT_STRINGS;
    result = DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &fallback, sizeof fallback);
    if (result != DA_OK) {
        TCONV_DIAG(worker, "could set fallback option, code = %x\n", static_cast<unsigned>(result));
        DACloseDocument(document);
        return static_cast<std::uint32_t>(result);
    }
    TAHANDLE text = DA_INVALID_HANDLE;
    result = TAOpenText(document, &text);
    if (result != DA_OK) {
        TCONV_DIAG(worker, "TAOpenText failed!");
        DACloseDocument(document);
        return static_cast<std::uint32_t>(result);
    }
    worker.object = object;
    worker.document = document;
    worker.text = text;
    worker.firstRead = true;
    return TCONV_OK;
}

void read_attributes(TConvWorker& worker, TConvBlock block) {
    std::int32_t date = 0;
    std::uint32_t used = 0;
    std::uint32_t count = 0;
    std::int32_t result = AGENT_BAD_HANDLE;
    if (worker.object != AGENT_INVALID_HANDLE)
        result = rIoReadObjectAttributes(reinterpret_cast<void*>(worker.object), &date, worker.answer.get(),
                                         TCONV_ATTRIBUTE_AREA_SIZE, &used, &count);
    if (result == 0 && !tconv_pack_attributes(worker.answer.get(), used, count, block.attribute_area())) {
        result = AGENT_READ_FAILED;
        used = count = 0;
    }
    block.set_attributes_result(result);
    block.set_date(date);
    block.set_attribute_count(count);
    block.set_attribute_bytes(used);
}

void read_text(TConvWorker& worker, TConvBlock block) {
    const std::uint32_t kept = block.read_kept();
    std::uint32_t count = 0;
    std::int32_t result = DA_ERR_BAD_ARGUMENT;
    if (kept <= TCONV_TEXT_AREA_SIZE) {
        unsigned char* at = block.text_area() + kept;
        const std::uint32_t room = TCONV_TEXT_AREA_SIZE - kept;
        result = worker.firstRead ? TAReadFirst(worker.text, at, room, &count)
                                  : TAReadNext(worker.text, at, room, &count);
        worker.firstRead = false;
        if (count > room) count = room;
        worker.textBytes += count;
    }
    block.set_read_result(static_cast<std::uint32_t>(result));
    block.set_read_count(count);
}

void release(TConvWorker& worker) {
    // An object still open when the worker is told to end goes back to its agent first.
    close_document(worker);
    worker.agents.reset();
    DADeInit();
    worker.channel.reset();
}

}  // namespace

TConvNext TConvExecute(TConvWorker& worker, TConvBlock block) {
    switch (block.command()) {
        case TCONV_CMD_OPEN:
            block.set_open_result(open_object(worker, block));
            return TConvNext::answer;
        case TCONV_CMD_ATTRIBUTES:
            read_attributes(worker, block);
            return TConvNext::answer;
        case TCONV_CMD_READ:
            read_text(worker, block);
            return TConvNext::answer;
        case TCONV_CMD_CLOSE:
            close_document(worker);
            return TConvNext::answer;
        case TCONV_CMD_EXIT:
            return TConvNext::exit;
        default:
            TCONV_DIAG(worker, "Unexpected command!!");
            return TConvNext::idle;
    }
}

int TConvMain() {
    install_handlers();
    if (!watch_parent()) return 0;
    TConvWorker worker;
    const char* debug = std::getenv("ORVANE_TCONV_DEBUG");
    worker.debug = debug && std::strcmp(debug, "1") == 0;
    try {
        const char* channel = std::getenv(TCONV_CHANNEL_ENV);
        worker.channel = TConvChannel::open(channel ? static_cast<std::uint32_t>(std::strtoul(channel, nullptr, 10)) : 0);
        if (!worker.channel) return 1;
        DAInit();
        worker.agents = std::make_unique<CAgent>();
        worker.agents->Load();

        TConvBlock block = worker.channel->block();
        while (!g_quit) {
            const auto wait = worker.channel->command_event().wait(kQuitPollMs);
            if (wait == plat::NamedEvent::Wait::failed) return 1;
            if (wait == plat::NamedEvent::Wait::timeout) continue;
            const TConvNext next = TConvExecute(worker, block);
            if (next == TConvNext::exit) break;
            if (next == TConvNext::idle) {
                while (!g_quit) usleep(kQuitPollMs * 1000);
                break;
            }
            worker.channel->response_event().set();
        }
        release(worker);
        return 0;
    } catch (...) {
        TCONV_DIAG(worker, "CatchAll exception handler called");
        return 1;
    }
}
