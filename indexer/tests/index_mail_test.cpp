// The road of mail into the index and back: an installation's settings,
// the mail agent walking the stores of the user's mail clients, the worker
// converting each message and attachment, the engine storing them; then
// ksd_query finding them as mail, and ksd_run showing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui_settings.h"
#include "ksd_agent.h"
#include "ksd_cmn.h"
#include "ksd_gateway.h"
#include "mail_fixtures.h"
#include "program_run.h"
#include "query_build.h"
#include "run_fixture.h"
#include "sources.h"

namespace pipeline_test {
namespace {

class IndexMailTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const std::string documents = home_.path("documents");
        Install(documents);
        testsupport::write_file(documents + "/harbour.txt", "A document about the harbour, not mail.\n");
        mailtest::make_standard_stores(home_.user_home());
    }

    testsupport::ProgramOutcome Program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), name);
        return testsupport::run_program(testsupport::app_dir() + "/" + name, args, home_.dir());
    }
};

TEST_F(IndexMailTest, MailIsSearchableByItsFieldsAndWordsAndOpens) {
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 12u);

    struct Case {
        const char* query;
        const char* title;
    };
    for (const Case& c : {Case{"from: juergen", "Re: Projekt \xDC" "bersicht"},
                          Case{"to: renee", "Re: Projekt \xDC" "bersicht"}, Case{"cc: carol", "Re: Projekt \xDC" "bersicht"},
                          Case{"subject: budget", "Budget"}, Case{"maildirword", "Budget"},
                          Case{"mboxword", "Harbour lights"}, Case{"newsword", "Newsletter"},
                          Case{"archiveword", "Old times"}, Case{"mhword and one", "First MH"},
                          Case{"attachmentword", "notes.txt"}, Case{"innerword", "Inner news"},
                          Case{"planword", "plan.txt"}, Case{"location: work and bodyword", "Re: Projekt \xDC" "bersicht"}}) {
        const auto found = Search(std::string("ksda: xx1 and ") + c.query);
        ASSERT_EQ(found.size(), 1u) << c.query;
        EXPECT_EQ(found[0].title, c.title) << c.query;
        EXPECT_EQ(found[0].agentType, 1u);
    }
    // Neither the other alternative, nor the journal entry, nor a file type
    // that is not indexed.
    for (const char* word : {"htmlonlyword", "journal", "really"}) EXPECT_TRUE(Search(word).empty()) << word;

    // Mail, and only mail, as the search window's source "Mail" and as
    // ksd_query's --what mail find it.
    CAgent agents;
    agents.Load();
    CGateway gateways;
    const GuiTexts texts("EN");
    const std::vector<SourceEntry> sources = BuildSourceList(agents, gateways, texts);
    const auto source = std::find_if(sources.begin(), sources.end(),
                                     [](const SourceEntry& entry) { return entry.text == "My Computer - Mail"; });
    ASSERT_NE(source, sources.end());
    CParseQuery parser;
    SearchQuery query;
    ASSERT_EQ(BuildSimpleQuery(parser, "harbour", TypeOf(source->value), &query), 0u);
    const auto inMail = Search(query.selection);
    ASSERT_EQ(inMail.size(), 1u) << query.selection;
    EXPECT_EQ(inMail[0].title, "Harbour lights");
    EXPECT_EQ(Search("harbour").size(), 2u);

    const auto mail = Program("ksd_query", {"--what", "mail", "harbour"});
    EXPECT_EQ(mail.code, 0) << mail.err;
    EXPECT_NE(mail.out.find("Harbour lights"), std::string::npos) << mail.out;
    EXPECT_NE(mail.out.find("Results 1-1 of 1."), std::string::npos) << mail.out;
    const auto docs = Program("ksd_query", {"--what", "docs", "harbour"});
    EXPECT_NE(docs.out.find("harbour.txt"), std::string::npos) << docs.out;
    EXPECT_EQ(docs.out.find("Harbour lights"), std::string::npos) << docs.out;

    const auto budget = Search("subject: budget");
    ASSERT_EQ(budget.size(), 1u);
    std::vector<unsigned char> handle(sizeof(OBJECT_HANDLE) + budget[0].objectHandle.size());
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(handle.data());
    object->length = static_cast<std::uint32_t>(budget[0].objectHandle.size());
    std::copy(budget[0].objectHandle.begin(), budget[0].objectHandle.end(), object->data);
    std::string objectString;
    ObjectToObjectString(budget[0].agentType, object, objectString);
    const auto shown = Program("ksd_run", {objectString});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("Subject: Budget"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("From: Alice Example <alice@example.org>"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("quarterly budget maildirword"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace pipeline_test
