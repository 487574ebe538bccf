// The quick viewer: a file's text through the conversion kit, and the
// search line's highlighting.
#include <gtest/gtest.h>

#include <QTest>

#include "document_text.h"
#include "qt_application.h"
#include "temp_home.h"
#include "viewer_window.h"

namespace {

// A text file is written as UTF-8 and its text is expected in Windows-1252, so the accented
// letter's two bytes come back as one. The HTML page must keep its words but lose its tags.
TEST(DocumentText, PlainAndMarkedUpFiles) {
    testsupport::TempHome home;
    testsupport::write_file(home.path("note.txt"), "Caf\xc3\xa9 au lait\nsecond line\n");
    testsupport::write_file(home.path("page.html"),
                            "<html><head><title>T</title></head><body><p>Hello <b>bold</b> world</p></body></html>");

    const DocumentText note = ReadDocumentText(home.path("note.txt"));
    ASSERT_EQ(note.result, 0);
    EXPECT_NE(note.text.find("Caf\xe9 au lait"), std::string::npos) << note.text;
    EXPECT_NE(note.text.find("second line"), std::string::npos);

    const DocumentText page = ReadDocumentText(home.path("page.html"));
    ASSERT_EQ(page.result, 0);
    EXPECT_NE(page.text.find("world"), std::string::npos) << page.text;
    EXPECT_EQ(page.text.find("<b>"), std::string::npos) << page.text;
}

TEST(DocumentText, MissingFileIsReported) {
    testsupport::TempHome home;
    const DocumentText missing = ReadDocumentText(home.path("absent.txt"));
    // A file that cannot be opened gives a negative result (minus errno), and DescribeFailure
    // turns it into the system's sentence for that error.
    EXPECT_LT(missing.result, 0);
    EXPECT_EQ(DescribeFailure(missing.result), "No such file or directory");
}

// Matching ignores case: "fo" finds "fox", "Fox" and "foxes". Each keystroke runs the search again
// over the whole text.
TEST(Viewer, HighlightsEveryMatchAsTheUserTypes) {
    ViewerWindow window("t", "The fox and the Fox.\nfoxes run; the end");
    EXPECT_TRUE(window.textView()->isReadOnly());

    QTest::keyClicks(window.searchLine(), "fo");
    EXPECT_EQ(window.textView()->extraSelections().size(), 3);
    EXPECT_EQ(window.matchLabel()->text(), "3 matches");

    QTest::keyClicks(window.searchLine(), "xes");
    EXPECT_EQ(window.textView()->extraSelections().size(), 1);
    EXPECT_EQ(window.matchLabel()->text(), "1 match");
    // "The fox and the Fox." is 20 characters and is followed by a newline, so "foxes" starts at
    // 21 and the cursor is moved to its start.
    EXPECT_EQ(window.textView()->textCursor().position(), 21);

    QTest::keyClicks(window.searchLine(), "q");
    EXPECT_TRUE(window.textView()->extraSelections().isEmpty());
    EXPECT_EQ(window.matchLabel()->text(), "No match");

    // An empty find box has no terms, so the label is cleared instead of showing "No match".
    window.searchLine()->clear();
    EXPECT_TRUE(window.textView()->extraSelections().isEmpty());
    EXPECT_EQ(window.matchLabel()->text(), "");
}

// The matches start at 0, 3 and 6. Three presses of Enter go 3, 6 and then wrap to 0; a step
// backwards from 0 wraps to 6.
TEST(Viewer, EnterMovesToTheNextMatchAndWraps) {
    ViewerWindow window("t", "ab ab ab");
    QTest::keyClicks(window.searchLine(), "ab");
    EXPECT_EQ(window.textView()->textCursor().position(), 0);
    QTest::keyClick(window.searchLine(), Qt::Key_Return);
    EXPECT_EQ(window.textView()->textCursor().position(), 3);
    QTest::keyClick(window.searchLine(), Qt::Key_Return);
    QTest::keyClick(window.searchLine(), Qt::Key_Return);
    EXPECT_EQ(window.textView()->textCursor().position(), 0);
    window.showNextMatch(true);
    EXPECT_EQ(window.textView()->textCursor().position(), 6);
}

// The search window opens the viewer with its search's words in the find
// box: every word is highlighted, and the buttons walk the matches in the
// order of the text.
TEST(Viewer, OpensWithTheSearchsWordsHighlightedAndWalksThem) {
    // The terms are given as "lamp" then "keeper", but the matches are walked in text order:
    // keeper at 4, lamp at 19, and after the newline at 24, keeper at 38 and lamp at 48.
    ViewerWindow window("t", "The keeper lit the lamp.\nA lighthouse keeper, a lamp room.", "lamp keeper");
    EXPECT_EQ(window.searchLine()->text(), "lamp keeper");
    EXPECT_EQ(window.matchLabel()->text(), "4 matches");
    ASSERT_EQ(window.textView()->extraSelections().size(), 4);
    const int starts[] = {4, 19, 38, 48};
    EXPECT_EQ(window.textView()->textCursor().position(), starts[0]);
    for (int i = 1; i < 4; ++i) {
        window.nextButton()->click();
        EXPECT_EQ(window.textView()->textCursor().position(), starts[i]);
    }
    window.nextButton()->click();
    EXPECT_EQ(window.textView()->textCursor().position(), starts[0]);
    window.previousButton()->click();
    EXPECT_EQ(window.textView()->textCursor().position(), starts[3]);
}

TEST(Viewer, QuotedWordsAreOnePhrase) {
    // The doubled space inside the quotes collapses to one, and the repeated "lamp" is dropped. A
    // pattern of only spaces gives no terms.
    EXPECT_EQ(FindTerms("lamp \"lighthouse  keeper\" lamp"), (QStringList{"lamp", "lighthouse keeper"}));
    EXPECT_EQ(FindTerms("  "), QStringList{});
    ViewerWindow window("t", "keeper; lighthouse keeper", "\"lighthouse keeper\"");
    EXPECT_EQ(window.matchLabel()->text(), "1 match");
    // The bare "keeper" at 0 is not a match; only the phrase, which starts at 8, is.
    EXPECT_EQ(window.textView()->textCursor().position(), 8);
    // A word inside a phrase's match is found once.
    window.searchLine()->setText("\"lighthouse keeper\" house");
    // "house" lies inside the phrase's match, so it is removed as an overlap and the count stays
    // at one.
    EXPECT_EQ(window.matchLabel()->text(), "1 match");
}

}  // namespace
