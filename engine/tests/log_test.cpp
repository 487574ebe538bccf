// Diagnostics: Idx messages appear only with the debug flag on; protocol
// errors and wx7_abort lines always do. One test in its own program, since
// the log file belongs to the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "IDX.h"
#include "idx_fixture.h"
#include "ksd_cmn.h"
#include "platform/exceptions.h"

namespace {

// The log text written since the last call.
class LogTail {
public:
    // Returns only the bytes past the size seen last time by rereading the whole log file. If the
    // file is unchanged or shorter, it returns an empty string. Either way seen_ moves to the
    // current size. For example, a 120-byte log then a 150-byte log yield all 120 bytes, then
    // bytes 120 to 149.
    std::string next() {
        std::string text = testsupport::read_file(GetLogFilePath());
        std::string fresh = text.size() > seen_ ? text.substr(seen_) : "";
        seen_ = text.size();
        return fresh;
    }

private:
    // Byte count of log text already handed out; it starts at 0, so the first call returns the
    // whole file.
    std::size_t seen_ = 0;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Log, MessagesFollowTheDebugFlag) {
    enginetest::Directories dirs;
    LogTail log;
    // Discards whatever the setup of dirs wrote, so each later check sees only text logged by the
    // call just before it.
    log.next();

    EXPECT_EQ(IdxGetDebug(), 0);
    // With the debug flag at 0, a rejected open returns null and adds nothing to the log.
    EXPECT_EQ(IdxOpen(3, IDX_CREATE_NEW), nullptr);
    EXPECT_EQ(log.next(), "");

    IdxSetDebug(1);
    EXPECT_EQ(IdxGetDebug(), 1);
    EXPECT_EQ(IdxOpen(3, IDX_CREATE_NEW), nullptr);
    std::string text = log.next();
    // Debug lines carry a ", IDX, line " prefix ahead of the tab-separated message. The message
    // ends in "\r\n\n".
    EXPECT_TRUE(has(text, ", IDX, line "));
    EXPECT_TRUE(has(text, ",\tIdxOpen: Internal error - incorrect parameters. You tried to open an incorrect index type. "
                          "Only two index types exist.\r\n\n"));
    EXPECT_EQ(IdxOpen(IDX_TYPE_INDEX, IDX_OPEN_SEARCH), nullptr);
    EXPECT_TRUE(has(log.next(), "You tried to open an index with a incorrect creation type. Only four creation types exist."));
    EXPECT_EQ(IdxOpen(IDX_TYPE_SEARCH, IDX_CREATE_NEW), nullptr);
    EXPECT_TRUE(has(log.next(), "You want to use a search index but not open the existing index."));

    // Points the home location at a subdirectory that does not exist yet. IDX_CREATE_ALWAYS then
    // logs the missing directory and creates it.
    enginetest::set_locations(dirs.home.path("created"), dirs.search);
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_TRUE(h);
    text = log.next();
    EXPECT_TRUE(has(text, "IdxOpen: Internal error - the directory '" + dirs.home.path("created") +
                              "' does not exist. Check the registry entries."));
    EXPECT_TRUE(has(text, "IdxOpen: Creating directory '" + dirs.home.path("created") + "'."));

    auto record = enginetest::opaque("Title", "/docs/report.txt");
    ASSERT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 1);
    EXPECT_TRUE(has(log.next(), "\r\n  Indexing document /docs/report.txt.\r\n"));
    // A second start without an end returns 0. It logs both the always-on state=2 error and the
    // debug-only caller message.
    EXPECT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 0);
    text = log.next();
    EXPECT_TRUE(has(text, "ERROR: DocumentStart called out of sequence (state=2). Resetting."));
    EXPECT_TRUE(has(text, "IdxDocumentStart: Caller logical error. IdxDocumentStart was called before IdxDocumentEnd."));
    // The failed second start left the counter at 1: the end reports it.
    ASSERT_EQ(IdxDocumentEnd(h), 1);
    text = log.next();
    EXPECT_TRUE(has(text, "ERROR: DocumentEnd called out of sequence (state=1)."));
    EXPECT_TRUE(has(text, "ERROR: No opaque data stored with document."));

    // Whatever the flag: the protocol errors and the abort line.
    IdxSetDebug(0);
    // With debug off, a second end returns 0. The protocol errors still appear, but no text
    // containing "Logical error" does.
    EXPECT_EQ(IdxDocumentEnd(h), 0);
    text = log.next();
    EXPECT_TRUE(has(text, "ERROR: DocumentEnd called out of sequence (state=0)."));
    EXPECT_TRUE(has(text, "ERROR: Handle to doclist invalid.  (doc="));
    // The failed end reports the location as ffffffff.
    EXPECT_TRUE(has(text, ",loc=ffffffff)"));
    EXPECT_FALSE(has(text, "Logical error"));
    // Close still returns 1 and logs the missing end with state -1.
    EXPECT_EQ(IdxClose(h), 1);
    EXPECT_TRUE(has(log.next(), "ERROR: Missing call to enddoc. (state=-1)."));

    // Overwrites the dataset file with a line that IdxIndexExists rejects by throwing. The
    // wx7_abort line is logged although debug is off.
    testsupport::write_file(dirs.search + "/dataset", "ind_Aa:index::99:0:\n");
    EXPECT_THROW(IdxIndexExists(), plat::FileException);
    text = log.next();
    EXPECT_TRUE(has(text, ", abort, line "));
    // The abort line holds code 11, the dataset path and the source name "index.cpp", followed by
    // errno.
    EXPECT_TRUE(has(text, "wx7_abort (11, \"" + dirs.search + "/dataset\", \"index.cpp\", "));
    EXPECT_TRUE(has(text, "errno="));
}

}  // namespace
