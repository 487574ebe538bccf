// Who may use the search page: the per-run secret every address carries,
// the file that hands it to the user (and to nobody else), and the checks
// of the Host and Origin headers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The port the server listens on: the value "Port" of the key "Web" below
// the product's root, else kDefaultWebPort. 0 means any free port.
inline constexpr int kDefaultWebPort = 27097;
int WebPortSetting();

// `bytes` random bytes from the kernel, in lower-case hexadecimal.
std::string RandomToken(std::size_t bytes = 16);

// Compares without leaking through its time how much of `given` is right.
bool SameSecret(std::string_view given, std::string_view secret);

// "http://127.0.0.1:<port>/<secret>/": the page's address.
std::string PageAddress(int port, const std::string& secret);

// The Host header of a request meant for this server: 127.0.0.1 or
// localhost with the server's port. Any other name (a DNS rebinding page
// whose own name now points at this machine) is refused.
bool HostAllowed(std::string_view host, int port);

// The Origin header of a request that changes something: absent (not a
// page's request) or this server's own origin.
bool OriginAllowed(std::string_view origin, int port);

// "<data home>/web/address": the page's address with its secret.
std::string AddressFilePath();

// Writes `address` to the file (directory 0700, file 0600 from the moment
// it exists, replacing any earlier file). False with *problem on failure.
bool WriteAddressFile(const std::string& path, const std::string& address, std::string* problem);

// The address in the file; "" when it cannot be read.
std::string ReadAddressFile(const std::string& path);
