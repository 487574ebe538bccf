#include "platform/errors.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace plat;

TEST(Errors, ErrnoMapsOntoSystemNumbers) {
    struct Case {
        int err;
        std::uint32_t code;
    } cases[] = {
        {0, ERROR_SUCCESS},          {ENOENT, ERROR_FILE_NOT_FOUND},     {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED}, {ENOSPC, ERROR_DISK_FULL},       {EEXIST, ERROR_ALREADY_EXISTS},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EINVAL, ERROR_INVALID_PARAMETER}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {12345, ERROR_INTERNAL_ERROR},
    };
    for (const Case& c : cases) EXPECT_EQ(error_from_errno(c.err), c.code) << c.err;
}

TEST(Errors, LastErrorBelongsToTheThread) {
    set_last_error(ERROR_ACCESS_DENIED);
    std::uint32_t seen_in_other = 99;
    std::thread other([&] {
        seen_in_other = get_last_error();
        set_last_error(ERROR_DISK_FULL);
    });
    other.join();
    EXPECT_EQ(seen_in_other, ERROR_SUCCESS);
    EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED);
}

TEST(Errors, EveryNumberHasAText) {
    const std::uint32_t codes[] = {
        ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES,
        ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_FORMAT, ERROR_INVALID_DATA,
        ERROR_OUTOFMEMORY, ERROR_NO_MORE_FILES, ERROR_WRITE_FAULT, ERROR_READ_FAULT, ERROR_SHARING_VIOLATION,
        ERROR_LOCK_VIOLATION, ERROR_HANDLE_EOF, ERROR_NOT_SUPPORTED, ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER,
        ERROR_BROKEN_PIPE, ERROR_OPEN_FAILED, ERROR_BUFFER_OVERFLOW, ERROR_DISK_FULL, ERROR_CALL_NOT_IMPLEMENTED,
        ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND,
        ERROR_NEGATIVE_SEEK, ERROR_DIR_NOT_EMPTY, ERROR_BAD_PATHNAME, ERROR_ALREADY_EXISTS,
        ERROR_FILENAME_EXCED_RANGE, ERROR_NO_DATA, ERROR_MORE_DATA, ERROR_WAIT_TIMEOUT, ERROR_NO_MORE_ITEMS,
        ERROR_DIRECTORY, ERROR_NOT_OWNER, ERROR_PARTIAL_COPY, ERROR_INVALID_WINDOW_HANDLE, ERROR_BADDB,
        ERROR_BADKEY, ERROR_CANTOPEN, ERROR_CANTREAD, ERROR_CANTWRITE, ERROR_KEY_DELETED, ERROR_NO_ASSOCIATION,
        ERROR_INTERNAL_DB_CORRUPTION, ERROR_INTERNAL_ERROR, ERROR_TIMEOUT,
    };
    for (std::uint32_t code : codes) {
        std::string text;
        EXPECT_TRUE(system_error_text(code, &text)) << code;
        EXPECT_FALSE(text.empty()) << code;
    }
    std::string text = "stale";
    EXPECT_FALSE(system_error_text(4242, &text));
    EXPECT_EQ(text, "");
}

TEST(Exceptions, CarryCauseErrorAndFile) {
    try {
        throw FileException(FileException::diskFull, 28, "/tmp/x.idx");
    } catch (const FileException& e) {
        EXPECT_EQ(e.cause(), FileException::diskFull);
        EXPECT_EQ(e.os_error(), 28);
        EXPECT_EQ(e.file_name(), "/tmp/x.idx");
        EXPECT_NE(std::string(e.what()).find("/tmp/x.idx"), std::string::npos);
    }
    MemoryException memory;
    const std::bad_alloc& as_bad_alloc = memory;
    EXPECT_STREQ(as_bad_alloc.what(), "out of memory");
}
