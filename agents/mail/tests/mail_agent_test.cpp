// The mail agent through its entry points: the walk over the stores of the
// mail clients, the items' handles, bytes, dates and attributes, and items
// that are gone.
#include <filesystem>
#include <string>
#include <vector>

#include "entry_id.h"
#include "ksd_cmn.h"
#include "mail_agent_fixture.h"
#include "mail_fixtures.h"

namespace {

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

// An item as the tests name it: profile, the folder below the user's home,
// the message key, and for an attachment its key and extension.
std::string describe(const MailIdentity& identity, const std::string& home) {
    EntryId id;
    if (!decode_entry_id(identity.entryId, &id)) return "undecodable";
    std::string text = identity.profile + " | " + id.folder.substr(home.size() + 1) + " | " + id.key;
    if (identity.kind == ITEM_ATTACHMENT) text += " | " + identity.attachmentKey + " | " + identity.extension;
    return text;
}

class MailAgent : public MailAgentTest {
protected:
    void SetUp() override {
        MailAgentTest::SetUp();
        mailtest::make_standard_stores(user_);
    }

    std::vector<std::string> walk() {
        std::vector<std::string> items;
        for (const MailIdentity& identity : enumerate()) items.push_back(describe(identity, user_));
        return items;
    }

    // The two messages of the Thunderbird Inbox.
    std::vector<MailIdentity> inbox() {
        std::vector<MailIdentity> messages;
        for (const MailIdentity& identity : enumerate()) {
            EntryId id;
            if (decode_entry_id(identity.entryId, &id) && id.folder.ends_with("Local Folders/Inbox"))
                messages.push_back(identity);
        }
        EXPECT_EQ(messages.size(), 2u);
        return messages;
    }
};

TEST_F(MailAgent, WalksProfilesStoresFoldersMessagesAndAttachmentsInOrder) {
    std::vector<std::string> expected = {
        // Profiles in the reverse order of the table; sub-folders before a
        // folder's own messages; a document post stands for its attachment;
        // the journal entry is passed over; report.final.doc and the picture
        // are file types not indexed.
        "Maildir | Maildir/.Work.Projects | 1672800000.M4P1.host | 2 | txt",
        "Maildir | Maildir/.Work | 1672735800.M3P1.host",
        "Maildir | Maildir/.Work | 1672735800.M3P1.host | 2 | txt",
        "Maildir | Maildir/.Work | 1672735800.M3P1.host | 5 | msg",
        "Maildir | Maildir | 1672660800.M1P1.host",
        "Maildir | Maildir | 1672660900.M2P1.host",
        "Claws Mail | Mail/inbox | 1",
        "Claws Mail | Mail/inbox | 2",
        "Thunderbird default | .thunderbird/abc123.default/Mail/Local Folders/Inbox.sbd/Archive | 0",
        "Thunderbird default | .thunderbird/abc123.default/Mail/Local Folders/Inbox | 0",
    };
    std::vector<std::string> items = walk();
    ASSERT_EQ(items.size(), expected.size() + 1) << ::testing::PrintToString(items);
    // The second message of the Inbox lies after the first.
    EXPECT_TRUE(items.back().starts_with("Thunderbird default | .thunderbird/abc123.default/Mail/Local Folders/Inbox | "));
    items.pop_back();
    EXPECT_EQ(items, expected);
    // Each profile got its "State" the first time it was seen.
    for (const char* profile : {"Maildir", "Claws Mail", "Thunderbird default"}) {
        std::uint32_t state = 0;
        EXPECT_TRUE(GetRegValue((agent_key() + "\\Profiles\\" + profile).c_str(), "State", &state)) << profile;
        EXPECT_EQ(state, 1u);
    }
}

TEST_F(MailAgent, AGrowingBufferGetsTheSameItemsFromOneByte) {
    const std::vector<MailIdentity> small = enumerate(1);
    const std::vector<MailIdentity> large = enumerate();
    ASSERT_EQ(small.size(), large.size());
    for (std::size_t i = 0; i < small.size(); ++i) EXPECT_EQ(small[i].entryId, large[i].entryId);
}

TEST_F(MailAgent, AMessageReadsAsItsBodyWithItsAttributes) {
    const Opened opened = open(find("1672735800"));
    ASSERT_EQ(opened.result, 0);
    EXPECT_EQ(opened.bytes, std::string(kUtf8Mark) + "Gr\xC3\xBC\xC3\x9F" "e, the overview bodyword is attached.");
    EXPECT_EQ(opened.date, 1672734660);  // the Received field
    ASSERT_EQ(opened.attributesResult, 0);
    const std::string from = "J\xFCrgen M\xFCller <juergen@example.de>";
    const std::string recipients =
        "Bob Builder <bob@example.org> Ren\xE9" "e <renee@example.fr> Carol <carol@example.org>";
    EXPECT_EQ(opened.attributes,
              (std::vector<std::string>{"subject", "Re: Projekt \xDC" "bersicht", "title", "Re: Projekt \xDC" "bersicht",
                                        "topic", "Projekt \xDC" "bersicht", "conversation", "Projekt \xDC" "bersicht",
                                        "cc", "Carol <carol@example.org>", "author", from, "from", from,
                                        "recipient", recipients, "to", recipients, "location", "Maildir\\Work"}));
}

TEST_F(MailAgent, AttachmentsReadAsTheirContentsWithTheMessagesAttributes) {
    const Opened notes = open(find("1672735800", ITEM_ATTACHMENT, "2"));
    ASSERT_EQ(notes.result, 0);
    EXPECT_EQ(notes.bytes, "attachmentword in the notes\n");
    EXPECT_EQ(notes.date, 1672734660);
    EXPECT_EQ(notes.attributes,
              (std::vector<std::string>{"subject", "Re: Projekt \xDC" "bersicht", "author",
                                        "Secretary <secretary@example.de>", "title", "notes.txt", "location",
                                        "Maildir\\Work"}));

    // An attached message reads as its own body.
    const Opened inner = open(find("1672735800", ITEM_ATTACHMENT, "5"));
    ASSERT_EQ(inner.result, 0);
    EXPECT_EQ(inner.bytes, std::string(kUtf8Mark) + "The innerword is here.");
    EXPECT_EQ(inner.attributes[5], "Inner news");
}

TEST_F(MailAgent, HeadersAndBodiesInOtherCharsetsAreDecoded) {
    const Opened cafe = open(find("1672660900"));
    ASSERT_EQ(cafe.result, 0);
    EXPECT_EQ(cafe.bytes, std::string(kUtf8Mark) + "Meet at the caf\xC3\xA9.\n");
    EXPECT_EQ(cafe.attributes[1], "Caf\xE9 meeting");

    // An HTML-only message reads as its HTML, in UTF-8 whatever it declared.
    const std::vector<MailIdentity> messages = inbox();
    ASSERT_EQ(messages.size(), 2u);
    const Opened html = open(messages[1]);
    ASSERT_EQ(html.result, 0);
    EXPECT_NE(html.bytes.find("<b>newsword</b> \xE2\x80\x9Cquoted\xE2\x80\x9D"), std::string::npos) << html.bytes;
    EXPECT_EQ(html.attributes.back(), "Local Folders\\Inbox");
}

TEST_F(MailAgent, AMessageDeletedAfterIndexingIsNotFound) {
    const MailIdentity budget = find("1672660800");
    const MailIdentity attachment = find("1672735800", ITEM_ATTACHMENT, "2");
    std::filesystem::remove(user_ + "/Maildir/cur/1672660800.M1P1.host:2,S");
    std::filesystem::remove(user_ + "/Maildir/.Work/cur/1672735800.M3P1.host:2,RS");
    EXPECT_EQ(open(budget).result, 2);
    EXPECT_EQ(open(attachment).result, 2);
}

TEST_F(MailAgent, MessagesAreFoundAfterTheirStoresChanged) {
    const MailIdentity fresh = find("1672660900");  // in new/
    const MailIdentity archived = find("Archive");
    const std::vector<MailIdentity> messages = inbox();
    ASSERT_EQ(messages.size(), 2u);

    // The Maildir message is read and flagged: it moves to cur/.
    std::filesystem::rename(user_ + "/Maildir/new/1672660900.M2P1.host",
                            user_ + "/Maildir/cur/1672660900.M2P1.host:2,FS");
    EXPECT_NE(open(fresh).bytes.find("caf"), std::string::npos);

    // New mail appended to an mbox leaves earlier messages where they were.
    const std::string archive = user_ + "/.thunderbird/abc123.default/Mail/Local Folders/Inbox.sbd/Archive";
    testsupport::write_file(archive, testsupport::read_file(archive) +
                                         mailtest::mbox_of({mailtest::message("Later", "laterword\n")}));
    EXPECT_NE(open(archived).bytes.find("archiveword"), std::string::npos);

    // The first message of the Inbox is deleted and the file compacted: the
    // second is found at its new place, the first is gone and never read as
    // another message.
    const std::string path = user_ + "/.thunderbird/abc123.default/Mail/Local Folders/Inbox";
    const std::string mbox = testsupport::read_file(path);
    EntryId second;
    ASSERT_TRUE(decode_entry_id(messages[1].entryId, &second));
    testsupport::write_file(path, mbox.substr(std::stoull(second.key)));
    EXPECT_EQ(open(messages[0]).result, 2);
    EXPECT_NE(open(messages[1]).bytes.find("newsword"), std::string::npos);
}

}  // namespace
