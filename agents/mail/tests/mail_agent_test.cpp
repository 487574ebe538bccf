// The mail agent through its entry points: the walk over the stores of the
// mail clients, the items' handles, bytes, dates and attributes, and items
// that are gone.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glib.h>
#include <sys/stat.h>

#include "compound_builder.h"
#include "entry_id.h"
#include "ksd_cmn.h"
#include "platform/icons.h"
#include "mail_agent_fixture.h"
#include "mail_fixtures.h"

namespace {

// The byte order mark the agent puts before a message body it reads as text; an attachment read as
// its raw contents has none.
constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

// An item as the tests name it: profile, the folder below the user's home,
// the message key, and for an attachment its key and extension.
std::string describe(const MailIdentity& identity, const std::string& home) {
    EntryId id;
    if (!decode_entry_id(identity.entryId, &id)) return "undecodable";
    // substr drops the home and its slash: with home "/h/u" and folder "/h/u/Maildir/.Work" this
    // leaves "Maildir/.Work".
    std::string text = identity.profile + " | " + id.folder.substr(home.size() + 1) + " | " + id.key;
    if (identity.kind == ITEM_ATTACHMENT) text += " | " + identity.attachmentKey + " | " + identity.extension;
    return text;
}

class MailAgent : public MailAgentTest {
protected:
    void SetUp() override {
        MailAgentTest::SetUp();
        // The stores are made after the fixture has already loaded the agent, and the walks still
        // find them, so stores are listed when walked, not at load.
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
            // The folder is matched by its suffix, so Inbox.sbd/Archive is left out.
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
    // One item is not in the list: the second Inbox message, whose key is not fixed here and is
    // checked only by its prefix.
    ASSERT_EQ(items.size(), expected.size() + 1) << ::testing::PrintToString(items);
    // The second message of the Inbox lies after the first.
    EXPECT_TRUE(items.back().starts_with("Thunderbird default | .thunderbird/abc123.default/Mail/Local Folders/Inbox | "));
    items.pop_back();
    EXPECT_EQ(items, expected);
    // Each profile got its "State" the first time it was seen.
    for (const char* profile : {"Maildir", "Claws Mail", "Thunderbird default"}) {
        std::uint32_t state = 0;
        // SetUp writes no profile keys, so each of these was written by the walk itself.
        EXPECT_TRUE(GetRegValue((agent_key() + "\\Profiles\\" + profile).c_str(), "State", &state)) << profile;
        EXPECT_EQ(state, 1u);
    }
}

TEST_F(MailAgent, AGrowingBufferGetsTheSameItemsFromOneByte) {
    // Starting from one byte, enumerate must grow the buffer for the items, yet it must yield the
    // same identities in the same order as the default 512-byte start.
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
    // The attributes arrive as name, value pairs in the agent's order. The location joins profile
    // and folder with a backslash and drops the folder's leading dot, so ".Work" becomes "Work".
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
    // An attachment keeps the message's subject and takes its file name as title, not the subject.
    EXPECT_EQ(notes.attributes,
              (std::vector<std::string>{"subject", "Re: Projekt \xDC" "bersicht", "author",
                                        "Secretary <secretary@example.de>", "title", "notes.txt", "location",
                                        "Maildir\\Work"}));

    // An attached message reads as its own body.
    const Opened inner = open(find("1672735800", ITEM_ATTACHMENT, "5"));
    ASSERT_EQ(inner.result, 0);
    EXPECT_EQ(inner.bytes, std::string(kUtf8Mark) + "The innerword is here.");
    // Index 5 is the value of the third pair, the title in the attachment's order of subject,
    // author and title.
    EXPECT_EQ(inner.attributes[5], "Inner news");
}

TEST_F(MailAgent, ACompoundDocumentAttachedAddsItsSummaryInformation) {
    SummaryProperties properties;
    // Properties 2, 4 and 5 come back as title, author and keywords, after the attachment's own
    // pairs and before location.
    properties.texts = {{2, "Quarterly plan"}, {4, "Martha"}, {5, "budget plan"}};
    const Bytes document = compound_file(summary_stream(properties));
    // The encoded text is newly allocated and is released with g_free once it has been copied into
    // the message.
    gchar* encoded = g_base64_encode(document.data(), document.size());
    mailtest::put_maildir(user_ + "/Maildir/.Plans", "1.plan",
                          mailtest::message("Plan", "--p\nContent-Type: text/plain\n\nsee the plan\n"
                                                    "--p\nContent-Type: application/msword; name=plan.doc\n"
                                                    "Content-Transfer-Encoding: base64\n\n" + std::string(encoded) +
                                                    "\n--p--\n",
                                            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=p\n"));
    g_free(encoded);
    const Opened plan = open(find("1.plan", ITEM_ATTACHMENT, "2"));
    ASSERT_EQ(plan.result, 0);
    // The document is binary and is read unchanged, so only its size is compared.
    EXPECT_EQ(plan.bytes.size(), document.size());
    EXPECT_EQ(plan.attributes,
              (std::vector<std::string>{"subject", "Plan", "author", "Alice Example <alice@example.org>", "title",
                                        "plan.doc", "title", "Quarterly plan", "author", "Martha", "keywords",
                                        "budget plan", "location", "Maildir\\Plans"}));
}

TEST_F(MailAgent, AnAttachmentACustomConverterHandlesReadsAsItsText) {
    std::filesystem::create_directories(home_.path("app/Custom"));
    // The converter is copied below the folder that AppPath is pointed at next.
    std::filesystem::copy_file(std::string(CONVERTER_DIR) + "/conv_docrtf.so", home_.path("app/Custom/conv_docrtf.so"));
    ASSERT_TRUE(SetRegValue(KSD_ROOT_KEY, "AppPath", home_.path("app")));
    mailtest::put_maildir(user_ + "/Maildir/.Memos", "1.memo",
                          mailtest::message("Memo", "--m\nContent-Type: text/plain\n\nsee the memo\n"
                                                    "--m\nContent-Type: application/rtf; name=memo.rtf\n\n"
                                                    "memo text\n--m--\n",
                                            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n"));
    reload();  // the converters start with the agent and register RTF
    const Opened memo = open(find("1.memo", ITEM_ATTACHMENT, "2"));
    ASSERT_EQ(memo.result, 0);
    // The converter's output, not the raw "memo text", shows that the converter handled the
    // attachment.
    EXPECT_EQ(memo.bytes, "conv_docrtf MEMO TEXT");
}

TEST_F(MailAgent, HeadersAndBodiesInOtherCharsetsAreDecoded) {
    // This is the Maildir message in new/, whose body declares another charset.
    const Opened cafe = open(find("1672660900"));
    ASSERT_EQ(cafe.result, 0);
    EXPECT_EQ(cafe.bytes, std::string(kUtf8Mark) + "Meet at the caf\xC3\xA9.\n");
    // attributes[1] is the subject's value.
    EXPECT_EQ(cafe.attributes[1], "Caf\xE9 meeting");

    // An HTML-only message reads as its HTML, in UTF-8 whatever it declared.
    const std::vector<MailIdentity> messages = inbox();
    ASSERT_EQ(messages.size(), 2u);
    // The second Inbox message in walk order is the HTML-only one.
    const Opened html = open(messages[1]);
    ASSERT_EQ(html.result, 0);
    EXPECT_NE(html.bytes.find("<b>newsword</b> \xE2\x80\x9Cquoted\xE2\x80\x9D"), std::string::npos) << html.bytes;
    // The last pair is the location; for Thunderbird it starts at "Local Folders", not at the
    // profile.
    EXPECT_EQ(html.attributes.back(), "Local Folders\\Inbox");
}

TEST_F(MailAgent, DatesComeFromDeliveryThenTheStoreThenTheMessage) {
    // The mbox "From " line is in the writer's local time.
    const char* zone = std::getenv("TZ");
    const std::string previousZone = zone ? zone : "";
    // Under UTC, "Mon Jan  2 10:00:00 2023" is 1672531200 + 86400 + 36000 = 1672653600.
    setenv("TZ", "UTC", 1);
    tzset();
    auto headers = [](const std::string& subject, const std::string& more) {
        return "From: Alice <alice@example.org>\nSubject: " + subject + "\n" + more + "\n" + subject + "word\n\n";
    };
    // Tuesday 10:00 +0000 is 1672740000, one day later. The two "From someone" lines carry no
    // date, so datefield falls back to its Date field, while nodate has neither a From date nor a
    // Date field.
    const std::string tuesday = "Date: Tue, 03 Jan 2023 10:00:00 +0000\n";
    // A "From " line without a date still separates messages.
    testsupport::write_file(user_ + "/mail/Dates", "From - Mon Jan  2 10:00:00 2023\n" + headers("fromline", "") +
                                                       "From someone 10:00:00\n" + headers("datefield", tuesday) +
                                                       "From someone 10:00:00\n" + headers("nodate", ""));
    mailtest::put_maildir(user_ + "/Maildir/.Dates", "1.file", headers("filetime", tuesday));
    const std::filesystem::path file = user_ + "/Maildir/.Dates/new/1.file";
    // from_sys turns system-clock seconds into the file clock, so the file's modification time
    // becomes 1600000000.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::from_sys(
                                               std::chrono::sys_seconds(std::chrono::seconds(1600000000))));
    struct Case {
        const char* subject;
        std::int32_t result;
        std::int32_t date;
    };
    // filetime also has a Date field, yet the expected date is the file's time, so the store comes
    // before the message. For nodate only the attributes result is checked.
    const Case cases[] = {{"fromline", 0, 1672653600}, {"datefield", 0, 1672740000}, {"nodate", -5, 0},
                          {"filetime", 0, 1600000000}};
    // Each message's body is its subject and "word".
    std::map<std::string, Opened> dated;
    for (const MailIdentity& identity : enumerate()) {
        const Opened opened = open(identity);
        // Identities are not known before the walk, so each item is matched by its
        // subject-plus-"word" body.
        for (const Case& c : cases)
            if (opened.bytes.find(std::string(c.subject) + "word") != std::string::npos) dated[c.subject] = opened;
    }
    for (const Case& c : cases) {
        ASSERT_EQ(dated.count(c.subject), 1u) << c.subject;
        EXPECT_EQ(dated[c.subject].attributesResult, c.result) << c.subject;
        if (c.result == 0) EXPECT_EQ(dated[c.subject].date, c.date) << c.subject;
    }
    if (zone)
        setenv("TZ", previousZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(MailAgent, StaleIdentifiersAreNotFound) {
    // Each a handle made by an earlier walk whose message is no longer
    // there, or one that names something no store of its profile holds.
    struct Case {
        const char* what;
        MailIdentity identity;
    };
    // Each identity is taken while its files still exist, because find walks the stores.
    const MailIdentity attachment = find("1672735800", ITEM_ATTACHMENT, "2");
    MailIdentity copied = find("1672660800");
    std::filesystem::create_directories(home_.path("elsewhere"));
    // The copy makes the same message exist outside the profile's stores, so only its folder makes
    // the identity stale.
    std::filesystem::copy(user_ + "/Maildir/cur", home_.path("elsewhere/cur"));
    EntryId outside;
    ASSERT_TRUE(decode_entry_id(copied.entryId, &outside));
    outside.folder = home_.path("elsewhere");
    copied.entryId = encode_entry_id(outside);
    MailIdentity climbing = copied;
    // This folder starts inside Maildir and climbs out with "..".
    outside.folder = user_ + "/Maildir/../../elsewhere";
    climbing.entryId = encode_entry_id(outside);
    MailIdentity otherProfile = find("1672660900");
    // The same message, now claimed by a profile whose stores do not hold it.
    otherProfile.profile = "Claws Mail";
    MailIdentity noProfile = otherProfile;
    noProfile.profile = "Nobody";
    // The MH needle is 14 bytes with both NULs kept: "/Mail/inbox" (11), NUL, "2", NUL. It
    // therefore matches only key 2 directly in inbox.
    const std::vector<Case> cases = {
        {"a Maildir message deleted", find("1672660800")},
        {"an attachment of a deleted message", attachment},
        {"an MH message deleted", find(std::string("/Mail/inbox\0" "2\0", 14))},
        {"a folder outside the profile's stores", copied},
        {"a folder reached through ..", climbing},
        {"a message of another profile's store", otherProfile},
        {"a profile that is gone", noProfile},
    };
    std::filesystem::remove(user_ + "/Maildir/cur/1672660800.M1P1.host:2,S");
    std::filesystem::remove(user_ + "/Maildir/.Work/cur/1672735800.M3P1.host:2,RS");
    std::filesystem::remove(user_ + "/Mail/inbox/2");
    // Each case must fail with the same result, so none is read as some other message.
    for (const Case& c : cases) EXPECT_EQ(open(c.identity).result, 2) << c.what;
}

TEST_F(MailAgent, MessagesAreFoundAfterTheirStoresChanged) {
    const MailIdentity fresh = find("1672660900");  // in new/
    const MailIdentity archived = find("Archive");
    const std::vector<MailIdentity> messages = inbox();
    ASSERT_EQ(messages.size(), 2u);

    // The Maildir message is read and flagged: it moves to cur/.
    std::filesystem::rename(user_ + "/Maildir/new/1672660900.M2P1.host",
                            user_ + "/Maildir/cur/1672660900.M2P1.host:2,FS");
    // The identity from new/ must still find the message after its rename to cur/ with the ":2,FS"
    // flags.
    EXPECT_NE(open(fresh).bytes.find("caf"), std::string::npos);

    // New mail appended to an mbox leaves earlier messages where they were.
    const std::string archive = user_ + "/.thunderbird/abc123.default/Mail/Local Folders/Inbox.sbd/Archive";
    // Appending leaves every earlier byte where it was, so the archived identity still points at
    // its message.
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
    // The key of an mbox message is a byte offset. Cutting the file there drops the first message
    // and moves the second to offset 0.
    testsupport::write_file(path, mbox.substr(std::stoull(second.key)));
    // The first message's key is 0, and offset 0 now holds the second message, yet the first must
    // still be reported as gone.
    EXPECT_EQ(open(messages[0]).result, 2);
    EXPECT_NE(open(messages[1]).bytes.find("newsword"), std::string::npos);
}

TEST_F(MailAgent, TheFileTypesDecideWhichAttachmentsAreIndexed) {
    auto attachments = [&] {
        std::vector<std::string> keys;
        for (const MailIdentity& identity : enumerate())
            if (identity.kind == ITEM_ATTACHMENT && identity.entryId.find("1672735800") != std::string::npos)
                keys.push_back(identity.attachmentKey + " " + identity.extension);
        return keys;
    };
    // report.final.doc has the extension final.doc, "fin" in its handle.
    index_extensions({"FINAL.DOC"});
    // DOC alone does not cover report.final.doc, so FINAL.DOC must be listed before the reload
    // brings in attachment 3.
    reload();
    EXPECT_EQ(attachments(), (std::vector<std::string>{"2 txt", "3 fin", "5 msg"}));
    // IndexAll adds the picture, attachment 4, which no listed type covered.
    ASSERT_TRUE(SetRegValue(file_agent_key().c_str(), "IndexAll", std::uint32_t{1}));
    reload();
    EXPECT_EQ(attachments(), (std::vector<std::string>{"2 txt", "3 fin", "4 png", "5 msg"}));
    // An attached message passes whatever the file types say.
    ASSERT_TRUE(SetRegValue(file_agent_key().c_str(), "IndexAll", std::uint32_t{0}));
    // A value of 0 switches a type off. DOC stays on, but none of these attachments has that
    // extension.
    for (const char* extension : {"TXT", "FINAL.DOC"})
        ASSERT_TRUE(SetRegValue((file_agent_key() + "\\IndexedExtensions").c_str(), extension, std::uint32_t{0}));
    reload();
    EXPECT_EQ(attachments(), (std::vector<std::string>{"5 msg"}));
}

TEST_F(MailAgent, AProfileSwitchedOffIsNeverWalked) {
    // A "State" of 0 under a profile's key keeps the walk out of that profile.
    for (const char* profile : {"Maildir", "Claws Mail"})
        ASSERT_TRUE(SetRegValue((agent_key() + "\\Profiles\\" + profile).c_str(), "State", std::uint32_t{0}));
    const std::vector<std::string> items = walk();
    // Three items remain: Thunderbird's Archive message and its two Inbox messages.
    ASSERT_EQ(items.size(), 3u);
    for (const std::string& item : items) EXPECT_TRUE(item.starts_with("Thunderbird default | ")) << item;
}

TEST_F(MailAgent, AStateThatIsNoNumberIsWrittenAgainAfterABox) {
    ASSERT_TRUE(SetRegValue((agent_key() + "\\Profiles\\Maildir").c_str(), "State", std::string("on")));
    // Eleven is the full walk of the standard stores, so Maildir is still walked despite the bad
    // value.
    EXPECT_EQ(walk().size(), 11u);
    EXPECT_EQ(testsupport::read_file(home_.path("boxes")),
              "CMAPIRegistry::GetProfileState\t0\tYou're deliberately trying to crash this, aren't you\n");
    std::uint32_t state = 0;
    EXPECT_TRUE(GetRegValue((agent_key() + "\\Profiles\\Maildir").c_str(), "State", &state));
    // After the box, the value is written back as the number 1.
    EXPECT_EQ(state, 1u);
}

TEST_F(MailAgent, BadInputCostsAtMostItsOwnMessage) {
    // The broken message declares multipart/mixed with no boundary and its body ends without a
    // newline.
    const std::string folder = user_ + "/Maildir/.Bad";
    // Broken MIME, an encoded word in a charset nobody knows, a body in one.
    mailtest::put_maildir(folder, "1.broken", mailtest::message("Broken", "--x\nContent-Type: text/plain\n\nbrokenword",
                                                                "MIME-Version: 1.0\nContent-Type: multipart/mixed\n"));
    mailtest::put_maildir(folder, "2.charset",
                          mailtest::message("=?x-no-such-charset?q?Gr=FC=DFe?=", "unknown charset bodyword\n",
                                            "Content-Type: text/plain; charset=x-no-such-charset\n"));
    // The empty file yields no item; every other file below yields one.
    mailtest::put_maildir(folder, "3.empty", "");  // holds no message
    mailtest::put_maildir(folder, "4.vanishing", mailtest::message("Vanishing", "gone\n"));
    mailtest::put_maildir(folder, "5.last", mailtest::message("Last", "lastword\n"));
    // This adds a sub-folder to the MH inbox with one message.
    testsupport::write_file(user_ + "/Mail/inbox/sub/1", mailtest::message("Sub", "subword\n"));
    std::vector<std::string> subjects;
    const std::vector<MailIdentity> items = enumerate();
    for (const MailIdentity& identity : items) {
        if (identity.entryId.find("/.Bad") == std::string::npos) continue;
        const Opened opened = open(identity);
        subjects.push_back(opened.result == 0 && opened.attributes.size() > 1 ? opened.attributes[1] : "?");
    }
    // "?" would mark an item that failed to open or had no subject; all four must open with their
    // own subjects.
    EXPECT_EQ(subjects, (std::vector<std::string>{"Broken", "Gr\xFC\xDF" "e", "Vanishing", "Last"}));
    // 16 = the standard 11 + four items in .Bad + one in the inbox sub-folder.
    EXPECT_EQ(items.size(), 16u);

    // A message that vanishes between the listing of its folder and its
    // reading is passed over, and so is a folder that vanishes between the
    // listing of the tree and the reading of its messages; the walk goes on.
    std::vector<std::string> found;
    const std::string root = agent_key() + "\\Roots\\MSExchange";
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    object->length = 4096;
    FINDHANDLE find = AGENT_INVALID_HANDLE;
    // The walk is driven by hand so files can be removed between one find call and the next.
    for (std::uint32_t result = agent_->findFirstObjectHandle(root.c_str(), &find, object); result == 0;
         result = agent_->findNextObjectHandle(find, object)) {
        MailIdentity identity;
        ASSERT_TRUE(read_identity(object, &identity));
        // 4.vanishing is removed only once the walk has reached 2.charset, so the folder has
        // already been listed.
        if (identity.entryId.find("2.charset") != std::string::npos)
            std::filesystem::remove(folder + "/new/4.vanishing");
        // The MH folder's sub-folder comes before its own messages.
        if (identity.entryId.find("/Mail/inbox/sub") != std::string::npos)
            std::filesystem::remove_all(user_ + "/Mail/inbox");
        found.push_back(identity.entryId);
        // Resets the capacity to the 4096 bytes allocated before each next call.
        object->length = 4096;
    }
    EXPECT_EQ(agent_->closeFindObjectHandle(find), 0u);
    // The vanished message and the two messages of the vanished folder are
    // all it cost.
    EXPECT_EQ(found.size(), 13u);
    // The 13 found are 16 less the vanished message and the inbox's two. The NUL after
    // "/Mail/inbox" matches only messages directly in inbox, not the sub-folder's.
    const std::string inbox = user_ + "/Mail/inbox" + std::string(1, '\0');
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [&](const std::string& id) { return id.find(inbox) != std::string::npos; }),
              0);
    // The walk went on to the last profile after both losses.
    EXPECT_NE(found.back().find("Local Folders/Inbox"), std::string::npos);
}

TEST_F(MailAgent, ATruncatedMboxCostsAtMostItsCutMessage) {
    // ~/mail is the "Unix Mail" profile's mbox tree.
    const std::string path = user_ + "/mail/Cut";
    const std::string whole = mailtest::mbox_of({mailtest::message("One", "firstword\n"),
                                                 mailtest::message("Two", "secondword and more text\n"),
                                                 mailtest::message("Three", "thirdword\n")});
    // The file ends inside the third message's header.
    testsupport::write_file(path, whole.substr(0, whole.find("Subject: Three") + 10));
    // The file was written to end at "Subject: T": the offset of "Subject: Three" plus the 10
    // bytes of "Subject: " and "T".
    std::vector<MailIdentity> cut;
    for (const MailIdentity& identity : enumerate())
        if (identity.profile == "Unix Mail") cut.push_back(identity);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_NE(open(cut[0]).bytes.find("firstword"), std::string::npos);
    EXPECT_NE(open(cut[1]).bytes.find("secondword and more text"), std::string::npos);
    // The third item is still listed and opens, with whatever it has.
    EXPECT_EQ(open(cut[2]).result, 0);  // what there is of it

    // Cut again after indexing, inside the second message's body: the first
    // reads as before, the second as far as it goes, the third is gone.
    testsupport::write_file(path, whole.substr(0, whole.find(" and more text")));
    // The cut now falls at " and more text", so the second message ends at "secondword" and the
    // third's offset lies past the end.
    EXPECT_NE(open(cut[0]).bytes.find("firstword"), std::string::npos);
    const Opened second = open(cut[1]);
    ASSERT_EQ(second.result, 0);
    EXPECT_TRUE(second.bytes.ends_with("secondword")) << second.bytes;
    EXPECT_EQ(open(cut[2]).result, 2);
}

TEST_F(MailAgent, AnUnreadableFolderIsPassedOver) {
    // Root reads the folder despite its mode, so nothing would be hidden.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    const std::string work = user_ + "/Maildir/.Work/cur";
    ASSERT_EQ(chmod(work.c_str(), 0), 0);
    const std::size_t count = walk().size();
    // The mode is restored before the count is checked.
    chmod(work.c_str(), 0700);
    // Eight = 11 less the .Work message and its two attachments; .Work.Projects has its own cur
    // and is still walked.
    EXPECT_EQ(count, 8u);
}

TEST_F(MailAgent, NamesItsAttributes) {
    std::uint32_t needed = 0, count = 0;
    // Called with no buffer, the method answers 122 and reports the size needed; the second call
    // fills a buffer of that size.
    ASSERT_EQ(agent_->getAttributeNames(nullptr, 0, &needed, &count), 122u);
    std::vector<unsigned char> buffer(needed);
    ASSERT_EQ(agent_->getAttributeNames(buffer.data(), needed, &needed, &count), 0u);
    std::vector<std::string> names;
    ASSERT_TRUE(ReadAgentTextBuffer(buffer.data(), needed, count, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"subject", "author", "location", "recipient", "topic", "conversation",
                                               "cc", "custom", "from", "to", "title"}));
}

TEST_F(MailAgent, IconsComeFromTheTypesOfTheMimeDatabase) {
    auto icons = [&](const MailIdentity& identity) {
        const std::vector<unsigned char> handle = handle_bytes(identity);
        int small = -1, large = -1;
        // Both icon indexes must agree, so one name is compared.
        EXPECT_EQ(agent_->getDisplayInfo(reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), &small, &large), 0u);
        EXPECT_EQ(small, large);
        return plat::icon_name(small);
    };
    EXPECT_EQ(icons(find("1672660800")), plat::mime_icon_name("message.eml"));
    EXPECT_EQ(icons(find("1672735800", ITEM_ATTACHMENT, "2")), plat::mime_icon_name("notes.txt"));
    // Without an extension in the handle the attachment's name decides.
    MailIdentity picture = find("1672735800", ITEM_ATTACHMENT, "2");
    // The same attachment handle now names key 4 with no extension, so the icon must come from the
    // attachment's own name.
    picture.attachmentKey = "4";
    picture.extension.clear();
    EXPECT_EQ(icons(picture), plat::mime_icon_name("picture.png"));
    // A handle of zeros: its length field is 0, followed by three zero bytes.
    const std::vector<unsigned char> bad(sizeof(OBJECT_HANDLE) + 3, 0);
    int small = -1, large = -1;
    // The bad handle is refused with 8 and leaves small set to 0, not to -1.
    EXPECT_EQ(agent_->getDisplayInfo(reinterpret_cast<const OBJECT_HANDLE*>(bad.data()), &small, &large), 8u);
    EXPECT_EQ(small, 0);
}

TEST_F(MailAgent, RunningAnAttachmentOpensAPrivateCopy) {
    // The private copy is made below TMPDIR, here inside the scratch home where the test can
    // inspect it.
    setenv("TMPDIR", home_.dir().c_str(), 1);
    // The opener is replaced by RECORD_ARGS, which writes to the record file the path it was given
    // on the first line and a "content:" line with the file's contents.
    setenv("ORVANE_OPENER", RECORD_ARGS, 1);
    setenv("ORVANE_RECORD", home_.path("opened").c_str(), 1);
    const std::vector<unsigned char> handle = handle_bytes(find("1672735800", ITEM_ATTACHMENT, "2"));
    EXPECT_EQ(agent_->runObject(reinterpret_cast<const OBJECT_HANDLE*>(handle.data())), 0u);
    // The variables are cleared at once so later tests do not inherit them.
    for (const char* name : {"TMPDIR", "ORVANE_OPENER", "ORVANE_RECORD"}) unsetenv(name);
    const std::string record = testsupport::read_file(home_.path("opened"));
    const std::string path = record.substr(0, record.find('\n'));
    // The copy keeps the attachment's name inside an "orvane-attachment-" directory under TMPDIR.
    EXPECT_TRUE(path.starts_with(home_.dir() + "/orvane-attachment-")) << record;
    EXPECT_TRUE(path.ends_with("/notes.txt")) << record;
    EXPECT_NE(record.find("content:attachmentword in the notes\n"), std::string::npos) << record;
    struct stat st {};
    ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(MailAgent, RunningAMessageThatIsGoneSaysSo) {
    const std::vector<unsigned char> handle = handle_bytes(find("1672660800"));
    std::filesystem::remove(user_ + "/Maildir/cur/1672660800.M1P1.host:2,S");
    // runObject still returns 0; the missing message shows only as the recorded box.
    EXPECT_EQ(agent_->runObject(reinterpret_cast<const OBJECT_HANDLE*>(handle.data())), 0u);
    EXPECT_EQ(testsupport::read_file(home_.path("boxes")),
              "Display Exchange Object\t48\tOrvane can not activate the selected Exchange object.\\n\\nCheck it has "
              "not been deleted or removed, and examine your network drive connections or restrictions.\n");
}

}  // namespace
