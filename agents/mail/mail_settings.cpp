/*
 * Reads and writes the mail agent's settings in HKEY_LOCAL_MACHINE, resetting a value stored with
 * the wrong type to a default. Each profile's settings sit under "<agent key>\Profiles\<name>".
 * named_profiles and add_named_profile share that layout, with the name as a sub-key and "Path"
 * holding the Windows-1252 store path. The attachment filter comes from the sibling "File" key.
 */
#include "mail_settings.h"

#include <algorithm>

#include "file_names.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "settings_values.h"

namespace {

enum class Stored { missing, number, other };

// Only a REG_DWORD of exactly four bytes counts as a number; any other type or length is other,
// and a read that fails is missing.
Stored stored_kind(const std::string& key, const char* name) {
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    if (plat::reg_read_value(plat::HKEY_LOCAL_MACHINE, key, name, &type, &data) != plat::ERROR_SUCCESS)
        return Stored::missing;
    return type == plat::REG_DWORD && data.size() == 4 ? Stored::number : Stored::other;
}

// The direct sub-keys of key, in enumeration order: empty when the key cannot be opened, and
// enumeration stops at the first index that fails.
std::vector<std::string> sub_keys(const std::string& key) {
    std::vector<std::string> names;
    plat::HKEY handle = nullptr;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, &handle) != plat::ERROR_SUCCESS) return names;
    std::string name;
    for (std::uint32_t i = 0; plat::reg_enum_key(handle, i, &name) == plat::ERROR_SUCCESS; ++i) names.push_back(name);
    plat::reg_close_key(handle);
    return names;
}

}  // namespace

// indexAll decides before anything else, and an empty extension is decided by noExtension alone;
// otherwise the case-folded extension is looked up, so "DOC" and "doc" give the same answer.
bool AttachmentFilter::passes(std::string_view extension) const {
    if (indexAll) return true;
    if (extension.empty()) return noExtension;
    return extensions.count(fold_case(extension)) != 0;
}

MailSettings::MailSettings(std::string agentKey) : agentKey_(std::move(agentKey)) {}

std::string MailSettings::profile_key(const std::string& profile) const {
    return agentKey_ + "\\Profiles\\" + profile;
}

std::uint32_t MailSettings::flag(const char* name) const {
    std::uint32_t value = 0;
    // A value that is missing, not a four-byte REG_DWORD, or unreadable is reset to 0 in the
    // store, so later reads find a number.
    if (stored_kind(agentKey_, name) != Stored::number || !GetRegValue(agentKey_.c_str(), name, &value)) {
        SetRegValue(agentKey_.c_str(), name, std::uint32_t{0});
        return 0;
    }
    return value;
}

void MailSettings::set_flag(const char* name, bool on) const {
    SetRegValue(agentKey_.c_str(), name, std::uint32_t{on ? 1u : 0u});
}

std::uint32_t MailSettings::profile_state(const std::string& profile) const {
    const std::string key = profile_key(profile);
    std::uint32_t state = 1;
    switch (stored_kind(key, "State")) {
        case Stored::number:
            if (GetRegValue(key.c_str(), "State", &state)) return state;
            break;
        case Stored::other:
            plat::message_box("You're deliberately trying to crash this, aren't you",
                              "CMAPIRegistry::GetProfileState", plat::MB_OK);
            break;
        case Stored::missing: break;
    }
    // Every path except a successful read of a number ends here, writing 1 and returning 1.
    SetRegValue(key.c_str(), "State", std::uint32_t{1});
    return 1;
}

void MailSettings::set_profile_state(const std::string& profile, std::uint32_t state) const {
    SetRegValue(profile_key(profile).c_str(), "State", state);
}

std::vector<NamedProfile> MailSettings::named_profiles() const {
    std::vector<NamedProfile> named;
    for (const std::string& name : sub_keys(agentKey_ + "\\Profiles")) {
        std::string path;
        if (GetRegValue(profile_key(name).c_str(), "Path", path) && !path.empty())
            named.push_back({name, plat::cp1252_to_utf8(path)});
    }
    return named;
}

bool MailSettings::add_named_profile(const std::string& path, std::string* name) const {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Example: "/home/u/Mail/" trims to "/home/u/Mail", while a lone "/" is kept. The round trip
    // back to UTF-8 must give the trimmed path unchanged, which rejects characters Windows-1252
    // cannot hold.
    const std::string stored = plat::utf8_to_cp1252(trimmed);
    if (trimmed.empty() || trimmed[0] != '/' || plat::cp1252_to_utf8(stored) != trimmed) return false;
    std::string base = plat::utf8_to_cp1252(trimmed.substr(trimmed.rfind('/') + 1));
    // A backslash would split the name into nested sub-keys, so it becomes "/"; the path "/"
    // leaves base empty and falls back to "Mail".
    std::replace(base.begin(), base.end(), '\\', '/');
    if (base.empty()) base = "Mail";
    std::string candidate = base;
    // The first free name is taken: "Mail", then "Mail (2)", "Mail (3)" and so on.
    for (int n = 2; RegKeyExists(profile_key(candidate).c_str()); ++n) candidate = base + " (" + std::to_string(n) + ")";
    const std::string key = profile_key(candidate);
    // *name is set only after both values were written.
    if (!SetRegValue(key.c_str(), "Path", stored) ||
        !SetRegValue(key.c_str(), "State", std::uint32_t{1}))
        return false;
    *name = candidate;
    return true;
}

AttachmentFilter MailSettings::attachment_filter() const {
    AttachmentFilter filter;
    // Drops the last four characters, so an agent key ending in "Mail" becomes the same key ending
    // in "File"; a key shorter than four characters gives just "File".
    const std::size_t cut = agentKey_.size() >= 4 ? agentKey_.size() - 4 : 0;
    const std::string fileKey = agentKey_.substr(0, cut) + "File";
    std::uint32_t value = 0;
    filter.indexAll = GetRegValue(fileKey.c_str(), "IndexAll", &value) && value == 1;
    value = 0;
    filter.noExtension = GetRegValue((fileKey + "\\IndexedExtensions").c_str(), " No Extension", &value) && value != 0;
    // Any nonzero byte makes a value count, whatever its type; " No Extension" stays out of the
    // set because noExtension carries it.
    for_each_value(fileKey + "\\IndexedExtensions",
                   [&](const std::string& name, std::uint32_t, const std::vector<unsigned char>& data) {
                       bool nonzero = false;
                       for (unsigned char byte : data) nonzero = nonzero || byte != 0;
                       if (nonzero && name != " No Extension") filter.extensions.insert(fold_case(name));
                   });
    return filter;
}
