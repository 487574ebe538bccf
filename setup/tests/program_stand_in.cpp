// A stand-in for the system's running programs in the uninstaller's tests:
//   program_stand_in window TITLE MESSAGE   registers the window TITLE and
//       ends with 0 when MESSAGE arrives with the system's parameters
//   program_stand_in sleep                   waits until it is ended
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window_registry.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "sleep") {
        for (;;) pause();
    }
    if (argc != 4 || std::string_view(argv[1]) != "window") return 2;
    const std::uint32_t ending = static_cast<std::uint32_t>(std::stoul(argv[3]));
    const std::uint64_t parameter = plat::app_message_parameter(ending);
    std::atomic<bool> ended{false};
    auto window = plat::WindowEndpoint::listen(argv[2], [&](const plat::WindowMessage& message) {
        if (message.message == ending && message.wparam == parameter &&
            static_cast<std::uint64_t>(message.lparam) == parameter)
            ended = true;
        return std::int64_t{0};
    });
    if (!window) return 3;
    while (!ended) usleep(10000);
    return 0;
}
