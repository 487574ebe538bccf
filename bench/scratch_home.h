// The homes of a benchmark that runs the real programs: its own data home,
// and a user home of its own so that the mail and browser caches of
// whoever runs it stay out of the figures.
#pragma once

#include <string>

namespace bench {

// The directory `keep` (made when missing), or a new temporary one when
// `keep` is empty: ORVANE_HOME becomes its "home"; HOME its "user", with
// XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME and MAIL (the system
// mailbox) below that. Returns the directory, "" when none can be made.
std::string enter_scratch_home(const std::string& keep);

}  // namespace bench
