// The custom converters: loading and claims, conflicts between libraries
// (asked in a process with windows, pending in a windowless one), the
// private text file, and the attachment stream.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CustIStr.h"
#include "Custextn.h"
#include "ksd_cmn.h"
#include "log_capture.h"
#include "platform/choice_box.h"
#include "platform/home.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace {


struct Asked {
    std::string text, caption;
    std::vector<std::string> items;
};
std::vector<Asked> asked;
int answer = 0;
int choose(std::string_view text, std::string_view caption, const std::vector<std::string>& items) {
    asked.push_back({std::string(text), std::string(caption), items});
    return answer;
}

const std::string kAgentKey = std::string(KSD_ROOT_KEY) + "\\Agents\\File";
const std::string kIndexed = kAgentKey + "\\IndexedExtensions";
const std::string kConflicts = kAgentKey + "\\CustomExtensions";

class CustomConverters : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::captured_log().clear();
        asked.clear();
        answer = 0;
        log.attach(testsupport::capture_log);
        fs::create_directories(home.path("app/Custom"));
        ASSERT_TRUE(SetRegValue(KSD_ROOT_KEY, "AppPath", home.path("app")));
    }
    void TearDown() override { plat::set_choice_handler(nullptr); }

    void install(const std::string& library) {
        fs::copy_file(std::string(CONVERTER_DIR) + "/" + library + ".so", home.path("app/Custom/" + library + ".so"),
                      fs::copy_options::overwrite_existing);
    }
    void remove(const std::string& library) { fs::remove(home.path("app/Custom/" + library + ".so")); }

    std::uint32_t value(const std::string& key, const std::string& name, std::uint32_t missing = 99) {
        std::uint32_t out = missing;
        GetRegValue(key.c_str(), name.c_str(), &out);
        return out;
    }

    testsupport::TempHome home;
    AgentLog log;
};

TEST_F(CustomConverters, LibrariesClaimTheirExtensionsAndRegisterNewOnes) {
    install("conv_docrtf");
    install("conv_txt_c");
    install("conv_broken");
    testsupport::write_file(home.path("app/Custom/not_a_library.so"), "text, not a shared object");
    ASSERT_TRUE(SetRegValue(kIndexed.c_str(), "RTF", std::uint32_t{0}));

    CCustomExtension converters;
    ASSERT_TRUE(converters.Start(kAgentKey, log));
    EXPECT_TRUE(converters.IsHandled("doc"));
    EXPECT_TRUE(converters.IsHandled("Rtf"));
    EXPECT_TRUE(converters.IsHandled("TXT"));   // a single extension, without ";"
    EXPECT_FALSE(converters.IsHandled("XYZ"));  // claimed by a library without ConvertToText
    EXPECT_EQ(converters.Handlers("txt"), std::vector<std::string>{"CONV_TXT_C.SO"});
    EXPECT_EQ(value(kIndexed, "DOC"), 1u);
    EXPECT_EQ(value(kIndexed, "TXT"), 1u);
    EXPECT_EQ(value(kIndexed, "RTF"), 0u);  // an existing value is left alone
    EXPECT_EQ(value(kIndexed, "XYZ"), 99u);
    EXPECT_NE(testsupport::captured_log().find("not_a_library.so cannot be loaded"), std::string::npos) << testsupport::captured_log();
    EXPECT_TRUE(asked.empty());
}

TEST_F(CustomConverters, NoInstallationPathOrDirectoryMeansNoConverters) {
    fs::remove_all(home.path("app/Custom"));
    CCustomExtension converters;
    EXPECT_TRUE(converters.Start(kAgentKey, log));
    EXPECT_FALSE(converters.IsHandled("txt"));
}

TEST_F(CustomConverters, ConflictsAreAskedOnceWhereWindowsAreShown) {
    plat::set_choice_handler(choose);
    install("conv_txt_a");
    install("conv_txt_b");
    answer = 1;
    {
        CCustomExtension converters;
        ASSERT_TRUE(converters.Start(kAgentKey, log));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Select DLL for File Extension");
        EXPECT_EQ(asked[0].text, "More than one DLL has been found with the capability to index files with the "
                                 "extension 'TXT'. Please select which DLL you would like to handle this extension "
                                 "from now on.");
        EXPECT_EQ(asked[0].items, (std::vector<std::string>{"CONV_TXT_A.SO", "CONV_TXT_B.SO"}));
        EXPECT_EQ(converters.Handlers("TXT"), std::vector<std::string>{"CONV_TXT_B.SO"});
        EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_A.SO"), 0u);
        EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_B.SO"), 1u);
    }
    {  // the next start applies the choice without asking
        CCustomExtension converters;
        ASSERT_TRUE(converters.Start(kAgentKey, log));
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(converters.Handlers("txt"), std::vector<std::string>{"CONV_TXT_B.SO"});
    }
    install("conv_txt_c");  // a new library for the extension
    answer = 2;
    {
        CCustomExtension converters;
        ASSERT_TRUE(converters.Start(kAgentKey, log));
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].text.rfind("A new DLL for indexing files with the extension 'TXT' has been found.", 0), 0u);
        EXPECT_EQ(converters.Handlers("txt"), std::vector<std::string>{"CONV_TXT_C.SO"});
        EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_B.SO"), 0u);
    }
    remove("conv_txt_c");  // the chosen library is gone
    answer = 0;
    {
        CCustomExtension converters;
        ASSERT_TRUE(converters.Start(kAgentKey, log));
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[2].text.rfind("More than one DLL", 0), 0u);
        EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_C.SO"), 99u);  // its value deleted
        EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_A.SO"), 1u);
    }
}

TEST_F(CustomConverters, AWindowlessProcessUsesTheRecordedChoiceOrLeavesItPending) {
    install("conv_txt_a");
    install("conv_txt_b");
    {  // nothing recorded: the first in load order, for this run only
        CCustomExtension converters;
        ASSERT_TRUE(converters.Start(kAgentKey, log));
        EXPECT_EQ(converters.Handlers("txt"), std::vector<std::string>{"CONV_TXT_A.SO"});
        EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_A.SO"), 99u);
        EXPECT_NE(testsupport::captured_log().find("for TXT files is pending; CONV_TXT_A.SO converts them"), std::string::npos) << testsupport::captured_log();
    }
    ASSERT_TRUE(SetRegValue((kConflicts + "\\TXT").c_str(), "CONV_TXT_A.SO", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue((kConflicts + "\\TXT").c_str(), "CONV_TXT_B.SO", std::uint32_t{1}));
    install("conv_txt_c");  // new: a window process would ask; this one keeps the recorded choice
    CCustomExtension converters;
    ASSERT_TRUE(converters.Start(kAgentKey, log));
    EXPECT_EQ(converters.Handlers("txt"), std::vector<std::string>{"CONV_TXT_B.SO"});
    EXPECT_EQ(value(kConflicts + "\\TXT", "CONV_TXT_C.SO"), 99u);
    EXPECT_TRUE(asked.empty());
}

TEST_F(CustomConverters, TextVersionsArePrivateFilesReplacedByTheNextConversion) {
    install("conv_docrtf");
    testsupport::write_file(home.path("memo.doc"), "hello words");
    testsupport::write_file(home.path("bad.doc"), "this one will fail");
    testsupport::write_file(home.path("plain.txt"), "plain");
    std::string first;
    {
        CCustomExtension converters;
        ASSERT_TRUE(converters.Start(kAgentKey, log));
        first = converters.CreateTextVersion("DOC", home.path("memo.doc"));
        ASSERT_NE(first, home.path("memo.doc"));
        EXPECT_EQ(fs::path(first).parent_path(), fs::path(plat::runtime_dir()));
        EXPECT_EQ(testsupport::read_file(first), "conv_docrtf HELLO WORDS");
        struct stat st {};
        ASSERT_EQ(stat(first.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        EXPECT_EQ(converters.CreateTextVersion("doc", home.path("bad.doc")), home.path("bad.doc"));
        EXPECT_FALSE(fs::exists(first));  // replaced
        EXPECT_EQ(converters.CreateTextVersion("txt", home.path("plain.txt")), home.path("plain.txt"));
        const std::string second = converters.CreateTextVersion("doc", home.path("memo.doc"));
        EXPECT_TRUE(fs::exists(second));
        first = second;
    }
    EXPECT_FALSE(fs::exists(first));  // removed at the end
}

TEST_F(CustomConverters, AttachmentStreamReadsTheConvertedCopy) {
    install("conv_docrtf");
    CCustomExtension converters;
    ASSERT_TRUE(converters.Start(kAgentKey, log));
    const std::string attachment(3000, 'a');
    std::size_t delivered = 0;
    auto source = [&](void* buffer, std::size_t size) -> std::int64_t {
        const std::size_t n = std::min(size, attachment.size() - delivered);
        std::memcpy(buffer, attachment.data() + delivered, n);
        delivered += n;
        return static_cast<std::int64_t>(n);
    };
    std::string copy;
    {
        CCustomExtIStream stream(converters, log);
        std::uint64_t position = 7;
        bool invalid = false;
        EXPECT_FALSE(stream.Seek(0, CCustomExtIStream::kSet, &position, &invalid));
        EXPECT_TRUE(invalid);
        ASSERT_TRUE(stream.Redirect("rtf", source));
        char buffer[64] = {};
        ASSERT_EQ(stream.Read(buffer, 14), 14u);
        EXPECT_EQ(std::string(buffer, 14), "conv_docrtf AA");
        ASSERT_TRUE(stream.Seek(-2, CCustomExtIStream::kEnd, &position));
        EXPECT_EQ(position, 12u + 3000u - 2);
        EXPECT_EQ(stream.Read(buffer, sizeof buffer), 2u);
        EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
        CCustomExtIStream::Status status;
        ASSERT_TRUE(stream.Stat(&status, true));
        EXPECT_EQ(status.size, 3012u);
        EXPECT_EQ(status.name, "CustomExtensionStream");
        ASSERT_TRUE(stream.Stat(&status, false));
        EXPECT_EQ(status.name, "");
        for (const auto& entry : fs::directory_iterator(plat::runtime_dir()))
            if (entry.path().filename().string().rfind("_", 0) == 0) copy = entry.path();
        EXPECT_FALSE(copy.empty());
    }
    EXPECT_FALSE(fs::exists(copy));  // the stream's copy is deleted with it

    CCustomExtIStream failing(converters, log);
    EXPECT_FALSE(failing.Redirect("rtf", [](void*, std::size_t) -> std::int64_t { return -1; }));
}

}  // namespace
