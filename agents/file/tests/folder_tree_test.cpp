// The state a folder of the settings page gets from the stored settings: the
// root, "Partial" and the excluded paths, below an ancestor's state.
#include <gtest/gtest.h>

#include "folder_tree.h"

namespace {

TEST(FolderStateRule, FollowsTheStoredRootAndExclusions) {
    struct Case {
        std::string root;
        std::vector<std::string> exclusions;  // "Partial" is 1 when there are any
        std::string path;
        int inherited;
        int expected;
    };
    const std::vector<std::string> excluded = {"/d/x", "/d/y/z"};
    const Case cases[] = {
        {"", {}, "/d", kPartial, kExcluded},
        {"/d", {}, "/d", kPartial, kIncluded},
        {"/d", {}, "/d/x", kExcluded, kIncluded},
        {"/d", {}, "/dx", kPartial, kExcluded},  // a name that merely begins alike
        {"/d", {}, "/", kPartial, kExcluded},
        {"/d", excluded, "/d", kPartial, kPartial},
        {"/d", excluded, "/d/x", kIncluded, kExcluded},
        {"/d", excluded, "/d/x/deep", kIncluded, kExcluded},
        {"/d", excluded, "/d/y", kIncluded, kPartial},  // above an excluded path
        {"/d", excluded, "/d/y/z", kIncluded, kExcluded},
        {"/d", excluded, "/d/w", kPartial, kIncluded},
        {"/d", excluded, "/", kPartial, kExcluded},  // above the root
        // The computer: every drive, the inherited state with 3 read as 1.
        {"Computer", {"/usr"}, "Computer", kPartial, kPartial},
        {"Computer", {"/usr"}, "/", kPartial, kPartial},
        {"Computer", {"/usr"}, "/usr", kIncluded, kExcluded},
        {"Computer", {"/usr"}, "/home", kPartial, kIncluded},
        {"Computer", {"/usr"}, "/home/x", kExcluded, kExcluded},
    };
    const AgentLog log;
    for (const Case& c : cases) {
        PageRecord record;
        record.rootPath = c.root;
        record.partial = !c.exclusions.empty();
        record.exclusions = c.exclusions;
        const FolderTree tree(record, log);
        EXPECT_EQ(tree.state_rule(c.path, c.inherited), c.expected) << c.root << " " << c.path;
    }
}

}  // namespace
