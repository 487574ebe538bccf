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

}  // namespace corpus
