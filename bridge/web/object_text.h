// The text of a found object for the page's quick view: the object is read
// through its agent, as the quick viewer reads it, and converted by the
// conversion kit.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class CAgent;

struct ObjectText {
    bool read = false;
    std::string text;     // UTF-8 with line feeds, at most the size asked for
    bool cut = false;     // the text went on beyond that size
    std::string problem;  // why there is no text, for the user
};

class ObjectTexts {
public:
    ObjectTexts();
    ~ObjectTexts();
    ObjectTexts(const ObjectTexts&) = delete;
    ObjectTexts& operator=(const ObjectTexts&) = delete;

    // The text of the object named by an object string the bridge returned.
    ObjectText Read(const std::string& objectString, std::size_t most);

private:
    // Loaded on first use: a search needs no agents. The table and the
    // agents are not safe for several threads.
    std::mutex lock_;
    std::unique_ptr<CAgent> agents_;
};
