// The tray library in a host process on Qt's offscreen platform: what the
// tooltip and the icon show after the host's calls, and the language rule.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ksd_cmn.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

struct Shown {
    std::string call;
    long answer = 0;
    std::string icon;  // checksum of the icon's image
    std::string tooltip;
};

class Tray : public ::testing::Test {
protected:
    // Runs the probe with the calls; what the tray showed after each.
    std::vector<Shown> Run(const std::vector<std::string>& calls) {
        std::vector<std::string> args = {"tray_probe", testsupport::app_dir() + "/ksddll.so"};
        args.insert(args.end(), calls.begin(), calls.end());
        const auto outcome =
            testsupport::run_program(ORVANE_TRAY_PROBE, args, home_.dir(), {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        std::vector<Shown> shown;
        std::istringstream lines(outcome.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            Shown state;
            fields >> state.call >> state.answer >> state.icon;
            std::getline(fields >> std::ws, state.tooltip);
            shown.push_back(state);
        }
        EXPECT_EQ(shown.size(), calls.size()) << outcome.out << outcome.err;
        shown.resize(calls.size());
        return shown;
    }

    testsupport::TempHome home_;
};

TEST_F(Tray, TwoOpensAndACloseCountAndTurnTheIcon) {
    const std::vector<Shown> shown = Run({"open", "open", "close", "close"});
    EXPECT_EQ(shown[0].answer, 1);
    EXPECT_EQ(shown[0].tooltip, "Orvane Personal 97 Query Dispatcher - 1 Connection");
    EXPECT_EQ(shown[1].answer, 2);
    EXPECT_EQ(shown[1].tooltip, "Orvane Personal 97 Query Dispatcher - 2 Connections");
    EXPECT_EQ(shown[2].answer, 1);
    EXPECT_EQ(shown[2].tooltip, "Orvane Personal 97 Query Dispatcher - 1 Connection");
    EXPECT_EQ(shown[3].answer, 0);
    EXPECT_EQ(shown[3].tooltip, "Orvane Personal 97 Query Dispatcher");
    // Every event changes the icon: even counts show one, odd ones the other.
    EXPECT_NE(shown[0].icon, shown[1].icon);
    EXPECT_EQ(shown[1].icon, shown[3].icon);
    EXPECT_EQ(shown[0].icon, shown[2].icon);
}

TEST_F(Tray, ACloseWithoutAnOpenCountsMinusOne) {
    const std::vector<Shown> shown = Run({"close", "open"});
    EXPECT_EQ(shown[0].answer, -1);
    EXPECT_EQ(shown[0].tooltip, "Orvane Personal 97 Query Dispatcher - -1 Connections");
    EXPECT_EQ(shown[1].answer, 0);
    EXPECT_EQ(shown[1].tooltip, "Orvane Personal 97 Query Dispatcher");
    EXPECT_NE(shown[0].icon, shown[1].icon);
}

TEST_F(Tray, ALanguageLibraryReplacesTheTextsAndAMissingOneKeepsTheBuiltIn) {
    const std::string folder = std::string(ORVANE_TRAY_LANGUAGE).substr(0, std::string(ORVANE_TRAY_LANGUAGE).rfind('/'));
    SetRegValue(KSD_ROOT_KEY, "AppPath", folder);
    SetRegValue(KSD_ROOT_KEY, "Language", std::string("XX"));
    std::vector<Shown> shown = Run({"open", "open"});
    EXPECT_EQ(shown[0].tooltip, "Vermittler - 1 Verbindung");
    // Cut to the 63 characters a tooltip holds.
    EXPECT_EQ(shown[1].tooltip, "Vermittler der pers\xc3\xb6nlichen Suche im Browser - 2 offene Verbind");

    SetRegValue(KSD_ROOT_KEY, "Language", std::string("FR"));  // no ksddllFR there
    shown = Run({"open"});
    EXPECT_EQ(shown[0].tooltip, "Orvane Personal 97 Query Dispatcher - 1 Connection");
}

}  // namespace
