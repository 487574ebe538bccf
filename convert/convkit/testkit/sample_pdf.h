// Small, well-formed PDF files written from scratch: one page per entry,
// each line of ASCII text set in Helvetica.
#pragma once

#include <string>
#include <vector>

namespace convkit_testkit {

std::string make_pdf(const std::vector<std::vector<std::string>>& pages);

}  // namespace convkit_testkit
