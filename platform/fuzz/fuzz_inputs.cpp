#include "fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hive_format.h"

namespace hivefuzz {

namespace {

using plat::hive::Key;

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "hive fuzz: %s\n", rule);
    std::abort();
}

void check_names(const Key& key) {
    for (std::size_t i = 0; i < key.values.size(); ++i)
        for (std::size_t j = i + 1; j < key.values.size(); ++j)
            if (plat::hive::same_name(key.values[i].name, key.values[j].name)) broken("one value name twice");
    for (std::size_t i = 0; i < key.children.size(); ++i) {
        if (key.children[i].name.empty()) broken("key without a name");
        for (std::size_t j = i + 1; j < key.children.size(); ++j)
            if (plat::hive::same_name(key.children[i].name, key.children[j].name)) broken("one key name twice");
        check_names(key.children[i]);
    }
}

bool same_tree(const Key& a, const Key& b) {
    if (a.name != b.name || a.values.size() != b.values.size() || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        const auto &x = a.values[i], &y = b.values[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same_tree(a.children[i], b.children[i])) return false;
    return true;
}

}  // namespace

void hive_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto tree = plat::hive::parse(text, &problem);
    if (!tree) {
        if (problem != "empty file" && !problem.starts_with("line ")) broken("failure without its line");
        return;
    }
    check_names(*tree);
    const std::string file = plat::hive::serialize(*tree);
    for (char c : file)
        if ((c < 0x20 || c > 0x7E) && c != '\n') broken("formatted file not plain ASCII");
    std::string again;
    const auto reparsed = plat::hive::parse(file, &again);
    if (!reparsed) {
        std::fprintf(stderr, "hive fuzz: %s\n", again.c_str());
        broken("formatted file does not parse");
    }
    if (!same_tree(*tree, *reparsed)) broken("tree changed by format -> parse");
    if (plat::hive::serialize(*reparsed) != file) broken("formatting not stable");
}

}  // namespace hivefuzz
