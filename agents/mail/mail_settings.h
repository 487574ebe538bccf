// The mail agent's settings: the switches "IPPS" and "Public" of its key,
// each profile's "State" under "Profiles", the profiles the user named by
// hand (a "Profiles" sub-key with a "Path"), and the file agent's
// file-type settings that decide which attachments are indexed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mail_profiles.h"

// Which attachments stored by value are indexed: all with "IndexAll" 1,
// those without extension when " No Extension" is not 0, and those whose
// extension is a value name of "IndexedExtensions" with data other than 0.
struct AttachmentFilter {
    bool indexAll = false;
    bool noExtension = false;
    std::unordered_set<std::string> extensions;  // case-folded Windows-1252

    bool passes(std::string_view extension) const;
};

class MailSettings {
public:
    explicit MailSettings(std::string agentKey);

    const std::string& agent_key() const { return agentKey_; }

    // "IPPS" or "Public": 1 or 0; a value that is missing or not 32-bit is
    // written as 0 first.
    std::uint32_t flag(const char* name) const;
    void set_flag(const char* name, bool on) const;

    // A profile's "State": created as 1 when missing. A value that is there
    // but is not 32-bit gets a message box, then is written as 1.
    std::uint32_t profile_state(const std::string& profile) const;
    void set_profile_state(const std::string& profile, std::uint32_t state) const;

    // The profiles named by hand, in the order of their keys.
    std::vector<NamedProfile> named_profiles() const;

    // Names a store by hand: a new profile called after the path's last
    // component (made unique) with "Path" and "State" 1. False for a path
    // that is not absolute or that Windows-1252 cannot spell, or when the
    // settings store refused it.
    bool add_named_profile(const std::string& path, std::string* name) const;

    // Read from the file agent's key: the agent key with its last component
    // replaced by "File".
    AttachmentFilter attachment_filter() const;

private:
    std::string profile_key(const std::string& profile) const;

    std::string agentKey_;
};
