#include "query_build.h"

#include <cstdio>
#include <ctime>

#include "platform/locale_time.h"

std::uint32_t BuildSimpleQuery(CParseQuery& parser, const std::string& words, std::uint32_t sourceType,
                               SearchQuery* out) {
    return parser.ParseSimple(words, &out->selection, &out->ranking, sourceType);
}

std::string IntermediateExpression(const GuiTexts& texts, const IntermediateFields& fields) {
    // Blanks alone count as no words: joined they would stay blanks, and the
    // conditions would follow a bare AND.
    const bool noWords = fields.words.find_first_not_of(' ') == std::string::npos;
    const std::string words = noWords ? texts.get(IDS_ALL_WORDS) : fields.words;
    const std::string space = texts.get(IDS_SPACE);
    const std::string joiner = texts.get(fields.joinWithAnd ? IDS_AND : IDS_OR);
    std::string expression = JoinQueryTerms(words, texts.get(IDS_OPEN_PAREN), space + joiner + space,
                                            texts.get(IDS_CLOSE_PAREN));
    for (const std::string& condition : fields.conditions)
        expression += space + texts.get(IDS_AND) + space + condition;
    return expression;
}

std::uint32_t BuildIntermediateQuery(CParseQuery& parser, const GuiTexts& texts, const IntermediateFields& fields,
                                     std::uint32_t sourceType, SearchQuery* out) {
    const std::string expression = IntermediateExpression(texts, fields);
    return parser.ParseComplex(expression, expression, &out->selection, &out->ranking,
                               ReformatDate(fields.startDate), ReformatDate(fields.endDate), sourceType);
}

std::string KeywordCondition(const GuiTexts& texts, const std::string& name, const std::string& value) {
    return name + texts.get(IDS_COLON) + value;
}

std::uint32_t BuildAdvancedQuery(CParseQuery& parser, const std::string& selection, const std::string& ranking,
                                 const std::string& startDate, const std::string& endDate,
                                 std::uint32_t sourceType, SearchQuery* out) {
    return parser.ParseComplex(selection, ranking, &out->selection, &out->ranking, ReformatDate(startDate),
                               ReformatDate(endDate), sourceType);
}

namespace {

bool IsDateOrEmpty(const std::string& date) {
    std::tm day{};
    return date.empty() || plat::parse_date(date, &day);
}

}  // namespace

DateCheck CheckDates(const std::string& startDate, const std::string& endDate) {
    if (!IsDateOrEmpty(startDate)) return DateCheck::badStart;
    if (!IsDateOrEmpty(endDate)) return DateCheck::badEnd;
    return DateCheck::valid;
}

std::string ReformatDate(const std::string& date) {
    std::tm day{};
    if (date.empty() || !plat::parse_date(date, &day)) return date;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

std::string SampleDate() {
    std::tm day{};
    day.tm_year = 1996 - 1900;
    day.tm_mon = 4;
    day.tm_mday = 23;
    day.tm_isdst = -1;
    return plat::format_short_date(day);
}
