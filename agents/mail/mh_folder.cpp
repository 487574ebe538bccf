/*
 * Collects the numeric file names of an MH folder in one pass over the directory, then sorts them.
 */
#include "mh_folder.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cstring>

bool mh_messages(const std::string& folder, std::vector<std::uint32_t>* numbers) {
    numbers->clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        const char* end = name + std::strlen(name);
        std::uint32_t number = 0;
        const auto [stop, error] = std::from_chars(name, end, number);
        // Only plain decimal names count: "12" is taken, while "012", "0", "12a", "," and numbers
        // beyond 32 bits are not.
        if (error == std::errc() && stop == end && name[0] != '0' && number > 0) numbers->push_back(number);
    }
    closedir(dir);
    std::sort(numbers->begin(), numbers->end());
    return true;
}
