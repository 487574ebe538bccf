// The stand-in for the mail system: mbox files, entry identifiers and
// fingerprints, the profiles of the mail clients and their folder trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entry_id.h"
#include "mail_fixtures.h"
#include "mail_folders.h"
#include "mail_profiles.h"
#include "maildir_folder.h"
#include "mbox_file.h"
#include "mh_folder.h"
#include "temp_home.h"

namespace {

using testsupport::write_file;

struct Split {
    std::vector<std::string> messages;  // the bytes of each message found
};

Split split(const std::string& path) {
    Split found;
    const std::string bytes = testsupport::read_file(path);
    MboxScanner scanner;
    EXPECT_TRUE(scanner.open(path));
    MboxMessage message;
    while (scanner.next(&message)) {
        found.messages.push_back(bytes.substr(message.offset, message.length));
        EXPECT_TRUE(mbox_message_at(path, message.offset, message.length, message.fingerprint));
    }
    EXPECT_FALSE(scanner.failed());
    return found;
}

struct MboxCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> messages;
};

void PrintTo(const MboxCase& c, std::ostream* out) { *out << c.name; }

class MboxSplit : public ::testing::TestWithParam<MboxCase> {};

TEST_P(MboxSplit, FindsTheMessages) {
    testsupport::TempHome home;
    write_file(home.path("mbox"), GetParam().bytes);
    EXPECT_EQ(split(home.path("mbox")).messages, GetParam().messages);
}

const std::string kFrom1 = "From a@example.org Mon Jan  2 10:00:00 2023\n";
const std::string kFrom2 = "From - Tue Jan 03 11:30:00 2023\n";

INSTANTIATE_TEST_SUITE_P(
    Files, MboxSplit,
    ::testing::Values(
        MboxCase{"two", kFrom1 + "Subject: a\n\none\n\n" + kFrom2 + "Subject: b\n\ntwo\n",
                 {kFrom1 + "Subject: a\n\none\n\n", kFrom2 + "Subject: b\n\ntwo\n"}},
        // "From " in a body after an empty line but without a time of day,
        // or not after an empty line, starts no message.
        MboxCase{"body", kFrom1 + "Subject: a\n\nFrom here on\n\nFrom the desk of\nFrom 10:00 on\n",
                 {kFrom1 + "Subject: a\n\nFrom here on\n\nFrom the desk of\nFrom 10:00 on\n"}},
        MboxCase{"quoted", kFrom1 + "Subject: a\n\n>From 10:00:00\n", {kFrom1 + "Subject: a\n\n>From 10:00:00\n"}},
        // Bytes before the first message are none; a cut last message runs
        // to the end.
        MboxCase{"leading", "garbage\n\n" + kFrom1 + "Subject: a\n\nbody", {kFrom1 + "Subject: a\n\nbody"}},
        MboxCase{"cut header", kFrom1 + "Subject: a\n\none\n\n" + kFrom2 + "Subj",
                 {kFrom1 + "Subject: a\n\none\n\n", kFrom2 + "Subj"}},
        MboxCase{"crlf", "From x Mon Jan  2 10:00:00 2023\r\nSubject: a\r\n\r\nbody\r\n\r\nFrom y Mon Jan  2 10:00:01 2023\r\n\r\n",
                 {"From x Mon Jan  2 10:00:00 2023\r\nSubject: a\r\n\r\nbody\r\n\r\n",
                  "From y Mon Jan  2 10:00:01 2023\r\n\r\n"}},
        MboxCase{"empty", "", {}}, MboxCase{"no message", "just text\n", {}}),
    [](const ::testing::TestParamInfo<MboxCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(MboxFile, LinesLongerThanTheBufferAreNoSeparators) {
    testsupport::TempHome home;
    // A body line of 3 MiB that holds "\n\nFrom x 10:00:00" nowhere at a line start.
    const std::string longLine = std::string(3u << 20, 'x') + "From y Mon Jan  2 10:00:00 2023\n";
    write_file(home.path("mbox"), kFrom1 + "Subject: a\n\n" + longLine + "\n" + kFrom2 + "Subject: b\n\n");
    const Split found = split(home.path("mbox"));
    ASSERT_EQ(found.messages.size(), 2u);
    EXPECT_EQ(found.messages[1], kFrom2 + "Subject: b\n\n");
}

TEST(EntryId, FingerprintsLeaveOutTheFieldsClientsRewrite) {
    const std::string header = "From: a@example.org\nSubject: Budget\nX-Mozilla-Status: 0001\n"
                               "X-Keywords: a\n b\nStatus: RO\n\nbody";
    const std::uint64_t fingerprint = header_fingerprint(header);
    EXPECT_EQ(header_fingerprint("From: a@example.org\r\nSubject: Budget\r\nX-Mozilla-Status: 0003\r\n"
                                 "STATUS: O\r\n\r\nother body"),
              fingerprint);
    EXPECT_EQ(header_fingerprint("From: a@example.org\nSubject: Budget\n"), fingerprint);
    EXPECT_NE(header_fingerprint("From: a@example.org\nSubject: Budgets\n"), fingerprint);
    EXPECT_NE(header_fingerprint("From: a@example.org\nSubject: Budget\n more\n"), fingerprint);
}

TEST(EntryId, RoundTripsAndRefusesWhatItDidNotMake) {
    for (const EntryId& id : {EntryId{FolderKind::maildir, "/m/.A", "123.M1.host", 0, 0},
                              EntryId{FolderKind::mbox, "/m/Inbox", "4096", 2048, 0xFEDCBA9876543210ull},
                              EntryId{FolderKind::mh, "/m/inbox", "17", 0, 42}}) {
        EntryId back;
        ASSERT_TRUE(decode_entry_id(encode_entry_id(id), &back));
        EXPECT_EQ(back.kind, id.kind);
        EXPECT_EQ(back.folder, id.folder);
        EXPECT_EQ(back.key, id.key);
        EXPECT_EQ(back.length, id.length);
        EXPECT_EQ(back.fingerprint, id.fingerprint);
    }
    for (const std::string& bad :
         {std::string(), std::string("X/m\0k", 5), std::string("D/m", 3), std::string("Drelative\0k", 11),
          std::string("B/m\0x\0\x31\0\x31", 9), std::string("B/m\0\x31\0\x31", 7), std::string("D/m\0", 4)}) {
        EntryId id;
        EXPECT_FALSE(decode_entry_id(bad, &id)) << bad;
    }
}

std::vector<std::string> names(const std::vector<MailProfile>& profiles) {
    std::vector<std::string> list;
    for (const MailProfile& profile : profiles) {
        std::string line = profile.name + (profile.isDefault ? " (default):" : ":");
        for (const MailStore& store : profile.stores) line += " " + store.name;
        list.push_back(line);
    }
    return list;
}

TEST(MailProfiles, EveryClientsProfilesInTableOrder) {
    testsupport::TempHome home;
    const std::string user = home.user_home();
    mailtest::make_standard_stores(user);
    // A second Thunderbird profile elsewhere, the default of the install section.
    write_file(user + "/.thunderbird/profiles.ini",
               "[Profile1]\nName=work\\old\nIsRelative=0\nPath=" + user + "/tb-work\n\n"
               "[Profile0]\nName=default\nIsRelative=1\nPath=abc123.default\nDefault=1\n\n"
               "[Install4F96D1932A9F858E]\nDefault=" + user + "/tb-work\nLocked=1\n");
    std::filesystem::create_directories(user + "/tb-work/ImapMail/imap.example.org");
    std::filesystem::create_directories(user + "/.local/share/evolution/mail/local/cur");
    write_file(user + "/.mh_profile", "Path: Mail\n");  // the same mailbox as Claws Mail's
    std::filesystem::create_directories(user + "/.mail/account/INBOX/cur");
    write_file(user + "/mail/saved", mailtest::mbox_of({mailtest::message("Saved", "x\n")}));
    write_file(user + "/spool", mailtest::mbox_of({mailtest::message("New", "y\n")}));

    EXPECT_EQ(names(find_profiles({})),
              (std::vector<std::string>{"Thunderbird work/old (default): imap.example.org",
                                        "Thunderbird default: Local Folders",
                                        "Evolution: On This Computer",
                                        "Claws Mail: Mailbox",
                                        "MH:",
                                        "Maildir: Maildir .mail",
                                        "Unix Mail: mail System Mailbox"}));

    // Profiles named by hand come last; one named like a profile found
    // replaces it.
    const std::vector<MailProfile> named =
        find_profiles({{"Archive", user + "/Maildir/.Work"}, {"Maildir", user + "/.mail"}, {"Gone", user + "/x"}});
    EXPECT_EQ(names(named).back(), "Gone:");
    EXPECT_EQ(names(named)[names(named).size() - 3], "Archive: .Work");
    EXPECT_EQ(names(named)[names(named).size() - 2], "Maildir: .mail");
    EXPECT_EQ(named[named.size() - 3].stores[0].kind, StoreKind::maildir);
}

std::vector<std::string> tree(const MailStore& store) {
    std::vector<std::string> lines;
    SeenDirectories seen;
    std::vector<std::pair<MailFolder, int>> stack = {{top_folder(store), 0}};
    while (!stack.empty()) {
        auto [folder, depth] = stack.back();
        stack.pop_back();
        lines.push_back(std::string(depth * 2, ' ') + folder.name + " " + static_cast<char>(folder.kind));
        std::vector<MailFolder> children = sub_folders(store, folder, &seen);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
    }
    return lines;
}

TEST(MailFolders, TreesOfEveryStoreKind) {
    testsupport::TempHome home;
    const std::string root = home.path("stores");
    // Maildir++ with a folder whose parent is missing, and nested Maildirs.
    for (const char* dir : {"md/cur", "md/.Sent/cur", "md/.Lists.linux/cur", "md/.Sent.2022/cur", "md/.Sent.2022/new",
                            "md/archive/2021/cur", "md/junk/notmail"})
        std::filesystem::create_directories(root + "/" + dir);
    EXPECT_EQ(tree({"md", root + "/md", store_kind_of(root + "/md")}),
              (std::vector<std::string>{"md D", "  Lists.linux D", "  Sent D", "    2022 D", "  archive N", "    2021 D"}));

    // A Thunderbird account: mbox files and their .sbd directories, a
    // Maildir folder, a .sbd without its folder, files that are none.
    const std::string account = root + "/Local Folders";
    write_file(account + "/Inbox", mailtest::mbox_of({mailtest::message("a", "b\n")}));
    write_file(account + "/Inbox.msf", "// summary\n");
    write_file(account + "/Inbox.sbd/Lists", "");
    write_file(account + "/Inbox.sbd/Lists.sbd/deep", mailtest::mbox_of({mailtest::message("c", "d\n")}));
    std::filesystem::create_directories(account + "/Drafts/cur");
    write_file(account + "/Drafts.sbd/Old", "");
    write_file(account + "/Orphan.sbd/Child", "");
    write_file(account + "/filterlog.html", "<html></html>");
    write_file(account + "/notes.txt", "");
    EXPECT_EQ(store_kind_of(account), StoreKind::mboxTree);
    EXPECT_EQ(tree({"Local Folders", account, StoreKind::mboxTree}),
              (std::vector<std::string>{"Local Folders N", "  Drafts D", "    Old B", "  Inbox B", "    Lists B",
                                        "      deep B", "  Orphan N", "    Child B"}));

    // MH, and a store that is one file.
    write_file(root + "/mh/inbox/1", "x");
    write_file(root + "/mh/inbox/sub/3", "x");
    EXPECT_EQ(store_kind_of(root + "/mh/inbox"), StoreKind::mh);
    EXPECT_EQ(tree({"mh", root + "/mh", StoreKind::mh}), (std::vector<std::string>{"mh H", "  inbox H", "    sub H"}));
    EXPECT_EQ(store_kind_of(account + "/Inbox"), StoreKind::mboxFile);
    EXPECT_EQ(tree({"Inbox", account + "/Inbox", StoreKind::mboxFile}), (std::vector<std::string>{"Inbox B"}));
}

TEST(MailFolders, LinksThatLeadBackAreListedOnce) {
    testsupport::TempHome home;
    const std::string root = home.path("mh");
    write_file(root + "/inbox/1", "x");
    std::filesystem::create_directory_symlink(root, root + "/inbox/loop");
    const std::vector<std::string> lines = tree({"mh", root, StoreKind::mh});
    EXPECT_EQ(lines, (std::vector<std::string>{"mh H", "  inbox H", "    loop H"}));
}

TEST(MailFolders, MessagesAreListedOrTheFolderSaysItCannotBe) {
    testsupport::TempHome home;
    const std::string root = home.path("folders");
    mailtest::put_maildir(root + "/md", "2.b", "x", "S");
    mailtest::put_maildir(root + "/md", "1.a", "x");
    write_file(root + "/md/cur/.hidden", "x");
    std::vector<std::string> files;
    EXPECT_TRUE(maildir_messages(root + "/md", &files));
    EXPECT_EQ(files, (std::vector<std::string>{"new/1.a", "cur/2.b:2,S"}));
    // No "new": nothing was delivered to the folder itself.
    std::filesystem::create_directories(root + "/nonew/cur");
    EXPECT_TRUE(maildir_messages(root + "/nonew", &files));
    EXPECT_TRUE(files.empty());
    // Gone, or a "new" that is no directory: the folder cannot be listed.
    mailtest::put_maildir(root + "/badnew", "1.a", "x", "S");
    std::filesystem::remove_all(root + "/badnew/new");
    write_file(root + "/badnew/new", "");
    for (const char* broken : {"gone", "badnew"}) {
        files = {"stale"};
        EXPECT_FALSE(maildir_messages(root + "/" + broken, &files)) << broken;
        EXPECT_TRUE(files.empty()) << broken;
    }

    write_file(root + "/mh/10", "x");
    write_file(root + "/mh/9", "x");
    write_file(root + "/mh/09", "x");
    write_file(root + "/mh/.mh_sequences", "x");
    std::vector<std::uint32_t> numbers;
    EXPECT_TRUE(mh_messages(root + "/mh", &numbers));
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{9, 10}));
    EXPECT_FALSE(mh_messages(root + "/gone", &numbers));
    EXPECT_TRUE(numbers.empty());
}

}  // namespace
