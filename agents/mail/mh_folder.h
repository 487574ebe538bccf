// Messages of an MH folder: files named by their number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The message numbers of a folder in ascending order; false (none) when
// the folder cannot be listed.
bool mh_messages(const std::string& folder, std::vector<std::uint32_t>* numbers);
