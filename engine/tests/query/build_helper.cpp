// Test helper: builds a new index of one document in the directory that
// IndexLocation names, discarding what was there, as the indexer starts a
// run; the index is not made the searchable one.
//
//   query_build_helper <name> <body>
#include "ksd_idx.h"
#include "test_documents.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!handle) return 1;
    if (!querytest::add_document(handle, {argv[1], argv[2]})) return 1;
    return IdxClose(handle) == 1 ? 0 : 1;
}
