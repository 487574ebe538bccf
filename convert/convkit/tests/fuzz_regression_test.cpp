// Replays the fuzz seeds, the built-in sample's and the tests' documents and every input
// the fuzzers once failed on (fuzz/run.sh) through the same entry points.
#include <gtest/gtest.h>

#include "fuzz_inputs.h"
#include "fuzz_replay.h"

namespace {

struct Corpus {
    const char* name;
    testsupport::FuzzEntry entry;
};

void PrintTo(const Corpus& c, std::ostream* out) { *out << c.name; }

class FuzzRegression : public ::testing::TestWithParam<Corpus> {};

TEST_P(FuzzRegression, InputsKeepTheTextRules) {
    convkitfuzz::setup();
    testsupport::replay_fuzz_inputs(CONVKIT_FUZZ_DIR, GetParam().name, GetParam().entry, {SAMPLE_DOCUMENTS, CONVKIT_TEST_DOCUMENTS});
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzRegression,
                         ::testing::Values(Corpus{"html", convkitfuzz::html_one}, Corpus{"rtf", convkitfuzz::rtf_one},
                                           Corpus{"zip", convkitfuzz::zip_one}, Corpus{"office", convkitfuzz::office_one},
                                           Corpus{"revenge", convkitfuzz::revenge_one},
                                           Corpus{"mail", convkitfuzz::mail_one},
                                           Corpus{"text", convkitfuzz::text_one},
                                           Corpus{"document", convkitfuzz::document_one}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
