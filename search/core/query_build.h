// What the three query pages hand to a search: the page's fields turned into
// the engine query and the ranking text through the query translator.
// Every text here is Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui_texts.h"
#include "ksd_parseqry.h"

struct SearchQuery {
    std::string selection;  // the engine query
    std::string ranking;    // the ranking text
};

// The Simple page: one line in the simple form.
std::uint32_t BuildSimpleQuery(CParseQuery& parser, const std::string& words, std::uint32_t sourceType,
                               SearchQuery* out);

// The Intermediate page's fields.
struct IntermediateFields {
    std::string words;
    bool joinWithAnd = true;              // the And/Or choice
    std::vector<std::string> conditions;  // "name:value" entries of the keyword list
    std::string startDate;                // as typed
    std::string endDate;
};

// The Intermediate page's expression: the words (or "*" when there are
// none) joined by AND or OR into one parenthesised term, then " AND " and
// each keyword condition.
std::string IntermediateExpression(const GuiTexts& texts, const IntermediateFields& fields);

// The expression serves as selection and ranking alike.
std::uint32_t BuildIntermediateQuery(CParseQuery& parser, const GuiTexts& texts, const IntermediateFields& fields,
                                     std::uint32_t sourceType, SearchQuery* out);

// A keyword condition of the Intermediate page: name, ":" and value.
std::string KeywordCondition(const GuiTexts& texts, const std::string& name, const std::string& value);

// The Advanced page: an expression of the engine's language, ranking words
// in the simple form, and a date range.
std::uint32_t BuildAdvancedQuery(CParseQuery& parser, const std::string& selection, const std::string& ranking,
                                 const std::string& startDate, const std::string& endDate,
                                 std::uint32_t sourceType, SearchQuery* out);

// The date boxes' check before a search: which box holds no date (an empty
// box is fine).
enum class DateCheck { valid, badStart, badEnd };
DateCheck CheckDates(const std::string& startDate, const std::string& endDate);

// A typed date rewritten for the query translator, which reads it back in
// the user's locale: ISO 8601 ("1996-05-23"), the one form every locale
// reads the same. An empty text stays empty; a text that is no date too.
std::string ReformatDate(const std::string& date);

// The sample date shown beside the date boxes: 23 May 1996 in the user's
// short date format.
std::string SampleDate();
