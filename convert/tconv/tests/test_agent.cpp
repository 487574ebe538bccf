// A test agent: the files of its root directory (not below), in name order,
// each one object; a root directory that cannot be opened answers 3. A file may begin with header lines that steer the object:
//   @<name>: <value>   an attribute, in order of the lines
//   #date <seconds>    the object's date
//   #handle <bytes>    the object handle's data is padded to this size
//   #noopen            openObject fails
//   #crash             the process faults when the attributes are read
//   #hang              the attribute read does not return (it first creates
//                      the file "hanging" in the data home, for the tests to
//                      see); once the file "release" appears there the
//                      worker ends as if it had crashed
// The object's bytes are what follows the header lines.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ksd_agent.h"
#include "ksd_cmn.h"

namespace {

// The header of one object file: attributes in line order, the date, the padded handle size (0
// means no padding), the behaviour flags, and the text after the header.
struct Parsed {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::int32_t date = 0;
    std::size_t handleSize = 0;
    bool noOpen = false;
    bool crash = false;
    bool hang = false;
    std::string body;
};

std::string read_file(const std::string& path) {
    // A file that cannot be opened yields an empty string, which parses as an object with no
    // header and an empty body.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Parsed parse(const std::string& content) {
    Parsed parsed;
    std::size_t at = 0;
    // The header is the run of lines that start with '@' or '#'. The first other line ends it, and
    // all that follows is body, even '@' lines further down.
    while (at < content.size() && (content[at] == '@' || content[at] == '#')) {
        std::size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(at, end - at);
        // A last header line without a newline would put end + 1 past the string; the min keeps at
        // within range.
        at = std::min(end + 1, content.size());
        if (line[0] == '@') {
            const std::size_t colon = line.find(": ");
            // "@title: Quarterly report" gives the name "title" and the value "Quarterly report".
            // A '@' line without ": " is dropped.
            if (colon != std::string::npos)
                parsed.attributes.emplace_back(line.substr(1, colon - 1), line.substr(colon + 2));
        } else if (line.rfind("#date ", 0) == 0) {
            // rfind(..., 0) == 0 is a prefix test. A number that cannot be parsed gives 0. Unknown
            // '#' lines still count as header but change nothing.
            parsed.date = std::atoi(line.c_str() + 6);
        } else if (line.rfind("#handle ", 0) == 0) {
            parsed.handleSize = std::strtoul(line.c_str() + 8, nullptr, 10);
        } else if (line == "#noopen") {
            parsed.noOpen = true;
        } else if (line == "#crash") {
            parsed.crash = true;
        } else if (line == "#hang") {
            parsed.hang = true;
        }
    }
    parsed.body = content.substr(at);
    return parsed;
}

struct Enumeration {
    // Handles given to the worker are raw pointers, and the tag is how live_find tells a live
    // enumeration apart. It is cleared before the delete.
    std::uint32_t tag = AGENT_FIND_TAG;
    std::vector<std::string> files;
    std::size_t next = 0;
};

struct Object {
    std::uint32_t tag = AGENT_OBJECT_TAG;
    Parsed parsed;
    // The read offset into parsed.body. Seeks may set it past the end.
    std::size_t position = 0;
};

std::uint32_t hand_out(Enumeration* find, OBJECT_HANDLE* object) {
    // 18 marks that no files are left; next does not move.
    if (find->next >= find->files.size()) return 18;
    const std::string& path = find->files[find->next];
    // The handle holds the path with its NUL, padded up to #handle when that is larger. A
    // 9-character path with "#handle 64" needs 64 bytes. Each hand-out reads and parses the file
    // once more for this.
    const std::size_t size = std::max(path.size() + 1, parse(read_file(path)).handleSize);
    // When the caller's buffer is too small, only the needed length is reported, with 122. next is
    // not advanced, so a retry with a larger buffer gets the same file.
    if (size > object->length) {
        object->length = static_cast<std::uint32_t>(size);
        return 122;
    }
    // The padding is 'h' bytes after the path's NUL. open_object cuts the path at that NUL, so the
    // padding never reaches the path.
    std::memset(object->data, 'h', size);
    std::memcpy(object->data, path.c_str(), path.size() + 1);
    object->length = static_cast<std::uint32_t>(size);
    ++find->next;
    return 0;
}

std::uint32_t find_first(const char* rootKey, FINDHANDLE* handle, OBJECT_HANDLE* object) {
    *handle = AGENT_INVALID_HANDLE;
    std::string directory;
    // 18 is returned when the registry key has no Path value, as for an enumeration with nothing
    // left.
    if (!GetRegValue(rootKey, "Path", directory)) return 18;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return 3;  // the root cannot be reached
    auto* find = new Enumeration;
    while (dirent* entry = readdir(dir))
        if (entry->d_type == DT_REG) find->files.push_back(directory + "/" + entry->d_name);
    closedir(dir);
    // Sorted full paths in one directory give name order.
    std::sort(find->files.begin(), find->files.end());
    const std::uint32_t result = hand_out(find, object);
    // If even the first file cannot be handed out (an empty directory or a small buffer), the
    // enumeration is freed and the caller gets no handle.
    if (result == 0)
        *handle = reinterpret_cast<FINDHANDLE>(find);
    else
        delete find;
    return result;
}

Enumeration* live_find(FINDHANDLE handle) {
    auto* find = reinterpret_cast<Enumeration*>(handle);
    // The invalid handle is tested before any dereference; otherwise the tag must match.
    return handle != AGENT_INVALID_HANDLE && find->tag == AGENT_FIND_TAG ? find : nullptr;
}

std::uint32_t find_next(FINDHANDLE handle, OBJECT_HANDLE* object) {
    Enumeration* find = live_find(handle);
    // 6 for a handle that is not a live enumeration.
    return find ? hand_out(find, object) : 6;
}

std::uint32_t close_find(FINDHANDLE handle) {
    Enumeration* find = live_find(handle);
    if (!find) return 6;
    // The tag is cleared before the delete, as in close_object.
    find->tag = 0;
    delete find;
    return 0;
}

Object* live_object(OBJHANDLE handle) {
    auto* object = reinterpret_cast<Object*>(handle);
    return handle != AGENT_INVALID_HANDLE && object->tag == AGENT_OBJECT_TAG ? object : nullptr;
}

// The path is read up to the first NUL or the handle's length, whichever comes first, so a path
// without a terminator still works.
std::int32_t open_object(OBJHANDLE* out, const OBJECT_HANDLE* handle) {
    *out = AGENT_INVALID_HANDLE;
    const auto* data = reinterpret_cast<const char*>(handle->data);
    const std::string path(data, strnlen(data, handle->length));
    // An unreadable or missing file gives 6, the same code as #noopen.
    if (access(path.c_str(), R_OK) != 0) return 6;
    auto* object = new Object;
    // The file is parsed once, here; later reads and seeks work only on the stored body, starting
    // at position 0.
    object->parsed = parse(read_file(path));
    if (object->parsed.noOpen) {
        delete object;
        return 6;
    }
    *out = reinterpret_cast<OBJHANDLE>(object);
    return 0;
}

std::int32_t read_object(OBJHANDLE handle, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    Object* object = live_object(handle);
    if (!object) return AGENT_BAD_HANDLE;
    const std::string& body = object->parsed.body;
    // left is 0 when a seek has put the position at or past the end, so the subtraction cannot
    // wrap.
    const std::size_t left = object->position < body.size() ? body.size() - object->position : 0;
    const std::size_t n = std::min<std::size_t>(size, left);
    std::memcpy(buffer, body.data() + object->position, n);
    object->position += n;
    *count = static_cast<std::uint32_t>(n);
    // A 25-byte body read with size 10 gives 10, 10, 5, then AGENT_END_OF_DATA. A zero-size read
    // always returns 0, never end of data.
    return n == 0 && size > 0 ? AGENT_END_OF_DATA : 0;
}

std::int32_t read_attributes(OBJHANDLE handle, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                             std::uint32_t* needed, std::uint32_t* count) {
    Object* object = live_object(handle);
    if (!object) return AGENT_BAD_HANDLE;
    // #crash faults here, before any output is written.
    if (object->parsed.crash) raise(SIGSEGV);
    if (object->parsed.hang) {
        // Without ORVANE_HOME, release is empty and the loop below never ends, so a hang is
        // released only through a data home.
        const char* home = std::getenv("ORVANE_HOME");
        if (home) std::ofstream(std::string(home) + "/hanging");
        const std::string release = home ? std::string(home) + "/release" : std::string();
        while (release.empty() || access(release.c_str(), F_OK) != 0) usleep(20000);
        // Ends as if it had crashed, with no answer to the caller.
        _exit(1);
    }
    const auto& attributes = object->parsed.attributes;
    // The table of two pointers per attribute comes first, then each string with its NUL. On
    // 8-byte pointers, ("title", "x") needs 16 + 6 + 2 = 24 bytes.
    std::size_t bytes = 2 * sizeof(char*) * attributes.size();
    for (const auto& [name, value] : attributes) bytes += name.size() + value.size() + 2;
    *needed = static_cast<std::uint32_t>(bytes);
    if (bytes > size) return AGENT_ATTR_BUFFER_SMALL;
    std::size_t at = 2 * sizeof(char*) * attributes.size();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        for (const std::string* text : {&attributes[i].first, &attributes[i].second}) {
            // The pointers are real addresses inside the caller's buffer, which is why the indexer
            // side must turn them into offsets before the bytes can cross a process boundary.
            const char* pointer = reinterpret_cast<const char*>(buffer + at);
            // Slot 2i holds the name and slot 2i+1 the value; the side is found by comparing
            // addresses.
            const std::size_t slot = 2 * i + (text == &attributes[i].second ? 1 : 0);
            std::memcpy(buffer + slot * sizeof pointer, &pointer, sizeof pointer);
            std::memcpy(buffer + at, text->c_str(), text->size() + 1);
            at += text->size() + 1;
        }
    }
    *date = object->parsed.date;
    *count = static_cast<std::uint32_t>(attributes.size());
    return 0;
}

std::int32_t seek_object(OBJHANDLE handle, std::uint16_t origin, std::int32_t offset) {
    Object* object = live_object(handle);
    if (!object) return AGENT_BAD_HANDLE;
    // Origin 0 is the start, 1 the current position and 2 the end. A body of 25 bytes with origin
    // 2 and offset -5 gives position 20.
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<std::int64_t>(object->position)
                                                            : static_cast<std::int64_t>(object->parsed.body.size());
    // Unknown origins and targets before 0 are refused with the bad-handle code. Targets past the
    // end are allowed.
    if (origin > 2 || base + offset < 0) return AGENT_BAD_HANDLE;
    object->position = static_cast<std::size_t>(base + offset);
    return 0;
}

std::int32_t tell_object(OBJHANDLE handle, std::uint32_t* position) {
    Object* object = live_object(handle);
    if (!object) return AGENT_BAD_HANDLE;
    *position = static_cast<std::uint32_t>(object->position);
    return 0;
}

// Gives the same code for every request and writes nothing.
std::int32_t get_info(OBJHANDLE, std::uint32_t, void*) { return 42; }

std::int32_t close_object(OBJHANDLE handle) {
    Object* object = live_object(handle);
    if (!object) return AGENT_BAD_HANDLE;
    object->tag = 0;
    delete object;
    return 0;
}

int g_debug = 0;
int get_debug() { return g_debug; }
void set_debug(int on) { g_debug = on; }
int deinit() { return 0; }

// Only the find functions, the object functions and the debug and deinit entries are filled; every
// other slot is null.
AGENT_VECTORS g_vectors = {
    find_first, find_next, close_find,
    {open_object, read_object, read_attributes, seek_object, tell_object, get_info, close_object},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    get_debug, set_debug, deinit,
};

}  // namespace

// Hands out the static vector table and the type name "Test Objects"; the other arguments are
// ignored, and the result is always 0.
extern "C" std::uint32_t initAgent(const char*, LogFunction, const char*, AGENT_VECTORS** vectors,
                                   const char** typeName) {
    *vectors = &g_vectors;
    *typeName = "Test Objects";
    return 0;
}
