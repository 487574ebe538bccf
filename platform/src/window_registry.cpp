// Top-level windows found by title: one Unix-domain socket per registered
// title in the run-time directory.
//
// Request (32 bytes, little-endian), followed by the title's bytes:
//   0 magic "ORVW"   4 kind (0 probe, 1 post, 2 send)   8 message
//   12 title length  16 wParam (64 bits)                24 lParam (64 bits)
// Reply to a probe or a send (16 bytes):
//   0 magic "ORVW"   4 status (0 done, 1 other title, 2 handler failed)
//   8 result (64 bits)
//
// The socket's name is a hash of the title; the title travels with every
// request so that two titles of the same hash never reach each other's
// handler. A lock file beside the socket is held by the live endpoint: a
// socket whose lock is free belongs to a program that died.
#include "platform/window_registry.h"

#include "name_hash.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "platform/home.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace plat {

namespace {

constexpr std::uint32_t magic = 0x5756524F;  // "ORVW"
constexpr std::size_t request_size = 32;
constexpr std::size_t reply_size = 16;
constexpr std::uint32_t max_title = 65536;
constexpr int io_timeout_ms = 2000;

enum Kind : std::uint32_t { probe = 0, post = 1, send = 2 };
enum Status : std::uint32_t { done = 0, other_title = 1, handler_failed = 2 };

void put(unsigned char* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t get(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

struct Names {
    std::string socket;
    std::string lock;
};

Names names_for(std::string_view title) {
    std::string base = runtime_dir() + "/w-" + name_hash_text(title);
    return {base + ".sock", base + ".lock"};
}

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path));
    return address;
}

// Only processes of our own user may talk to our windows, either way.
bool same_user(int fd) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

void set_timeouts(int fd, int milliseconds) {
    struct timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool write_all(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put_bytes = ::send(fd, data, size, MSG_NOSIGNAL);
        if (put_bytes < 0 && errno == EINTR) continue;
        if (put_bytes <= 0) return false;
        data += put_bytes;
        size -= static_cast<std::size_t>(put_bytes);
    }
    return true;
}

bool read_all(int fd, unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t got = recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Removes the socket of a dead endpoint, under its lock so that a program
// registering the title at the same moment is never disturbed.
void remove_stale(const Names& names) {
    int lock_fd = open(names.lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lock_fd < 0) {
        unlink(names.socket.c_str());
        return;
    }
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) unlink(names.socket.c_str());
    close(lock_fd);
}

// A connection to the live endpoint of a title, or -1.
int connect_to(std::string_view title) {
    Names names;
    try {
        names = names_for(title);
    } catch (const FileException&) {
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    set_timeouts(fd, io_timeout_ms);
    sockaddr_un address = address_of(names.socket);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ECONNREFUSED) remove_stale(names);
        close(fd);
        return -1;
    }
    if (!same_user(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_request(int fd, Kind kind, std::string_view title, std::uint32_t message, std::uint64_t wparam,
                  std::int64_t lparam) {
    if (title.size() > max_title) return false;
    unsigned char header[request_size] = {};
    put(header, magic, 4);
    put(header + 4, kind, 4);
    put(header + 8, message, 4);
    put(header + 12, title.size(), 4);
    put(header + 16, wparam, 8);
    put(header + 24, static_cast<std::uint64_t>(lparam), 8);
    return write_all(fd, header, sizeof header) &&
           write_all(fd, reinterpret_cast<const unsigned char*>(title.data()), title.size());
}

// Waits up to timeout_ms for a reply; the status and result, or nothing.
std::optional<std::pair<std::uint32_t, std::int64_t>> receive_reply(int fd, std::uint32_t timeout_ms) {
    struct pollfd entry{fd, POLLIN, 0};
    int wait = timeout_ms > 0x7FFFFFFF ? -1 : static_cast<int>(timeout_ms);
    int ready;
    while ((ready = poll(&entry, 1, wait)) < 0 && errno == EINTR) {
    }
    unsigned char reply[reply_size];
    if (ready <= 0 || !read_all(fd, reply, sizeof reply) || get(reply, 4) != magic) return std::nullopt;
    return std::make_pair(static_cast<std::uint32_t>(get(reply + 4, 4)), static_cast<std::int64_t>(get(reply + 8, 8)));
}

}  // namespace

struct WindowEndpoint::Impl {
    // What the endpoint's thread uses; it keeps its own reference so that an
    // endpoint destroyed from inside its handler stays valid until the
    // handler returns.
    struct Core {
        std::string title;
        WindowHandler handler;
        int listen_fd = -1;
        int wake_fd = -1;
        std::atomic<bool> stopping{false};
        ~Core() {
            if (wake_fd >= 0) close(wake_fd);
        }
    };

    std::shared_ptr<Core> core;
    Names names;
    int lock_fd = -1;
    std::thread thread;

    static void serve(const std::shared_ptr<Core>& core);
    static void answer(Core& core, int fd);
};

void WindowEndpoint::Impl::answer(Core& core, int fd) {
    if (!same_user(fd)) return;
    set_timeouts(fd, io_timeout_ms);
    unsigned char header[request_size];
    if (!read_all(fd, header, sizeof header) || get(header, 4) != magic) return;
    auto kind = static_cast<std::uint32_t>(get(header + 4, 4));
    auto length = static_cast<std::uint32_t>(get(header + 12, 4));
    if (kind > send || length > max_title) return;
    std::string title(length, '\0');
    if (!read_all(fd, reinterpret_cast<unsigned char*>(title.data()), length)) return;

    std::uint32_t status = title == core.title ? done : other_title;
    std::int64_t result = 0;
    if (status == done && kind != probe) {
        WindowMessage message{static_cast<std::uint32_t>(get(header + 8, 4)), get(header + 16, 8),
                              static_cast<std::int64_t>(get(header + 24, 8))};
        try {
            result = core.handler(message);
        } catch (...) {
            status = handler_failed;
        }
    }
    if (kind == post) return;
    unsigned char reply[reply_size] = {};
    put(reply, magic, 4);
    put(reply + 4, status, 4);
    put(reply + 8, static_cast<std::uint64_t>(result), 8);
    write_all(fd, reply, sizeof reply);
}

void WindowEndpoint::Impl::serve(const std::shared_ptr<Core>& core) {
    while (!core->stopping) {
        struct pollfd entries[2] = {{core->listen_fd, POLLIN, 0}, {core->wake_fd, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (entries[1].revents || core->stopping) return;
        int fd = accept4(core->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(*core, fd);
        close(fd);
    }
}

std::unique_ptr<WindowEndpoint> WindowEndpoint::listen(std::string_view title, WindowHandler handler,
                                                       std::uint32_t* error) {
    auto fail = [&](std::uint32_t code, std::unique_ptr<Impl>& impl) -> std::unique_ptr<WindowEndpoint> {
        if (error) *error = code;
        if (impl->core->listen_fd >= 0) {
            close(impl->core->listen_fd);
            unlink(impl->names.socket.c_str());
        }
        if (impl->lock_fd >= 0) close(impl->lock_fd);
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->core = std::make_shared<Impl::Core>();
    impl->core->title = std::string(title);
    impl->core->handler = std::move(handler);
    if (title.size() > max_title || !impl->core->handler) return fail(ERROR_INVALID_PARAMETER, impl);
    try {
        impl->names = names_for(title);
    } catch (const FileException&) {
        return fail(ERROR_ACCESS_DENIED, impl);
    }
    impl->lock_fd = open(impl->names.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (impl->lock_fd < 0) return fail(error_from_errno(errno), impl);
    if (flock(impl->lock_fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : error_from_errno(errno), impl);
    unlink(impl->names.socket.c_str());  // left by a program that died

    impl->core->wake_fd = eventfd(0, EFD_CLOEXEC);
    if (impl->core->wake_fd < 0) return fail(error_from_errno(errno), impl);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(error_from_errno(errno), impl);
    impl->core->listen_fd = fd;
    sockaddr_un address = address_of(impl->names.socket);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0)
        return fail(error_from_errno(errno), impl);

    impl->thread = std::thread([core = impl->core] { Impl::serve(core); });
    if (error) *error = ERROR_SUCCESS;
    return std::unique_ptr<WindowEndpoint>(new WindowEndpoint(std::move(impl)));
}

WindowEndpoint::WindowEndpoint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowEndpoint::~WindowEndpoint() {
    Impl::Core& core = *impl_->core;
    core.stopping = true;
    std::uint64_t one = 1;
    if (write(core.wake_fd, &one, sizeof one) != sizeof one) {
        // The thread also sees `stopping` after its current request.
    }
    if (impl_->thread.get_id() == std::this_thread::get_id())
        impl_->thread.detach();
    else
        impl_->thread.join();
    unlink(impl_->names.socket.c_str());
    close(core.listen_fd);
    close(impl_->lock_fd);
}

bool find_window(std::string_view title) {
    int fd = connect_to(title);
    if (fd < 0) return false;
    bool found = true;
    if (send_request(fd, probe, title, 0, 0, 0)) {
        // A busy endpoint may not answer in time; it is alive all the same.
        if (auto reply = receive_reply(fd, io_timeout_ms)) found = reply->first != other_title;
    }
    close(fd);
    return found;
}

bool post_message(std::string_view title, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
    int fd = connect_to(title);
    if (fd < 0) return false;
    bool sent = send_request(fd, post, title, message, wparam, lparam);
    close(fd);
    return sent;
}

std::optional<std::int64_t> send_message(std::string_view title, std::uint32_t message, std::uint64_t wparam,
                                         std::int64_t lparam, std::uint32_t timeout_ms) {
    int fd = connect_to(title);
    if (fd < 0) return std::nullopt;
    std::optional<std::int64_t> result;
    if (send_request(fd, send, title, message, wparam, lparam)) {
        auto reply = receive_reply(fd, timeout_ms);
        if (reply && reply->first == done) result = reply->second;
    }
    close(fd);
    return result;
}

}  // namespace plat
