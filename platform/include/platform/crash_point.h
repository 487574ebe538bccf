// Crash points: named places where the system's crash tests can end a
// process abruptly, as a power cut or a kill -9 would, at the one moment
// that matters (halfway through creating an index, inside the swap of the
// searchable index). Nothing happens unless ORVANE_CRASH_AT names the point.
#pragma once

namespace plat {

// When ORVANE_CRASH_AT is "<name>" or "<name>:<n>", the process kills itself
// with SIGKILL at the first (or n-th) pass through this point. Cheap when the
// variable is not set; meant for places passed a few times per run, never
// for inner loops.
void crash_point(const char* name);

}  // namespace plat
