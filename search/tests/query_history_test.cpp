// The word boxes' history: what a submission does to it, and its ten
// "Words" values.
#include <gtest/gtest.h>

#include "gui_settings.h"
#include "ksd_cmn.h"
#include "query_history.h"
#include "temp_home.h"

namespace {

TEST(QueryHistory, SubmissionRules) {
    const struct {
        std::vector<std::string> submitted;
        std::vector<std::string> expected;
    } cases[] = {
        {{"apple"}, {"apple"}},
        {{"apple", "pear"}, {"pear", "apple"}},
        {{"apple", "apple"}, {"apple"}},
        {{"apple", "", "pear", ""}, {"pear", "apple"}},
        {{"apple", "pear", "apple"}, {"apple", "pear", "apple"}},
    };
    for (const auto& c : cases) {
        QueryHistory history;
        for (const std::string& text : c.submitted) history.Submit(text);
        EXPECT_EQ(history.Entries(), c.expected);
    }
}

TEST(QueryHistory, KeepsTheTenMostRecent) {
    QueryHistory history;
    for (int i = 1; i <= 12; ++i) history.Submit("q" + std::to_string(i));
    ASSERT_EQ(history.Entries().size(), QueryHistory::kMaxEntries);
    EXPECT_EQ(history.Entries().front(), "q12");
    EXPECT_EQ(history.Entries().back(), "q3");
}

TEST(QueryHistory, StoredInTheTenWordsValues) {
    testsupport::TempHome home;
    QueryHistory history;
    history.Submit("first");
    history.Submit("caf\xe9 cr\xe8me");
    history.Save();
    const std::string key = GuiKeyPath();
    std::string value;
    ASSERT_TRUE(GetRegValue(key.c_str(), "Words0", value));
    EXPECT_EQ(value, "caf\xe9 cr\xe8me");
    ASSERT_TRUE(GetRegValue(key.c_str(), "Words9", value));
    EXPECT_EQ(value, "");

    // Empty values are skipped when the list is read back.
    SetRegValue(key.c_str(), "Words0", std::string());
    SetRegValue(key.c_str(), "Words5", std::string("later"));
    QueryHistory loaded;
    loaded.Load();
    EXPECT_EQ(loaded.Entries(), (std::vector<std::string>{"first", "later"}));
}

}  // namespace
