#include "cache_agent_fixture.h"

#include "ksd_cmn.h"

std::string CacheAgentTest::agent_key() { return AgentsKeyPath() + "\\NSCache"; }

void CacheAgentTest::SetUp() {
    setenv("ORVANE_MSGBOX_RECORD", home_.path("boxes").c_str(), 1);
    Reload();
}

void CacheAgentTest::Reload() {
    agents_.reset();
    agent_ = agenttest::load_agent("NSCache", "ksd_nsc", kType, &agents_);
    ASSERT_NE(agent_, nullptr) << testsupport::read_file(home_.path("boxes"));
}

void CacheAgentTest::TearDown() {
    agents_.reset();
    unsetenv("ORVANE_MSGBOX_RECORD");
}

std::vector<CacheObjectFields> CacheAgentTest::objects(std::uint32_t initial) {
    std::vector<CacheObjectFields> found;
    for (const std::string& data : agenttest::enumerate(*agent_, "", initial)) {
        CacheObjectFields object{{}, data};
        std::size_t at = 0;
        for (std::size_t zero = data.find('\0'); zero != std::string::npos; zero = data.find('\0', at)) {
            object.fields.push_back(data.substr(at, zero - at));
            at = zero + 1;
        }
        EXPECT_EQ(at, data.size()) << "the handle ends with a zero";
        found.push_back(std::move(object));
    }
    return found;
}

std::string CacheAgentTest::contents(const std::string& handle, std::uint32_t piece) {
    OBJHANDLE object = 0;
    if (agent_->read.openObject(&object, agenttest::make_handle(handle).get()) != 0) {
        EXPECT_EQ(object, AGENT_INVALID_HANDLE);
        return "<open failed>";
    }
    std::string bytes;
    std::vector<unsigned char> buffer(piece);
    std::uint32_t count = 0;
    while (agent_->read.readObject(object, buffer.data(), piece, &count) == 0) {
        EXPECT_GT(count, 0u);
        bytes.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
    return bytes;
}

std::vector<std::string> CacheAgentTest::attributes(const std::string& handle, std::int32_t* date) {
    return agenttest::attributes(*agent_, agenttest::make_handle(handle).get(), date);
}

std::string firefox_head(const std::string& type, const std::string& extra) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nDate: Mon, 06 May 2024 10:00:00 GMT\r\n" + extra;
}
