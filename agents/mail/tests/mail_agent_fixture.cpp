/*
 * Sets up a real mail agent for the tests and drives it through its entry points. SetUp writes the
 * agent's registry settings and sends its message boxes to a file. reload then builds a CAgent
 * that reads those settings, and the helpers walk, open and search the items of its one root. An
 * identity travels as an OBJECT_HANDLE buffer: a length header followed by the serialized
 * identity. handle_bytes builds such a buffer and enumerate decodes them. Settings changed after
 * SetUp count only after reload, because the agent reads them when it loads.
 */
#include "mail_agent_fixture.h"

#include "agent_calls.h"
#include "ksd_cmn.h"

std::vector<unsigned char> handle_bytes(const MailIdentity& identity) {
    // The data area after the header is sized to the identity's serialized length, so one buffer
    // holds the whole handle.
    std::vector<unsigned char> bytes(sizeof(OBJECT_HANDLE) + identity_length(identity));
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(bytes.data());
    object->length = identity_length(identity);
    EXPECT_TRUE(write_identity(identity, object));
    return bytes;
}

std::string MailAgentTest::agent_key() { return AgentsKeyPath() + "\\MAPI"; }
std::string MailAgentTest::file_agent_key() { return AgentsKeyPath() + "\\File"; }

void MailAgentTest::SetUp() {
    user_ = home_.user_home();
    // Message boxes raised by the agent are recorded in the scratch "boxes" file, which tests
    // compare and reload prints if loading fails.
    setenv("ORVANE_MSGBOX_RECORD", home_.path("boxes").c_str(), 1);
    const std::string key = agent_key();
    ASSERT_TRUE(SetRegValue(key.c_str(), "DLL", std::string("ksd_mapi")));
    ASSERT_TRUE(SetRegValue(key.c_str(), "Type", kMailType));
    ASSERT_TRUE(SetRegValue(key.c_str(), "Enable", std::uint32_t{1}));
    ASSERT_TRUE(SetRegValue((key + "\\Roots\\MSExchange").c_str(), "Path", std::string("MSExchange")));
    // Only TXT and DOC attachments are indexed by default; tests that need other types change
    // these values and reload.
    index_extensions({"TXT", "DOC"});
    // Runs last so the freshly loaded agent sees every value written above.
    reload();
}

void MailAgentTest::TearDown() {
    // The agent is destroyed while the box-recording variable is still set.
    agents_.reset();
    unsetenv("ORVANE_MSGBOX_RECORD");
}

void MailAgentTest::index_extensions(const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions)
        ASSERT_TRUE(SetRegValue((file_agent_key() + "\\IndexedExtensions").c_str(), extension.c_str(),
                                std::uint32_t{1}));
}

void MailAgentTest::reload() {
    // The previous CAgent is released before the next is created, so two loaded agents never
    // coexist.
    agents_.reset();
    agents_ = std::make_unique<CAgent>();
    // Exactly one agent of the mail type must load; entries[0] is then that agent.
    ASSERT_EQ(agents_->Load(kMailType), 1) << testsupport::read_file(home_.path("boxes"));
    agent_ = agents_->entries[0].vectors;
}

std::vector<MailIdentity> MailAgentTest::enumerate(std::uint32_t initial) {
    std::vector<MailIdentity> found;
    for (const std::string& data :
         agenttest::enumerate(*agent_, agent_key() + "\\Roots\\MSExchange", initial)) {
        // Each raw item from agenttest::enumerate is wrapped in handle form, header plus bytes, so
        // read_identity can decode it as the index would store it.
        std::vector<unsigned char> handle(sizeof(OBJECT_HANDLE) + data.size());
        auto* object = reinterpret_cast<OBJECT_HANDLE*>(handle.data());
        object->length = static_cast<std::uint32_t>(data.size());
        std::copy(data.begin(), data.end(), object->data);
        found.emplace_back();
        EXPECT_TRUE(read_identity(object, &found.back()));
    }
    return found;
}

MailAgentTest::Opened MailAgentTest::open(const MailIdentity& identity) {
    Opened opened;
    const std::vector<unsigned char> handle = handle_bytes(identity);
    OBJHANDLE object = 0;
    opened.result = agent_->read.openObject(&object, reinterpret_cast<const OBJECT_HANDLE*>(handle.data()));
    if (opened.result != 0) {
        EXPECT_EQ(object, AGENT_INVALID_HANDLE);
        return opened;
    }
    // A seven-byte buffer forces many readObject calls per item, so reads that resume mid-stream
    // are exercised; any nonzero result ends the loop.
    unsigned char piece[7];
    std::uint32_t count = 0;
    while (agent_->read.readObject(object, piece, sizeof piece, &count) == 0)
        opened.bytes.append(reinterpret_cast<const char*>(piece), count);
    std::uint32_t needed = 0, attributes = 0;
    // The first call passes no buffer to learn the size; only AGENT_ATTR_BUFFER_SMALL leads to a
    // second call, so any other result leaves attributes empty.
    opened.attributesResult =
        agent_->read.readObjectAttributes(object, &opened.date, nullptr, 0, &needed, &attributes);
    if (opened.attributesResult == AGENT_ATTR_BUFFER_SMALL) {
        std::vector<unsigned char> buffer(needed);
        opened.attributesResult = agent_->read.readObjectAttributes(object, &opened.date, buffer.data(), needed,
                                                                    &needed, &attributes);
        // Each attribute is a name and a value, so attributes counts pairs and twice as many
        // strings are read.
        EXPECT_TRUE(ReadAgentTextBuffer(buffer.data(), needed, attributes * 2, &opened.attributes));
    }
    EXPECT_EQ(agent_->read.closeObject(object), 0);
    return opened;
}

MailIdentity MailAgentTest::find(const std::string& needle, std::uint32_t kind, const std::string& attachmentKey) {
    for (const MailIdentity& identity : enumerate())
        if (identity.kind == kind && identity.attachmentKey == attachmentKey &&
            identity.entryId.find(needle) != std::string::npos)
            return identity;
    // The failure is non-fatal: the test goes on with an empty identity, which then fails to open.
    ADD_FAILURE() << "no item " << needle << " " << attachmentKey;
    return {};
}
