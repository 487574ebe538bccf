#include "attributes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "document_properties.h"
#include "drives.h"
#include "file_names.h"
#include "platform/codepage.h"
#include "summary_info.h"

namespace {

// The account name of the file's owner; "" when it cannot be found.
std::string owner_name(const FileObject& file) {
    struct stat st {};
    if (fstat(file.named(), &st) != 0) return {};
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found ? plat::utf8_to_cp1252(found->pw_name) : std::string();
}

// Files in the trash are described by name only, whatever they hold.
bool in_trash(const std::string& path) {
    for (const std::string& trash : trash_directories(read_mount_points().drives))
        if (path.size() > trash.size() && path.compare(0, trash.size(), trash) == 0 && path[trash.size()] == '/')
            return true;
    return false;
}

void add(std::vector<std::string>& texts, std::string name, std::string value) {
    if (value.empty()) return;
    texts.push_back(std::move(name));
    texts.push_back(std::move(value));
}

}  // namespace

std::int32_t file_date(const FileObject& file) {
    struct stat st {};
    std::tm local{};
    if (fstat(file.named(), &st) != 0 || !localtime_r(&st.st_mtime, &local)) return 0;
    const int year = local.tm_year + 1900;
    if (year < 1971 || year > 2036) return 0;
    return static_cast<std::int32_t>(st.st_mtime);
}

std::vector<std::string> file_attributes(const FileObject& file, const AgentStrings& strings, bool readSummary) {
    const std::string_view name = file_name(file.path);
    std::string title = plat::utf8_to_cp1252(name);
    const std::string location = plat::utf8_to_cp1252(file.path);

    std::vector<std::string> texts;
    // A compound file's summary stream, or the properties a WordPerfect
    // document keeps in itself.
    SummaryInfo summary;
    if (readSummary && (read_summary_info(file.named(), &summary) || read_document_properties(file.named(), &summary)) &&
        !in_trash(file.path)) {
        add(texts, strings.get(STR_TITLE), summary.title.empty() ? title : summary.title);
        add(texts, strings.get(STR_AUTHOR), summary.author);
        add(texts, strings.get(STR_LOCATION), location);
        add(texts, strings.get(STR_SUBJECT), summary.subject);
        add(texts, strings.get(STR_KEYWORDS), summary.keywords);
        add(texts, strings.get(STR_COMMENTS), summary.comments);
        add(texts, strings.get(STR_TEMPLATE), summary.templateName);
        return texts;
    }
    const std::size_t dot = name.rfind('.');
    add(texts, strings.get(STR_TITLE), title);
    add(texts, strings.get(STR_AUTHOR), owner_name(file));
    add(texts, strings.get(STR_LOCATION), location);
    if (dot != std::string_view::npos) add(texts, strings.get(STR_EXTENSION), plat::utf8_to_cp1252(name.substr(dot + 1)));
    return texts;
}

std::vector<std::string> attribute_names(const AgentStrings& strings) {
    std::vector<std::string> names;
    for (unsigned id : {STR_TITLE, STR_AUTHOR, STR_LOCATION, STR_KEYWORDS, STR_COMMENTS, STR_TEMPLATE, STR_SUBJECT,
                        STR_EXTENSION})
        names.push_back(strings.get(id));
    return names;
}
