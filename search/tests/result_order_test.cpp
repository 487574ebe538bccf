// Rows of the result list: reading a record within its bounds, the texts of
// the columns, comparing by the three sort keys, and how clicks and
// commands change the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gui_fixture.h"
#include "result_order.h"

namespace {

using testsupport::make_record;
using testsupport::RecordFields;

std::vector<std::string> Order(std::vector<std::unique_ptr<ResultRecord>>& rows, const SortKeys& keys) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return CompareRecords(*a, *b, keys) < 0; });
    std::vector<std::string> titles;
    for (const auto& row : rows) titles.emplace_back(row->Title());
    return titles;
}

TEST(ResultRecord, ReadsFieldsWithinTheirAreas) {
    RecordFields fields;
    fields.score = 42;
    fields.date = 852076800;
    fields.title = "Harbour";
    fields.author = "Berg";
    fields.location = "/docs/harbour.txt";
    fields.text = "Summary";
    fields.handle = "text:harbour";
    const auto record = make_record(fields, 7);
    EXPECT_EQ(record->Source(), 7u);
    EXPECT_TRUE(record->FromGateway());
    EXPECT_EQ(record->Score(), 42);
    EXPECT_EQ(record->Date(), 852076800);
    EXPECT_EQ(record->AgentType(), testsupport::kTestAgentType);
    EXPECT_EQ(record->Title(), "Harbour");
    EXPECT_EQ(record->Author(), "Berg");
    EXPECT_EQ(record->Location(), "/docs/harbour.txt");
    EXPECT_EQ(record->Text(), "Summary");
    ASSERT_NE(record->ObjectHandle(), nullptr);
    EXPECT_EQ(record->ObjectHandle()->length, 13u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record->ObjectHandle()->data), "text:harbour");
}

TEST(ResultRecord, ReadsNothingBeyondTheRecord) {
    RecordFields fields;
    fields.title = "Harbour";
    const auto whole = make_record(fields);
    // The same bytes with the last ones cut off: the areas no longer fit.
    ResultRecord cut(0, whole->RecordSize() - 3);
    std::memcpy(cut.RecordArea(), whole->RecordArea(), cut.RecordSize());
    EXPECT_EQ(cut.Title(), "");
    EXPECT_EQ(cut.ObjectHandle(), nullptr);
    ResultRecord tiny(0, 6);
    EXPECT_EQ(tiny.Date(), 0);
    EXPECT_EQ(tiny.AgentType(), 0u);
    EXPECT_EQ(tiny.Text(), "");

    // A handle length that reaches beyond the record.
    auto record = make_record(fields);
    const std::uint32_t claimed = 1000;
    std::memcpy(record->RecordArea() + 8 + offsetof(KSDOPAQUEDATA, objectHandleLength), &claimed, sizeof claimed);
    EXPECT_EQ(record->ObjectHandle(), nullptr);
    EXPECT_EQ(record->Title(), "");
}

TEST(ColumnText, RankingDateAndStoredTexts) {
    RecordFields fields;
    fields.score = -7;
    fields.subject = "Tides";
    const auto record = make_record(fields);
    EXPECT_EQ(ColumnText(*record, IDS_RANKING), "-7");
    EXPECT_EQ(ColumnText(*record, IDS_DATE), "");
    EXPECT_EQ(ColumnText(*record, IDS_SUBJECT), "Tides");
    fields.date = 852076800;
    EXPECT_FALSE(ColumnText(*make_record(fields), IDS_DATE).empty());
}

TEST(ColumnText, ControlCharactersShowAsBlanks) {
    // File names may hold line feeds; a row of the list stays one line.
    RecordFields fields;
    fields.title = "two\nlines";
    fields.author = "tab\there";
    fields.location = "/docs/a\r\nb\x7f";
    fields.text = "bell\x07";
    fields.subject = "caf\xe9 \x85";
    const auto record = make_record(fields);
    EXPECT_EQ(ColumnText(*record, IDS_TITLE), "two lines");
    EXPECT_EQ(ColumnText(*record, IDS_AUTHOR), "tab here");
    EXPECT_EQ(ColumnText(*record, IDS_LOCATION), "/docs/a  b ");
    EXPECT_EQ(ColumnText(*record, IDS_TEXT), "bell ");
    EXPECT_EQ(ColumnText(*record, IDS_SUBJECT), "caf\xe9 \x85");
    // Sorting still reads the stored texts.
    EXPECT_EQ(record->Title(), "two\nlines");
}

TEST(CompareRecords, DefaultKeysRankAscendingThenTitleThenAuthor) {
    std::vector<std::unique_ptr<ResultRecord>> rows;
    const struct {
        std::int32_t score;
        const char* title;
        const char* author;
    } data[] = {{30, "c", "x"}, {10, "b", "y"}, {20, "A", "z"}, {10, "B", "a"}, {-1, "negative", ""}};
    for (const auto& d : data) {
        RecordFields fields;
        fields.score = d.score;
        fields.title = d.title;
        fields.author = d.author;
        rows.push_back(make_record(fields));
    }
    // Scores compare unsigned: -1 is the highest. Equal scores fall to the
    // title, compared without case, then to the author.
    EXPECT_EQ(Order(rows, DefaultSortKeys()), (std::vector<std::string>{"B", "b", "A", "c", "negative"}));
    SortKeys keys = DefaultSortKeys();
    keys[0].descending = 1;
    EXPECT_EQ(Order(rows, keys), (std::vector<std::string>{"negative", "c", "A", "B", "b"}));
}

TEST(CompareRecords, DatesCompareSigned) {
    std::vector<std::unique_ptr<ResultRecord>> rows;
    for (auto [date, title] : {std::pair{100, "later"}, std::pair{-100, "before 1970"}, std::pair{0, "none"}}) {
        RecordFields fields;
        fields.date = date;
        fields.title = title;
        rows.push_back(make_record(fields));
    }
    SortKeys keys = DefaultSortKeys();
    SortByColumn(keys, IDS_DATE);
    EXPECT_EQ(Order(rows, keys), (std::vector<std::string>{"before 1970", "none", "later"}));
}

TEST(SortKeys, ColumnClickTogglesOrTakesOverTheDirection) {
    SortKeys keys = DefaultSortKeys();
    ClickColumn(keys, IDS_RANKING);
    EXPECT_EQ(keys[0].id, static_cast<std::uint32_t>(IDS_RANKING));
    EXPECT_EQ(keys[0].descending, 1u);
    ClickColumn(keys, IDS_TITLE);
    EXPECT_EQ(keys[0].id, static_cast<std::uint32_t>(IDS_TITLE));
    EXPECT_EQ(keys[0].descending, 1u);
    ClickColumn(keys, IDS_TITLE);
    EXPECT_EQ(keys[0].descending, 0u);
    EXPECT_EQ(keys[1].id, static_cast<std::uint32_t>(IDS_TITLE));
    EXPECT_EQ(keys[2].id, static_cast<std::uint32_t>(IDS_AUTHOR));
    keys[0].descending = 1;
    SortByColumn(keys, IDS_LOCATION);
    EXPECT_EQ(keys[0].id, static_cast<std::uint32_t>(IDS_LOCATION));
    EXPECT_EQ(keys[0].descending, 0u);
}

TEST(Columns, MoveKeepsTheEnds) {
    ColumnTable columns = DefaultColumns();
    EXPECT_FALSE(MoveColumn(columns, 0, true));
    EXPECT_FALSE(MoveColumn(columns, 6, false));
    EXPECT_FALSE(MoveColumn(columns, 7, true));
    ASSERT_TRUE(MoveColumn(columns, 3, true));
    EXPECT_EQ(columns[2].id, static_cast<std::uint32_t>(IDS_DATE));
    EXPECT_EQ(columns[3].id, static_cast<std::uint32_t>(IDS_LOCATION));
    ASSERT_TRUE(MoveColumn(columns, 0, false));
    EXPECT_EQ(columns[0].id, static_cast<std::uint32_t>(IDS_TEXT));
    EXPECT_TRUE(ValidColumns(columns));
}

}  // namespace
