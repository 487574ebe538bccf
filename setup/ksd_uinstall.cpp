// ksd_uinstall [--yes]: removes the system from this data home. After the
// user confirms (or with --yes), the system's running programs are stopped
// and its settings keys, index directories and logs are removed. The
// documents it indexed are left alone.
//
// Exit codes: 0 removed, 1 not confirmed (nothing changed), 2 bad command
// line or something could not be removed.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/home.h"
#include "uninstall.h"

namespace {

void List(const char* heading, const std::vector<std::string>& items) {
    if (items.empty()) return;
    std::printf("%s\n", heading);
    for (const std::string& item : items) std::printf("  %s\n", item.c_str());
}

bool Confirmed() {
    std::printf("Stop the running programs and remove these? [y/N] ");
    std::fflush(stdout);
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int main(int argc, char** argv) {
    const bool yes = argc == 2 && std::string_view(argv[1]) == "--yes";
    if (argc > 2 || (argc == 2 && !yes)) {
        std::fprintf(stderr, "usage: ksd_uinstall [--yes]\n");
        return 2;
    }
    const uninstaller::Removal plan = uninstaller::PlanRemoval();
    std::printf("Orvane Search in the data home %s:\n", plat::orvane_home().c_str());
    List("Settings keys:", plan.keys);
    List("Index directories (the index files in them):", plan.directories);
    List("Files:", plan.files);
    if (!yes && !Confirmed()) {
        std::printf("Nothing was changed.\n");
        return 1;
    }

    const uninstaller::Stopped stopped = uninstaller::StopPrograms();
    List("Told to end:", stopped.windows);
    List("Ended:", stopped.processes);
    // Stopped programs may have written since the plan was made.
    std::vector<std::string> problems;
    const bool removed = uninstaller::RemoveData(uninstaller::PlanRemoval(), &problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "ksd_uinstall: %s\n", problem.c_str());
    std::printf(removed ? "Removed. Your documents were left as they are.\n"
                        : "Some of it could not be removed (see above).\n");
    return removed ? 0 : 2;
}
