// The cache directory of the Netscape Navigator installation the settings
// store describes: from the browser's own keys and its user's "prefs.js",
// else from the agent's "Cache" value.
#pragma once

#include <string>

#include "agent_log.h"

// The cache directory a "prefs.js" sets with browser.cache.directory, read
// by the browser's rules: line by line (at most 131 characters a line), in
// lower case; the text 27 characters after the start of that name, cut at
// the first `");`, doubled backslashes made single; none when it is shorter
// than 3 or longer than 256 characters. `asWritten` is the same text in the
// letter case of the file (the Linux file system tells cases apart).
struct PrefsDirectory {
    std::string lowered;
    std::string asWritten;
};
PrefsDirectory prefs_cache_directory(const std::string& prefsFile);

// The cache directory (a file-system path), found once per agent load: ""
// when there is none. See docs/cache.md.
std::string find_navigator_cache(const std::string& agentKey, const AgentLog& log);
