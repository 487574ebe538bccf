// A helper process for the engine's multi-process tests.
//   engine_helper hold-lock <milliseconds> <marker>
//       takes the index mutex, creates <marker>.locked, holds the mutex,
//       creates <marker>.released and releases it.
//   engine_helper build <seed>
//       keeps adding documents to the build index and committing them until
//       it is killed.
//   engine_helper create <documents>
//       creates a new build index as a run does (create-always), adds the
//       documents "new0", "new1", ... and closes it.
//   engine_helper update
//       makes the build index the searchable one (IdxUpdate).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ksd_idx.h"

namespace {

void touch(const std::string& path) { std::ofstream(path) << "x"; }

int hold_lock(int milliseconds, const std::string& marker) {
    void* lock = IdxLock();
    if (!lock) return 2;
    touch(marker + ".locked");
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
    touch(marker + ".released");
    return IdxUnlock(lock) ? 0 : 3;
}

std::vector<unsigned char> record(const std::string& title) {
    KSDOPAQUEDATA header{};
    header.titleLength = static_cast<std::uint32_t>(title.size() + 1);
    header.subjectLength = header.authorLength = header.locationLength = header.textLength = 1;
    std::vector<unsigned char> out(reinterpret_cast<unsigned char*>(&header),
                                   reinterpret_cast<unsigned char*>(&header) + sizeof header);
    out.insert(out.end(), title.begin(), title.end());
    out.insert(out.end(), 5, 0);
    return out;
}

int create(int documents) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!h) return 2;
    for (int d = 0; d < documents; ++d) {
        auto data = record("new" + std::to_string(d));
        if (!IdxDocumentStart(h, 86400 * 3000, reinterpret_cast<const KSDOPAQUEDATA*>(data.data()))) return 3;
        IDXWORDITEMSTRUCT item{};
        std::snprintf(item.text, sizeof item.text, "fresh%d", d);
        if (!IdxDocumentAddWordStream(h, &item, 1) || !IdxDocumentEnd(h)) return 4;
    }
    return IdxClose(h) ? 0 : 6;
}

int build(unsigned seed) {
    std::mt19937 random(seed);
    for (int cycle = 0;; ++cycle) {
        void* h = IdxOpen(IDX_TYPE_INDEX, IDX_OPEN_ALWAYS);
        if (!h) return 2;
        const int documents = 5 + static_cast<int>(random() % 20);
        for (int d = 0; d < documents; ++d) {
            auto data = record("s" + std::to_string(seed) + "c" + std::to_string(cycle) + "d" + std::to_string(d));
            if (!IdxDocumentStart(h, 86400 * (3000 + static_cast<int>(random() % 400)),
                                  reinterpret_cast<const KSDOPAQUEDATA*>(data.data())))
                return 3;
            std::vector<IDXWORDITEMSTRUCT> words(40 + random() % 200);
            for (auto& item : words) {
                std::memset(&item, 0, sizeof item);
                std::snprintf(item.text, sizeof item.text, random() % 4 ? "word%u" : "Word%u",
                              static_cast<unsigned>(random() % 3000));
            }
            if (!IdxDocumentAddWordStream(h, words.data(), static_cast<std::uint32_t>(words.size()))) return 4;
            if (!IdxDocumentEnd(h)) return 5;
        }
        if (!IdxClose(h)) return 6;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "hold-lock") == 0) return hold_lock(std::atoi(argv[2]), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "build") == 0) return build(static_cast<unsigned>(std::atoi(argv[2])));
    if (argc == 3 && std::strcmp(argv[1], "create") == 0) return create(std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "update") == 0) return IdxUpdate() ? 0 : 7;
    std::fprintf(stderr, "usage: engine_helper hold-lock <ms> <marker> | build <seed> | create <documents> | update\n");
    return 1;
}
