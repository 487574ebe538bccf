#include "web_access.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "ksd_cmn.h"
#include "platform/home.h"

int WebPortSetting() {
    std::uint32_t port = kDefaultWebPort;
    GetRegValue((std::string(KSD_ROOT_KEY) + "\\Web").c_str(), "Port", &port);
    return port <= 65535 ? static_cast<int>(port) : kDefaultWebPort;
}

std::string RandomToken(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = getrandom(random.data() + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // Without the kernel's random source no secret can be made at all.
        if (n < 0) throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (unsigned char byte : random) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

bool SameSecret(std::string_view given, std::string_view secret) {
    unsigned difference = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(i < given.size() ? given[i] : 0) ^
                      static_cast<unsigned char>(secret[i]);
    return difference == 0;
}

std::string PageAddress(int port, const std::string& secret) {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + secret + "/";
}

bool HostAllowed(std::string_view host, int port) {
    std::string suffix(1, ':');
    suffix += std::to_string(port);
    for (const std::string_view name : {"127.0.0.1", "localhost"})
        if (host.size() == name.size() + suffix.size() && host.starts_with(name) && host.ends_with(suffix))
            return true;
    return false;
}

bool OriginAllowed(std::string_view origin, int port) {
    return origin.empty() || (origin.starts_with("http://") && HostAllowed(origin.substr(7), port));
}

std::string AddressFilePath() { return plat::orvane_home() + "/web/address"; }

bool WriteAddressFile(const std::string& path, const std::string& address, std::string* problem) {
    const std::string directory = path.substr(0, path.rfind('/'));
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = directory + ": " + std::strerror(errno);
        return false;
    }
    // A new file of our own, never one found in place (which another
    // program could be holding open).
    const std::string temporary = path + ".tmp";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *problem = temporary + ": " + std::strerror(errno);
        return false;
    }
    const std::string line = address + "\n";
    const bool written = fchmod(fd, 0600) == 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const int error = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        *problem = path + ": " + std::strerror(written ? errno : error);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string ReadAddressFile(const std::string& path) {
    std::ifstream file(path);
    std::string address;
    std::getline(file, address);
    return address;
}
