#include "result_order.h"

#include <algorithm>
#include <ctime>

#include "ksd_linetext.h"
#include "ksd_words.h"
#include "platform/locale_time.h"

namespace {

std::string_view StoredText(const ResultRecord& record, std::uint32_t id) {
    switch (id) {
        case IDS_TITLE: return record.Title();
        case IDS_AUTHOR: return record.Author();
        case IDS_TEXT: return record.Text();
        case IDS_LOCATION: return record.Location();
        case IDS_SUBJECT: return record.Subject();
        default: return {};
    }
}

int CompareLowered(std::string_view a, std::string_view b) {
    static const unsigned char* const toLower = [] {
        CTYPE8_VECTORS tables{};
        GetCtype8Pointers(&tables);
        return tables.ToLower;
    }();
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = toLower[static_cast<unsigned char>(a[i])];
        const unsigned char y = toLower[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareByKey(const ResultRecord& a, const ResultRecord& b, std::uint32_t id) {
    switch (id) {
        case IDS_DATE: return Compare(a.Date(), b.Date());
        case IDS_RANKING:
            return Compare(static_cast<std::uint32_t>(a.Score()), static_cast<std::uint32_t>(b.Score()));
        default: return CompareLowered(StoredText(a, id), StoredText(b, id));
    }
}

bool KnownColumn(std::uint32_t id) { return std::find(kColumnIds.begin(), kColumnIds.end(), id) != kColumnIds.end(); }

}  // namespace

ColumnTable DefaultColumns() {
    return {{{IDS_TITLE, 80}, {IDS_TEXT, 100}, {IDS_LOCATION, 100}, {IDS_DATE, 50}, {IDS_AUTHOR, 80},
             {IDS_RANKING, 80}, {IDS_SUBJECT, 80}}};
}

bool ValidColumns(const ColumnTable& columns) {
    return std::all_of(kColumnIds.begin(), kColumnIds.end(), [&](std::uint32_t id) {
        return std::count_if(columns.begin(), columns.end(), [id](const Column& c) { return c.id == id; }) == 1;
    });
}

SortKeys DefaultSortKeys() { return {{{IDS_RANKING, 0}, {IDS_TITLE, 0}, {IDS_AUTHOR, 0}}}; }

bool ValidSortKeys(const SortKeys& keys) {
    return std::all_of(keys.begin(), keys.end(),
                       [](const SortKey& key) { return KnownColumn(key.id) && key.descending <= 1; });
}

int CompareRecords(const ResultRecord& a, const ResultRecord& b, const SortKeys& keys) {
    for (const SortKey& key : keys) {
        const int order = CompareByKey(a, b, key.id);
        if (order != 0) return key.descending == 1 ? -order : order;
    }
    return 0;
}

void ClickColumn(SortKeys& keys, std::uint32_t id) {
    if (keys[0].id == id)
        keys[0].descending = keys[0].descending == 1 ? 0 : 1;
    else
        keys[0].id = id;
}

void SortByColumn(SortKeys& keys, std::uint32_t id) { keys[0] = {id, 0}; }

bool MoveColumn(ColumnTable& columns, std::size_t index, bool up) {
    if (index >= columns.size() || (up && index == 0) || (!up && index + 1 == columns.size())) return false;
    std::swap(columns[index], columns[up ? index - 1 : index + 1]);
    return true;
}

std::string ColumnText(const ResultRecord& record, std::uint32_t id) {
    if (id == IDS_RANKING) return std::to_string(record.Score());
    if (id == IDS_DATE) {
        if (record.Date() == 0) return {};
        const std::time_t seconds = record.Date();
        std::tm local{};
        localtime_r(&seconds, &local);
        return plat::format_short_date(local);
    }
    // A row is one line: a line feed in a stored name or summary shows as a blank.
    return LineText(StoredText(record, id));
}
