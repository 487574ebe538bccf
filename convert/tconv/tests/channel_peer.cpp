// The far end of the conversion channel for the channel tests: answers
// commands with results derived from their input, so that the test can tell
// that the bytes crossed between the processes.
//   OPEN       result = agent type + sum of the handle bytes
//   ATTRIBUTES one attribute ("name", "value"), date -7
//   READ       appends "piece" after the kept bytes, last piece
//   EXIT       ends with exit code 0 without an answer
// Ends with exit code 3 when no command comes within ten seconds.
#include <cstring>

#include "tconv_channel.h"

int main() {
    auto channel = TConvChannel::open();
    if (!channel) return 2;
    TConvBlock block = channel->block();
    for (;;) {
        if (channel->command_event().wait(10000) != plat::NamedEvent::Wait::signaled) return 3;
        switch (block.command()) {
            case TCONV_CMD_OPEN: {
                const OBJECT_HANDLE* object = block.open_object();
                std::uint32_t sum = block.open_agent_type();
                for (std::uint32_t i = 0; object && i < object->length; ++i) sum += object->data[i];
                block.set_open_result(sum);
                break;
            }
            case TCONV_CMD_ATTRIBUTES: {
                alignas(void*) unsigned char answer[64];
                const char* strings = reinterpret_cast<const char*>(answer) + 2 * sizeof(char*);
                std::memcpy(answer + 2 * sizeof(char*), "name\0value", 11);
                const char* pair[2] = {strings, strings + 5};
                std::memcpy(answer, pair, sizeof pair);
                tconv_pack_attributes(answer, 2 * sizeof(char*) + 11, 1, block.attribute_area());
                block.set_attributes_result(0);
                block.set_date(-7);
                block.set_attribute_count(1);
                block.set_attribute_bytes(2 * sizeof(char*) + 11);
                break;
            }
            case TCONV_CMD_READ:
                std::memcpy(block.text_area() + block.read_kept(), "piece", 5);
                block.set_read_count(5);
                block.set_read_result(TCONV_READ_LAST);
                break;
            case TCONV_CMD_EXIT:
                return 0;
            default:
                return 4;
        }
        channel->response_event().set();
    }
}
