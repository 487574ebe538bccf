// An installation in a benchmark's directory, as the search benchmarks use
// it: the installer's defaults in the data home ($ORVANE_HOME, which the
// caller sets) with <dir>/documents as the folder to index, and the
// searchable index of the corpus's first `documents` documents, built once
// (a marker file "built-<documents>" remembers it for the next run).
#pragma once

#include <string>

namespace corpus {

// False, with the reason on standard error, when it cannot be set up.
bool install_with_index(const std::string& dir, long documents);

// Points this process, and the programs it starts, at the data home
// <dir>/home, and, without a desktop session's $XDG_RUNTIME_DIR, at a
// run-time directory on tmpfs (/dev/shm) as a session has: the lock files
// then cost what they cost on a desktop instead of ext4 metadata updates.
// Before the common library reads any setting. Prints the run-time directory.
void use_bench_home(const std::string& dir);

}  // namespace corpus
