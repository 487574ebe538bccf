// The text of a found object for the page's quick view: the object is read
// through its agent, as the quick viewer reads it, and converted by the
// conversion kit.
#pragma once

#include <cstddef>
#include <string>

struct ObjectText {
    bool read = false;
    std::string text;     // UTF-8 with line feeds, at most the size asked for
    bool cut = false;     // the text went on beyond that size
    std::string problem;  // why there is no text, for the user
};

// The text of the object named by an object string the bridge returned,
// through the bridge's own agent list (loaded on first use: a search needs
// no agents).
ObjectText ReadFoundObjectText(const std::string& objectString, std::size_t most);
