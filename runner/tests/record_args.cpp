// A stand-in for the programs the system starts (viewers, openers): appends
// one line per argument to the file named by $ORVANE_RECORD, followed, for
// an argument that names a readable file, by a line "content:" and the
// file's bytes.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("ORVANE_RECORD");
    if (!record) return 1;
    std::ofstream out(record, std::ios::app);
    for (int i = 1; i < argc; ++i) {
        out << argv[i] << "\n";
        std::ifstream file(argv[i], std::ios::binary);
        if (file) out << "content:" << std::string(std::istreambuf_iterator<char>(file), {}) << "\n";
    }
    return 0;
}
