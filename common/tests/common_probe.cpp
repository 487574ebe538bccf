// A small program on the common library for the tests: it runs the library's
// start-up and shut-down like every program of the system, and writes what
// it is asked to into its log.
//   state        one line: language, help path, whether the sets are complete and built-in
//   entry        one log entry
//   write TEXT   WriteToLog with TEXT as the format
//   wait         stays until it is ended
#include <unistd.h>

#include <cstring>

#include "ksd_cmn.h"
#include "ksd_words.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "state") == 0) {
            WORDENUM_VECTORS words{};
            CTYPE8_VECTORS ctype{};
            const int haveWords = GetWordEnumPointers(&words);
            const int haveCtype = GetCtype8Pointers(&ctype);
            WriteToLog("language=[%s] help=[%s] words=%d ctype=%d builtin=%d\n", GetLanguage(), GetHelpFilePath(),
                       haveWords, haveCtype, haveWords && words.NextWord == NextWordENU);
        } else if (std::strcmp(argv[i], "entry") == 0) {
            WriteLogEntry(__FILE__, 77, "probe entry %d", 42);
        } else if (std::strcmp(argv[i], "write") == 0 && i + 1 < argc) {
            const char* format = argv[++i];
            WriteToLog(format, 0);
        } else if (std::strcmp(argv[i], "wait") == 0) {
            for (;;) pause();
        }
    }
    return 0;
}
