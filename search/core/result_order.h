// The result list's columns and sort keys: which columns in which order and
// width, how rows compare, and how clicks and commands change the keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gui_texts.h"
#include "result_record.h"

// A column id is also the string id of its heading.
inline constexpr std::array<std::uint32_t, 7> kColumnIds = {IDS_TITLE,  IDS_TEXT,    IDS_LOCATION, IDS_DATE,
                                                            IDS_AUTHOR, IDS_RANKING, IDS_SUBJECT};

struct Column {
    std::uint32_t id;
    std::int32_t width;  // pixels
};
using ColumnTable = std::array<Column, 7>;

struct SortKey {
    std::uint32_t id;
    std::uint32_t descending;  // 1 reverses the key's order
};
using SortKeys = std::array<SortKey, 3>;

// Title 80, Text 100, Location 100, Date 50, Author 80, Ranking 80, Subject 80.
ColumnTable DefaultColumns();
// Each of the seven columns exactly once.
bool ValidColumns(const ColumnTable& columns);

// Ranking, then title, then author, all ascending.
SortKeys DefaultSortKeys();
// Every key names a column and has the flag 0 or 1.
bool ValidSortKeys(const SortKeys& keys);

// Negative, zero or positive as `a` sorts before, with or after `b`: the
// first key that tells them apart decides.
int CompareRecords(const ResultRecord& a, const ResultRecord& b, const SortKeys& keys);

// A click on a column heading: the first key's direction flips when it is
// that column already; otherwise that column becomes the first key with the
// direction it had.
void ClickColumn(SortKeys& keys, std::uint32_t id);
// A "Sort by" command: that column becomes the first key, ascending.
void SortByColumn(SortKeys& keys, std::uint32_t id);

// Swaps the column at `index` with its upper (up) or lower neighbour; false
// (nothing changed) for the top one moving up or the last moving down.
bool MoveColumn(ColumnTable& columns, std::size_t index, bool up);

// The texts a row shows: the score in decimal, the date in the user's short
// date format (empty when it is 0), or the stored text of the column with
// its control characters as blanks (LineText). Windows-1252.
std::string ColumnText(const ResultRecord& record, std::uint32_t id);
