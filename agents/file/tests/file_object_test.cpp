// Reading, describing, showing and running files through the file agent.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "compound_builder.h"
#include "file_agent_fixture.h"
#include "legacy_documents.h"
#include "ksd_cmn.h"
#include "log_capture.h"
#include "platform/library.h"

namespace {

namespace fs = std::filesystem;

void write_bytes(const std::string& path, const Bytes& bytes) {
    testsupport::write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Sets a file's last-write time to local noon of a day.
void set_mtime(const std::string& path, int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

std::string owner_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    const passwd* entry = getpwuid(st.st_uid);
    return entry ? entry->pw_name : "";
}

class FileObjectTest : public FileAgentTest {
protected:
    OBJHANDLE open(const std::string& path, std::int32_t expected = 0) {
        OBJHANDLE object = 0;
        const HandlePtr handle = file_handle(path);
        EXPECT_EQ(agent_->read.openObject(&object, handle.get()), expected) << path;
        if (expected != 0) {
            EXPECT_EQ(object, AGENT_INVALID_HANDLE);
        }
        return object;
    }

    std::string read_all(OBJHANDLE object, std::uint32_t chunk) {
        std::string text;
        std::vector<unsigned char> buffer(chunk);
        std::uint32_t count = 0;
        std::int32_t result = 0;
        while ((result = agent_->read.readObject(object, buffer.data(), chunk, &count)) == 0) {
            EXPECT_GT(count, 0u);
            text.append(reinterpret_cast<const char*>(buffer.data()), count);
        }
        EXPECT_EQ(result, AGENT_END_OF_DATA);
        EXPECT_EQ(count, 0u);
        return text;
    }

};

TEST_F(FileObjectTest, FilesOfAConvertersExtensionAreReadAsTheirTextVersion) {
    // An installation whose Custom directory converts DOC and RTF files.
    fs::create_directories(home_.path("app/Custom"));
    fs::copy_file(std::string(CONVERTER_DIR) + "/conv_docrtf.so", home_.path("app/Custom/conv_docrtf.so"));
    ASSERT_TRUE(SetRegValue(KSD_ROOT_KEY, "AppPath", home_.path("app")));
    agents_.reset();
    agents_ = std::make_unique<CAgent>();
    ASSERT_EQ(agents_->Load(0), 1);
    agent_ = agents_->entries[0].vectors;
    std::uint32_t indexed = 0;
    EXPECT_TRUE(GetRegValue((agent_key() + "\\IndexedExtensions").c_str(), "RTF", &indexed));
    EXPECT_EQ(indexed, 1u);

    SummaryProperties properties;
    properties.texts = {{2, "Own Title"}};
    const std::string doc = home_.path("memo.doc");
    write_bytes(doc, compound_file(summary_stream(properties)));
    set_mtime(doc, 2001, 2, 3);
    testsupport::write_file(home_.path("note.rtf"), "fail this");  // the converter fails: the file's own bytes
    testsupport::write_file(home_.path("plain.txt"), "plain words");

    OBJHANDLE object = open(doc);
    const std::string text = read_all(object, 4096);
    EXPECT_EQ(text.rfind("conv_docrtf ", 0), 0u);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
    std::int32_t date = 0;
    const std::vector<std::string> texts = attributes(doc, &date);  // of the named file, not the text version
    EXPECT_EQ(texts.at(1), "Own Title");
    EXPECT_NE(date, 0);

    object = open(home_.path("note.rtf"));
    EXPECT_EQ(read_all(object, 4096), "fail this");
    EXPECT_EQ(agent_->read.closeObject(object), 0);
    object = open(home_.path("plain.txt"));
    EXPECT_EQ(read_all(object, 4096), "plain words");
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

TEST_F(FileObjectTest, EmptyFileOpensAndEndsAtOnce) {
    const std::string path = home_.path("empty.txt");
    testsupport::write_file(path, "");
    const OBJHANDLE object = open(path);
    unsigned char byte = 0;
    std::uint32_t count = 7;
    EXPECT_EQ(agent_->read.readObject(object, &byte, 1, &count), AGENT_END_OF_DATA);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(agent_->read.seekObject(object, 2, 10), 0);
    std::uint32_t position = 9;
    EXPECT_EQ(agent_->read.tellObject(object, &position), 0);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(agent_->read.readObject(object, &byte, 1, &count), AGENT_END_OF_DATA);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

TEST_F(FileObjectTest, ReadsTheBytesUnchangedAndSeeksFromEachOrigin) {
    const std::string path = home_.path("data.bin");
    std::string content;
    for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);
    content += "\r\n\x1A tail";
    testsupport::write_file(path, content);
    const OBJHANDLE object = open(path);
    EXPECT_EQ(read_all(object, 1000), content);

    struct Case {
        std::uint16_t origin;
        std::int32_t offset;
        std::int32_t result;
        std::uint32_t position;
    };
    const auto size = static_cast<std::uint32_t>(content.size());
    const Case cases[] = {
        {0, 5, 0, 5}, {1, 10, 0, 15}, {1, -15, 0, 0}, {2, -4, 0, size - 4},
        {2, 100, 0, size + 100},                // past the end is allowed
        {0, -1, AGENT_READ_FAILED, size + 100},  // before the start is not
        {3, 0, AGENT_BAD_HANDLE, size + 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(agent_->read.seekObject(object, c.origin, c.offset), c.result) << c.origin << " " << c.offset;
        std::uint32_t position = 0;
        EXPECT_EQ(agent_->read.tellObject(object, &position), 0);
        EXPECT_EQ(position, c.position);
    }
    unsigned char buffer[8];
    std::uint32_t count = 1;
    EXPECT_EQ(agent_->read.readObject(object, buffer, sizeof buffer, &count), AGENT_END_OF_DATA);
    ASSERT_EQ(agent_->read.seekObject(object, 2, -4), 0);
    EXPECT_EQ(agent_->read.readObject(object, buffer, 0, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(agent_->read.readObject(object, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "tail");
    EXPECT_EQ(agent_->read.getInfoObject(object, 1, nullptr), 42);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

TEST_F(FileObjectTest, AFileShortenedWhileOpenEndsItsBytesEarly) {
    // Another program truncates a file the worker is reading: the bytes that
    // are left arrive and the object ends; the reader does not fault.
    const std::string path = home_.path("shrinking.txt");
    testsupport::write_file(path, std::string(20000, 'x'));
    const OBJHANDLE object = open(path);
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    EXPECT_EQ(read_all(object, 4096), std::string(100, 'x'));
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

// The kit asks whether a file's name gives its type: only a name without
// any "." does not (a dot in a directory name does not count).
TEST_F(FileObjectTest, TellsTheKitWhenTheNameGivesNoType) {
    fs::create_directories(home_.path("linux-doc-6.1"));
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"linux-doc-6.1/README", 1}, {"notes.txt", 0}, {"archive.", 0}, {"COPYING", 1}};
    for (const auto& [name, untyped] : cases) {
        testsupport::write_file(home_.path(name), "text");
        const OBJHANDLE object = open(home_.path(name));
        std::uint32_t answer = 7;
        EXPECT_EQ(agent_->read.getInfoObject(object, RIO_INFO_UNTYPED_NAME, &answer), 0) << name;
        EXPECT_EQ(answer, untyped) << name;
        EXPECT_EQ(agent_->read.getInfoObject(object, RIO_INFO_UNTYPED_NAME, nullptr), 42) << name;
        EXPECT_EQ(agent_->read.closeObject(object), 0);
    }
}

TEST_F(FileObjectTest, ObjectHandlesAreChecked) {
    const std::string path = home_.path("x.txt");
    testsupport::write_file(path, "x");
    const OBJHANDLE object = open(path);
    unsigned char byte = 0;
    std::uint32_t count = 0;
    std::uint32_t position = 0;
    ASSERT_EQ(agent_->read.closeObject(object), 0);
    for (const OBJHANDLE bad : {object, object + 1, OBJHANDLE{0}, AGENT_INVALID_HANDLE}) {
        EXPECT_EQ(agent_->read.readObject(bad, &byte, 1, &count), AGENT_BAD_HANDLE);
        EXPECT_EQ(agent_->read.seekObject(bad, 0, 0), AGENT_BAD_HANDLE);
        EXPECT_EQ(agent_->read.tellObject(bad, &position), AGENT_BAD_HANDLE);
        EXPECT_EQ(agent_->read.getInfoObject(bad, 0, nullptr), AGENT_BAD_HANDLE);
        EXPECT_EQ(agent_->read.closeObject(bad), AGENT_BAD_HANDLE);
    }
}

TEST_F(FileObjectTest, MissingAndSpecialFilesAreRefused) {
    const std::string fifo = home_.path("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(home_.path("dir"));
    for (const std::string& path : {home_.path("vanished.txt"), home_.path("no/such/dir/x.txt"), fifo,
                                    home_.path("dir"), std::string()})
        open(path, 6);

    // A handle whose bytes carry no terminating zero is read within its length.
    HandlePtr handle(static_cast<OBJECT_HANDLE*>(std::malloc(sizeof(OBJECT_HANDLE) + 3)));
    handle->length = 3;
    std::memcpy(handle->data, "/no", 3);
    OBJHANDLE object = 0;
    EXPECT_EQ(agent_->read.openObject(&object, handle.get()), 6);
}

TEST_F(FileObjectTest, RedirectedInputReadsThroughTheAgent) {
    const std::string path = home_.path("r.txt");
    testsupport::write_file(path, "redirected");
    const HandlePtr handle = file_handle(path);
    const std::intptr_t io = rIoConnect(handle.get(), &agent_->read);
    ASSERT_NE(io, AGENT_INVALID_HANDLE);
    unsigned char buffer[32];
    std::uint32_t count = 0;
    EXPECT_EQ(rIoReadObject(reinterpret_cast<void*>(io), buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "redirected");
    EXPECT_EQ(rIoCloseObject(reinterpret_cast<void*>(io)), 0);
    EXPECT_EQ(rIoConnect(file_handle(home_.path("gone")).get(), &agent_->read), AGENT_INVALID_HANDLE);
}

TEST_F(FileObjectTest, PlainAttributesAreNameOwnerPathAndExtension) {
    const std::string path = home_.path("dir.v2/R\xC3\xA9sum\xC3\xA9.final.TXT");
    testsupport::write_file(path, "text");
    set_mtime(path, 2001, 9, 9);
    std::int32_t date = 0;
    const std::vector<std::string> texts = attributes(path, &date);
    const std::string cp1252Path = home_.path("dir.v2/R\xE9sum\xE9.final.TXT");
    std::vector<std::string> expected = {"title", "R\xE9sum\xE9.final.TXT", "author", owner_of(path),
                                         "location", cp1252Path, "extension", "TXT"};
    EXPECT_EQ(texts, expected);
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(date, static_cast<std::int32_t>(st.st_mtime));

    const std::string bare = home_.path("dir.v2/README");
    testsupport::write_file(bare, "x");
    expected = {"title", "README", "author", owner_of(bare), "location", home_.path("dir.v2/README")};
    EXPECT_EQ(attributes(bare), expected);
}

TEST_F(FileObjectTest, AttributeBufferGrowsAsTheContractSays) {
    const std::string path = home_.path("a.txt");
    testsupport::write_file(path, "x");
    const OBJHANDLE object = open(path);
    std::int32_t date = 0;
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    std::vector<unsigned char> buffer(16);
    EXPECT_EQ(agent_->read.readObjectAttributes(object, &date, buffer.data(), 16, &needed, &count),
              AGENT_ATTR_BUFFER_SMALL);
    const std::string owner = owner_of(path);
    EXPECT_EQ(needed, 4 * 2 * sizeof(char*) + 6 + 6 + 7 + owner.size() + 1 + 9 + path.size() + 1 + 10 + 4);
    buffer.resize(needed);
    EXPECT_EQ(agent_->read.readObjectAttributes(object, &date, buffer.data(), needed - 1, &needed, &count),
              AGENT_ATTR_BUFFER_SMALL);
    EXPECT_EQ(agent_->read.readObjectAttributes(object, &date, buffer.data(), needed, &needed, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

TEST_F(FileObjectTest, DatesOutsideTheRangeAreZero) {
    const std::string path = home_.path("old.txt");
    testsupport::write_file(path, "x");
    struct Case {
        int year;
        bool known;
    };
    for (const Case c : {Case{1970, false}, Case{1971, true}, Case{2036, true}, Case{2037, false}}) {
        set_mtime(path, c.year, 6, 15);
        std::int32_t date = -1;
        attributes(path, &date);
        if (c.known)
            EXPECT_NE(date, 0) << c.year;
        else
            EXPECT_EQ(date, 0) << c.year;
    }
}

TEST_F(FileObjectTest, SummaryInformationDescribesCompoundDocuments) {
    SummaryProperties properties;
    properties.texts = {{2, "Quarterly Report"}, {3, "Sales"}, {4, "J. Smith"}, {5, "q3 figures"},
                        {6, "draft \xE9t\xE9"}, {7, "Normal.dot"}, {9, "ignored"}};
    const std::string doc = home_.path("report.doc");
    write_bytes(doc, compound_file(summary_stream(properties)));
    const std::vector<std::string> expected = {"title", "Quarterly Report", "author", "J. Smith",
                                               "location", doc, "subject", "Sales",
                                               "keywords", "q3 figures", "comments", "draft \xE9t\xE9",
                                               "template", "Normal.dot"};
    EXPECT_EQ(attributes(doc), expected);

    // A big stream lives in regular sectors rather than the mini stream.
    properties.texts[6] = std::string(6000, 'c');
    write_bytes(doc, compound_file(summary_stream(properties)));
    EXPECT_EQ(attributes(doc).at(11), std::string(6000, 'c'));

    // Without a title the file name stays; empty values are left out.
    SummaryProperties untitled;
    untitled.texts = {{4, "Ann"}};
    write_bytes(doc, compound_file(summary_stream(untitled)));
    EXPECT_EQ(attributes(doc), (std::vector<std::string>{"title", "report.doc", "author", "Ann", "location", doc}));
}

TEST_F(FileObjectTest, WordPerfectDocumentSummariesDescribeTheirFiles) {
    // The descriptive name is the title; the author and subject follow.
    const std::string doc = home_.path("letter.wpd");
    testsupport::write_file(doc, convkit_testkit::wordperfect6("Dear reader\n", {{17, "Annual Letter"},
                                                                                  {5, "R. Author"},
                                                                                  {46, "Greetings"}}));
    EXPECT_EQ(attributes(doc), (std::vector<std::string>{"title", "Annual Letter", "author", "R. Author",
                                                         "location", doc, "subject", "Greetings"}));

    // Without a summary, or with the setting off: the plain form.
    const std::string bare = home_.path("bare.wpd");
    testsupport::write_file(bare, convkit_testkit::wordperfect6("Dear reader\n", {}));
    for (const std::string& path : {bare, home_.path("letter51.wpd")}) {
        if (path != bare) testsupport::write_file(path, convkit_testkit::wordperfect("WP 5.1 text\n"));
        const std::vector<std::string> texts = attributes(path);
        EXPECT_EQ(texts.back(), "wpd") << path;
    }
    ASSERT_TRUE(SetRegValue(AgentsKeyPath().c_str(), "EnableOLE", std::uint32_t{0}));
    EXPECT_EQ(attributes(doc).at(1), "letter.wpd");
}

TEST_F(FileObjectTest, SummaryTextsInUnicodeAndUtf8AreConverted) {
    SummaryProperties properties;
    properties.wide = {{2, u"Caf\u00E9 \u20AC"}};
    properties.codePage = -1;
    const std::string doc = home_.path("wide.doc");
    write_bytes(doc, compound_file(summary_stream(properties)));
    EXPECT_EQ(attributes(doc).at(1), "Caf\xE9 \x80");

    SummaryProperties utf8;
    utf8.texts = {{2, "Caf\xC3\xA9"}};
    utf8.codePage = 65001;
    write_bytes(doc, compound_file(summary_stream(utf8)));
    EXPECT_EQ(attributes(doc).at(1), "Caf\xE9");
}

TEST_F(FileObjectTest, PlainFormWhenSummariesAreOffMissingOrInTheTrash) {
    SummaryProperties properties;
    properties.texts = {{2, "Title"}};
    const Bytes document = compound_file(summary_stream(properties));
    const std::string doc = home_.path("memo.doc");
    write_bytes(doc, document);

    ASSERT_TRUE(SetRegValue(AgentsKeyPath().c_str(), "EnableOLE", std::uint32_t{0}));
    EXPECT_EQ(attributes(doc).at(1), "memo.doc");
    EXPECT_EQ(attributes(doc).back(), "doc");
    ASSERT_TRUE(SetRegValue(AgentsKeyPath().c_str(), "EnableOLE", std::uint32_t{1}));
    EXPECT_EQ(attributes(doc).at(1), "Title");

    const std::string other = home_.path("other.doc");
    write_bytes(other, compound_file(summary_stream(properties), u"\005DocumentSummaryInformation"));
    EXPECT_EQ(attributes(other).back(), "doc");

    setenv("XDG_DATA_HOME", home_.path("data").c_str(), 1);
    const std::string trashed = home_.path("data/Trash/files/memo.doc");
    write_bytes(trashed, document);
    const std::vector<std::string> texts = attributes(trashed);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(texts.at(1), "memo.doc");
}

TEST_F(FileObjectTest, DamagedCompoundFilesFallBackSafely) {
    SummaryProperties properties;
    properties.texts = {{2, "Title"}, {4, "Author"}};
    CompoundLayout mini{};
    const Bytes good = compound_file(summary_stream(properties), u"\005SummaryInformation", &mini);
    properties.texts[6] = std::string(5000, 'x');
    CompoundLayout regular{};
    const Bytes big = compound_file(summary_stream(properties), u"\005SummaryInformation", &regular);

    struct Case {
        const char* name;
        Bytes bytes;
        bool summary;  // still read as a summary
    };
    std::vector<Case> cases;
    auto damaged = [](Bytes bytes, auto change) {
        change(bytes);
        return bytes;
    };
    cases.push_back({"cut short", Bytes(good.begin(), good.begin() + 700), false});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 512), false});
    cases.push_back({"huge table count", damaged(good, [](Bytes& b) { put32(b, 0x2C, 0xFFFFFFFF); }), false});
    cases.push_back({"sector shift", damaged(good, [](Bytes& b) { b[0x1E] = 30; }), false});
    cases.push_back({"index sector loop", damaged(good, [](Bytes& b) {
                         put32(b, 0x2C, 200);
                         put32(b, 0x44, 0);
                         put32(b, 0x48, 1000);
                     }), false});
    cases.push_back({"table names itself", damaged(good, [](Bytes& b) { put32(b, 0x4C, 40); }), false});
    cases.push_back({"directory chain loop", damaged(good, [&](Bytes& b) { put32(b, mini.fat + 4, 1); }), false});
    cases.push_back({"container chain loop", damaged(good, [&](Bytes& b) { put32(b, mini.fat + 12, 3); }), true});
    cases.push_back({"mini chain loop", damaged(good, [&](Bytes& b) { put32(b, mini.miniFat, 0); }), false});
    cases.push_back({"mini sector outside", damaged(good, [&](Bytes& b) {
                         put32(b, mini.directory + 128 + 0x74, 500);
                     }), false});
    cases.push_back({"stream chain loop", damaged(big, [&](Bytes& b) { put32(b, regular.fat + 12, 2); }), false});
    cases.push_back({"stream size huge", damaged(big, [&](Bytes& b) {
                         put32(b, regular.directory + 128 + 0x78, 0xFFFFFFF0);
                     }), false});
    cases.push_back({"sibling loop", damaged(good, [&](Bytes& b) {
                         put32(b, mini.directory + 128 + 0x44, 1);
                         put32(b, mini.directory + 128 + 0x48, 0);
                         b[mini.directory + 128 + 2] = 'X';  // the stream is not found
                     }), false});
    cases.push_back({"child out of range", damaged(good, [&](Bytes& b) { put32(b, mini.directory + 0x4C, 77); }),
                     false});
    cases.push_back({"name length huge", damaged(good, [&](Bytes& b) {
                         b[mini.directory + 128 + 0x40] = 0xFF;
                         b[mini.directory + 128 + 0x41] = 0xFF;
                     }), true});
    const std::size_t section = mini.data + 48;
    cases.push_back({"property count huge", damaged(good, [&](Bytes& b) { put32(b, section + 4, 0x7FFFFFFF); }),
                     true});
    cases.push_back({"property offset outside", damaged(good, [&](Bytes& b) { put32(b, section + 20, 0xFFFFFFF0); }),
                     true});
    cases.push_back({"section size huge", damaged(good, [&](Bytes& b) { put32(b, section, 0xFFFFFFFF); }), true});
    cases.push_back({"text without end", damaged(good, [&](Bytes& b) {
                         const std::size_t last = mini.data + summary_stream({{{2, "Title"}, {4, "Author"}}, {}}).size();
                         for (std::size_t i = last - 8; i < mini.data + 64 * ((last - mini.data + 63) / 64); ++i)
                             b[i] = 'A';
                     }), true});

    const std::string path = home_.path("damaged.doc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path, c.bytes);
        const std::vector<std::string> texts = attributes(path);
        ASSERT_GE(texts.size(), 4u);
        const bool plain = std::find(texts.begin(), texts.end(), "extension") != texts.end();
        EXPECT_EQ(plain, !c.summary);
    }
}

TEST_F(FileObjectTest, AttributeNamesFollowTheBufferProtocol) {
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(agent_->getAttributeNames(nullptr, 0, &needed, &count), 122u);
    const std::vector<std::string> names = {"title", "author", "location", "keywords",
                                            "comments", "template", "subject", "extension"};
    std::uint32_t size = 8 * sizeof(char*);
    for (const std::string& name : names) size += static_cast<std::uint32_t>(name.size() + 1);
    EXPECT_EQ(needed, size);
    std::vector<unsigned char> buffer(needed);
    EXPECT_EQ(agent_->getAttributeNames(buffer.data(), needed - 1, &needed, &count), 122u);
    EXPECT_EQ(agent_->getAttributeNames(buffer.data(), needed, &needed, &count), 0u);
    EXPECT_EQ(count, 8u);
    std::vector<std::string> read;
    ASSERT_TRUE(ReadAgentTextBuffer(buffer.data(), needed, count, &read));
    EXPECT_EQ(read, names);
}

TEST_F(FileObjectTest, IconsAreLookedUpOncePerExtension) {
    int small = -1, large = -1, small2 = -1, large2 = -1;
    ASSERT_EQ(agent_->getDisplayInfo(file_handle(home_.path("a.txt")).get(), &small, &large), 0u);
    ASSERT_EQ(agent_->getDisplayInfo(file_handle(home_.path("other/B.TXT")).get(), &small2, &large2), 0u);
    EXPECT_GE(small, 0);
    EXPECT_EQ(small, small2);
    EXPECT_EQ(large, large2);

    // Files without extension share the " No Extension" entry, whatever
    // the first one was.
    testsupport::write_file(home_.path("notes/README"), "plain words");
    std::string binary(64, '\0');
    testsupport::write_file(home_.path("notes/blob"), binary);
    ASSERT_EQ(agent_->getDisplayInfo(file_handle(home_.path("notes/README")).get(), &small, &large), 0u);
    ASSERT_EQ(agent_->getDisplayInfo(file_handle(home_.path("notes/blob")).get(), &small2, &large2), 0u);
    EXPECT_EQ(small, small2);
}

TEST_F(FileObjectTest, RunningUsesTheOpenerAndMapsItsResult) {
    const std::string file = home_.path("open me.txt");
    testsupport::write_file(file, "x");
    const std::string record = home_.path("opened");
    setenv("ORVANE_OPENER", FAKE_OPENER, 1);
    setenv("FAKE_OPENER_LOG", record.c_str(), 1);
    struct Case {
        const char* exitCode;
        std::uint32_t result;
    };
    for (const Case c : {Case{"0", 0}, Case{"2", 2}, Case{"3", 1155}, Case{"4", 110}}) {
        setenv("FAKE_OPENER_EXIT", c.exitCode, 1);
        EXPECT_EQ(agent_->runObject(file_handle(file).get()), c.result) << c.exitCode;
    }
    EXPECT_EQ(testsupport::read_file(record), file + "\n" + file + "\n" + file + "\n" + file + "\n");

    EXPECT_EQ(agent_->runObject(file_handle(home_.path("absent.txt")).get()), 2u);
    EXPECT_EQ(agent_->runObject(file_handle("-relative").get()), 123u);
    setenv("ORVANE_OPENER", home_.path("no-such-opener").c_str(), 1);
    EXPECT_EQ(agent_->runObject(file_handle(file).get()), 1155u);
    EXPECT_EQ(testsupport::read_file(record).size(), 4 * (file.size() + 1));
    for (const char* name : {"ORVANE_OPENER", "FAKE_OPENER_LOG", "FAKE_OPENER_EXIT"}) unsetenv(name);
}

TEST_F(FileObjectTest, TheAgentIntroducesItself) {
    EXPECT_EQ(agents_->entries[0].name, "Documents");
    EXPECT_EQ(agents_->entries[0].tag, "xx0");
    EXPECT_EQ(agent_->addRoot, nullptr);
    EXPECT_EQ(agent_->editRoot, nullptr);
    EXPECT_EQ(agent_->removeRoot, nullptr);
    void* page = reinterpret_cast<void*>(1);
    EXPECT_NE(agent_->createPropertyPage(nullptr, "", &page), 0u);
    EXPECT_EQ(page, nullptr);
    EXPECT_NE(agent_->validatePropertyPage(), 0);
    EXPECT_EQ(agent_->destroyPropertyPage(), 0);
    EXPECT_EQ(agent_->getDebug(), 0);
    agent_->setDebug(1);
    EXPECT_EQ(agent_->getDebug(), 1);
    agent_->setDebug(0);
}

TEST_F(FileObjectTest, TablesOfOneProcessShareTheAgent) {
    const std::string path = home_.path("shared.txt");
    testsupport::write_file(path, "shared");
    const OBJHANDLE object = open(path);
    {
        CAgent second;
        ASSERT_EQ(second.Load(0), 1);
        EXPECT_EQ(second.entries[0].vectors, agent_);
    }
    // The second table's end leaves the first one's objects alone.
    EXPECT_EQ(read_all(object, 64), "shared");
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

// The agent loaded on its own, with a logging function that keeps the lines.
using testsupport::captured_log;

TEST(FileAgentLog, DiagnosticsWhileOnAndErrorsAlwaysButNotMissingFiles) {
    testsupport::TempHome home;
    auto library = plat::Library::load(testsupport::app_dir() + "/ksd_file.so");
    ASSERT_TRUE(library);
    const auto initAgent = library->function<InitAgentFn>(AGENT_INIT_EXPORT);
    ASSERT_NE(initAgent, nullptr);
    AGENT_VECTORS* agent = nullptr;
    const char* name = nullptr;
    ASSERT_EQ(initAgent((AgentsKeyPath() + "\\File").c_str(), testsupport::capture_log, "EN", &agent, &name), 0u);

    const std::string watched = home.path("watched.txt");
    testsupport::write_file(watched, "x");
    const std::string loop = home.path("loop.txt");
    fs::create_symlink("loop.txt", loop);
    auto open = [&](const std::string& path) {
        OBJHANDLE object = 0;
        if (agent->read.openObject(&object, file_handle(path).get()) == 0) agent->read.closeObject(object);
    };

    captured_log().clear();
    open(watched);
    EXPECT_EQ(captured_log(), "");
    agent->setDebug(1);
    open(watched);
    agent->setDebug(0);
    EXPECT_NE(captured_log().find(", file_object.cpp, line "), std::string::npos) << captured_log();
    EXPECT_NE(captured_log().find("Calling CreateFile for " + watched + "; Custom = 0\n"), std::string::npos)
        << captured_log();

    captured_log().clear();
    for (const std::string& path : {home.path("vanished.txt"), home.path("no/dir/x.txt")}) open(path);
    EXPECT_EQ(captured_log(), "");
    open(loop);
    EXPECT_NE(captured_log().find("OpenObject():Unexpected error in CreateFile(" + loop + ")"), std::string::npos)
        << captured_log();
    EXPECT_EQ(agent->deinitAgent(), 0);
}

}  // namespace
