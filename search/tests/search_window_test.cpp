// The search window on Qt's offscreen platform, driven through its controls
// by id: searches over a real index and through a gateway, cancelling, the
// pages, the result list's sorting, menus and dialogs, and its settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <functional>

#include "app_message.h"
#include "cache_fixtures.h"
#include "gui_files.h"
#include "gui_fixture.h"
#include "gui_ids.h"
#include "gui_settings.h"
#include "list_properties.h"
#include "passage.h"
#include "platform/process.h"
#include "qt_application.h"
#include "run_fixture.h"
#include "search_status.h"
#include "search_window.h"
#include "system_text.h"

namespace {

using testsupport::eventually;

constexpr std::int32_t k1997 = 852076800;

template <typename Widget = QWidget>
Widget* Find(const QObject* parent, int id) {
    auto* widget = parent->findChild<Widget*>(GUI_ID_NAME(id));
    EXPECT_NE(widget, nullptr) << "no control " << id;
    return widget;
}

// Runs `step` on the modal dialog that the next action opens.
void WhenModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(modal);
    });
}

// Types words into the Simple page and submits them.
void SearchSimple(SearchWindow& window, const QString& words) {
    window.SelectPage(0);
    QWidget* page = Find(&window, IDD_PAGE_SIMPLE);
    Find<QComboBox>(page, IDC_WORDS)->setEditText(words);
    Find<QPushButton>(page, IDC_SUBMIT)->click();
}

QString Hits(const SearchWindow& window) { return Find<QLabel>(&window, IDC_HITS)->text(); }

std::vector<std::string> Column(const SearchWindow& window, std::uint32_t id) {
    std::vector<std::string> texts;
    const ResultModel& model = window.Results().Model();
    for (int row = 0; row < model.rowCount(); ++row) texts.push_back(ColumnText(model.Record(row), id));
    return texts;
}

int ColumnOf(const ResultModel& model, std::uint32_t id) {
    for (std::size_t i = 0; i < model.Columns().size(); ++i)
        if (model.Columns()[i].id == id) return static_cast<int>(i);
    return -1;
}

// Asks for every row's passage and waits for the answers.
void ReadPassages(const SearchWindow& window) {
    const ResultModel& model = window.Results().Model();
    for (int row = 0; row < model.rowCount(); ++row) model.PassageOf(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.ReadingPassages(); }, 60000));
}

void SelectRow(SearchWindow& window, int row) {
    ResultList& list = window.Results();
    list.selectionModel()->select(list.Model().index(row, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Command(const SearchWindow& window, int id) { Find<QAction>(&window.Results(), id)->trigger(); }

class SearchWindowTest : public ::testing::Test {
protected:
    SearchWindowTest() {
        temp_ = home_.path("tmp");
        std::filesystem::create_directories(temp_);
        setenv("TMPDIR", temp_.c_str(), 1);
        testsupport::register_agent("Test Items", testsupport::kTestAgentType, testsupport::test_agent_path());
    }
    ~SearchWindowTest() override { unsetenv("TMPDIR"); }

    // Four documents with the word "lighthouse", one of each kind of handle.
    void BuildIndex() {
        ran_ = home_.path("ran");
        std::vector<testsupport::IndexDocument> documents(4);
        documents[0] = {testsupport::kTestAgentType, "text:The lighthouse log", "Lighthouse keepers", "Keepers",
                        "Tom Berg", "/docs/lighthouse.txt", "The keepers' log", "lighthouse lamp lighthouse lighthouse",
                        k1997};
        documents[1] = {testsupport::kTestAgentType, "ran:" + ran_, "harbour report", "Harbour", "Ines Okafor",
                        "/docs/harbour.txt", "Harbour works", "harbour lighthouse", k1997 + 86400};
        documents[2] = {testsupport::kTestAgentType, "text:tides", "Tide tables", "Tides", "Ana Silva",
                        "/docs/tides.txt", "Tables", "tide lighthouse lighthouse", k1997 - 86400 * 300};
        documents[3] = {testsupport::kTestAgentType, "gone:x", "Gone away", "", "Zed", "/docs/gone.txt", "",
                        "lighthouse gone", k1997 - 86400 * 10};
        ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
    }

    std::unique_ptr<SearchWindow> Open() {
        auto window = std::make_unique<SearchWindow>(texts_);
        window->show();
        return window;
    }

    static int RowOf(const SearchWindow& window, const std::string& title) {
        const ResultModel& model = window.Results().Model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.Record(row).Title() == title) return row;
        return -1;
    }

    testsupport::TempHome home_;
    testsupport::MessageBoxes boxes_{home_};
    const GuiTexts texts_{"EN"};
    std::string temp_;
    std::string ran_;
};

TEST_F(SearchWindowTest, SearchFillsTheListAndTheHitLine) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse harbour tide");
    EXPECT_EQ(window->Results().Model().rowCount(), 4);
    EXPECT_EQ(Hits(*window), "Retrieved 4 items from a total of 4.");
    // After the search the list is sorted by the default keys: ranking
    // ascending.
    std::vector<std::int32_t> scores;
    for (const std::string& score : Column(*window, IDS_RANKING)) scores.push_back(std::stoi(score));
    EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end()));
    EXPECT_LT(scores.front(), scores.back());
    EXPECT_EQ(window->findChild<SearchStatus*>(), nullptr);
    EXPECT_TRUE(boxes_.Texts().empty());

    // Enter submits too; a search that matches nothing empties the list.
    QComboBox* words = Find<QComboBox>(Find(window.get(), IDD_PAGE_SIMPLE), IDC_WORDS);
    words->setEditText("nowhere");
    QTest::keyClick(words->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(window->Results().Model().rowCount(), 0);
    EXPECT_EQ(Hits(*window), "Retrieved 0 items from a total of 0.");
}

TEST_F(SearchWindowTest, FocusStartsInTheWordsBoxAndEnterSubmitsOnEveryPage) {
    BuildIndex();
    auto window = Open();
    EXPECT_EQ(window->focusWidget(), Find(Find(window.get(), IDD_PAGE_SIMPLE), IDC_WORDS));
    struct Case {
        int page;
        int pageId;
        int box;  // the words box of the page
    };
    for (const Case c : {Case{0, IDD_PAGE_SIMPLE, IDC_WORDS}, Case{1, IDD_PAGE_INTERMEDIATE, IDC_WORDS},
                         Case{2, IDD_PAGE_ADVANCED, IDC_SELECTION}}) {
        SCOPED_TRACE(c.page);
        window->SelectPage(c.page);
        QWidget* page = Find(window.get(), c.pageId);
        QWidget* box = Find(page, c.box);
        QLineEdit* edit = qobject_cast<QComboBox*>(box) ? qobject_cast<QComboBox*>(box)->lineEdit()
                                                        : qobject_cast<QLineEdit*>(box);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(window->focusWidget(), box);
        window->Results().Clear();
        edit->setText("harbour");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(window->Results().Model().rowCount(), 1);
        EXPECT_EQ(Hits(*window), "Retrieved 1 items from a total of 1.");
        // Enter in the page's other boxes submits too.
        if (c.page > 0) {
            window->Results().Clear();
            QTest::keyClick(Find<QLineEdit>(page, IDC_START_DATE), Qt::Key_Enter);
            EXPECT_EQ(window->Results().Model().rowCount(), 1);
        }
    }
}

TEST_F(SearchWindowTest, CancellingWhileTheEngineStartsEndsTheSearch) {
    BuildIndex();
    auto window = Open();
    // Another process holds the index mutex, so the search waits in its start.
    const std::string marker = home_.path("lock");
    auto holder = plat::spawn_program(ORVANE_ENGINE_HELPER, {"hold-lock", "3000", marker});
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(marker + ".locked"); }));
    bool cancelled = false;
    WhenModal([&](QWidget* status) {
        EXPECT_EQ(status->objectName(), GUI_ID_NAME(IDD_SEARCH_STATUS));
        EXPECT_EQ(Find<QLabel>(status, IDC_STATUS_TEXT)->text(), "Searching");
        EXPECT_FALSE(std::filesystem::exists(marker + ".released"));
        Find<QPushButton>(status, IDCANCEL_BUTTON)->click();
        cancelled = true;
    });
    SearchSimple(*window, "lighthouse");
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Hits(*window), "Search cancelled ");
    EXPECT_EQ(window->Results().Model().rowCount(), 0);
    int code = -1;
    EXPECT_TRUE(holder->wait(plat::INFINITE, &code));
    EXPECT_EQ(code, 0);
    // The cancelled search gave the index back: the next one runs.
    SearchSimple(*window, "lighthouse");
    EXPECT_EQ(Hits(*window), "Retrieved 4 items from a total of 4.");
}

TEST_F(SearchWindowTest, ColumnClicksSortAndToggle) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse");
    QHeaderView* header = window->Results().header();
    auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    // Title is the first column; it takes the ranking's direction (ascending).
    click(0);
    EXPECT_EQ(Column(*window, IDS_TITLE),
              (std::vector<std::string>{"Gone away", "harbour report", "Lighthouse keepers", "Tide tables"}));
    click(0);
    EXPECT_EQ(Column(*window, IDS_TITLE),
              (std::vector<std::string>{"Tide tables", "Lighthouse keepers", "harbour report", "Gone away"}));
    // Ranking (sixth column) now sorts descending: the direction carries over.
    click(5);
    std::vector<std::int32_t> scores;
    for (const std::string& score : Column(*window, IDS_RANKING)) scores.push_back(std::stoi(score));
    EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));
    // A "Sort by" command sorts ascending.
    Command(*window, ID_SORT_AUTHOR);
    EXPECT_EQ(Column(*window, IDS_AUTHOR), (std::vector<std::string>{"Ana Silva", "Ines Okafor", "Tom Berg", "Zed"}));
    Command(*window, ID_SORT_DATE);
    EXPECT_EQ(Column(*window, IDS_TITLE).back(), "harbour report");
}

TEST_F(SearchWindowTest, TheHeadingsShowTheSortColumnAndDirection) {
    BuildIndex();
    auto window = Open();
    QHeaderView* header = window->Results().header();
    EXPECT_TRUE(header->isSortIndicatorShown());
    // Ranking ascending by default: the sixth column.
    EXPECT_EQ(header->sortIndicatorSection(), 5);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    SearchSimple(*window, "lighthouse");
    auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(5);
    EXPECT_EQ(header->sortIndicatorSection(), 5);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    Command(*window, ID_SORT_AUTHOR);
    EXPECT_EQ(header->sortIndicatorSection(), 4);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(SearchWindowTest, ColumnsTakeTheWidthTheWindowGivesThem) {
    auto window = Open();
    ResultList& list = window->Results();
    auto total = [&] {
        int sum = 0;
        for (const ::Column& column : list.Columns()) sum += column.width;
        return sum;
    };
    const ColumnTable before = list.Columns();
    const int width = total();
    // A maximised window: the columns share the new room in proportion.
    window->resize(window->width() + 700, window->height() + 300);
    EXPECT_NEAR(total(), width + 700, 7);
    const ColumnTable after = list.Columns();
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i].width, before[i].width * (width + 700.0) / width, 2) << i;
    // Back to the old size, back to the old widths.
    window->resize(window->width() - 700, window->height() - 300);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(list.Columns()[i].width, before[i].width, 2) << i;
}

TEST_F(SearchWindowTest, RightClickShowsTheItemOrTheListMenu) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse");
    ResultList& list = window->Results();
    auto menuAt = [&](QPoint position) {
        QString shown;
        QTimer::singleShot(0, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            shown = popup->objectName();
            popup->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, list.viewport()->mapToGlobal(position));
        QApplication::sendEvent(list.viewport(), &event);
        return shown;
    };
    const QPoint onRow = list.visualRect(list.Model().index(2, 0)).center();
    EXPECT_EQ(menuAt(onRow), GUI_ID_NAME(IDM_ITEM));
    EXPECT_EQ(list.FirstSelectedRow(), 2);  // the row clicked is the one the menu acts on
    EXPECT_EQ(menuAt(QPoint(10, list.viewport()->height() - 5)), GUI_ID_NAME(IDM_LIST));
}

TEST_F(SearchWindowTest, ListPropertiesReorderColumnsAndSetTheKeys) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse");
    window->Results().header()->resizeSection(1, 140);
    WhenModal([](QWidget* sheet) {
        QListWidget* headings = Find<QListWidget>(sheet, IDC_HEADINGS);
        EXPECT_EQ(headings->item(0)->text(), "Title");
        Find<QPushButton>(sheet, IDC_MOVE_UP)->click();  // the top heading stays
        EXPECT_EQ(headings->item(0)->text(), "Title");
        headings->setCurrentRow(1);
        Find<QPushButton>(sheet, IDC_MOVE_UP)->click();
        EXPECT_EQ(headings->item(0)->text(), "Text");
        QComboBox* first = Find<QComboBox>(sheet, IDC_SORT_KEY1);
        EXPECT_EQ(first->currentText(), "Ranking");
        first->setCurrentIndex(first->findText("Author"));
        Find<QRadioButton>(sheet, IDC_DESCENDING1)->setChecked(true);
        Find<QPushButton>(sheet, IDOK_BUTTON)->click();
    });
    Command(*window, ID_LIST_PROPERTIES);
    const ColumnTable columns = window->Results().Columns();
    EXPECT_EQ(columns[0].id, static_cast<std::uint32_t>(IDS_TEXT));
    EXPECT_EQ(columns[0].width, 140);
    EXPECT_EQ(columns[1].id, static_cast<std::uint32_t>(IDS_TITLE));
    EXPECT_EQ(window->Results().Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Text");
    EXPECT_EQ(Column(*window, IDS_AUTHOR), (std::vector<std::string>{"Zed", "Tom Berg", "Ines Okafor", "Ana Silva"}));
}

TEST_F(SearchWindowTest, IntermediatePageJoinsWordsAndConditions) {
    auto window = Open();
    window->SelectPage(1);
    QWidget* page = Find(window.get(), IDD_PAGE_INTERMEDIATE);
    QComboBox* attribute = Find<QComboBox>(page, IDC_ATTRIBUTE);
    EXPECT_EQ(attribute->count(), 3);  // the test agent's names, lower case
    attribute->setCurrentIndex(attribute->findText("title"));
    QPushButton* add = Find<QPushButton>(page, IDC_ADD);
    add->click();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"you must enter a value"});
    Find<QComboBox>(page, IDC_VALUE)->setEditText("report");
    add->click();
    add->click();
    QListWidget* conditions = Find<QListWidget>(page, IDC_CONDITIONS);
    ASSERT_EQ(conditions->count(), 1);
    EXPECT_EQ(conditions->item(0)->text(), "title:report");

    SearchQuery query;
    ASSERT_EQ(window->Page(1).BuildQuery(AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, "(*) AND title:report");

    Find<QComboBox>(page, IDC_WORDS)->setEditText(R"(a "b c" d)");
    Find<QRadioButton>(page, IDC_OR)->setChecked(true);
    ASSERT_EQ(window->Page(1).BuildQuery(AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, R"((a OR "b c" OR d) AND title:report)");

    conditions->setCurrentRow(0);
    Find<QPushButton>(page, IDC_DELETE)->click();
    EXPECT_EQ(conditions->count(), 0);
    Find<QRadioButton>(page, IDC_AND)->setChecked(true);
    ASSERT_EQ(window->Page(1).BuildQuery(AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, R"((a AND "b c" AND d))");
}

TEST_F(SearchWindowTest, DatesAreCheckedBeforeAnySearch) {
    BuildIndex();
    auto window = Open();
    window->SelectPage(2);
    QWidget* page = Find(window.get(), IDD_PAGE_ADVANCED);
    EXPECT_FALSE(Find<QLabel>(page, IDC_SAMPLE_DATE)->text().isEmpty());
    Find<QLineEdit>(page, IDC_SELECTION)->setText("lighthouse");
    Find<QLineEdit>(page, IDC_START_DATE)->setText("someday");
    Find<QPushButton>(page, IDC_SUBMIT)->click();
    Find<QLineEdit>(page, IDC_START_DATE)->setText("1997-01-02");
    Find<QLineEdit>(page, IDC_END_DATE)->setText("1997-02-30");
    Find<QPushButton>(page, IDC_SUBMIT)->click();
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"The start date is invalid", "The end date is invalid"}));
    EXPECT_EQ(Hits(*window), "");

    // From 2 January 1997 on: the one document dated then.
    Find<QLineEdit>(page, IDC_END_DATE)->clear();
    Find<QPushButton>(page, IDC_SUBMIT)->click();
    EXPECT_EQ(Column(*window, IDS_TITLE), std::vector<std::string>{"harbour report"});

    Find<QLineEdit>(page, IDC_START_DATE)->clear();
    Find<QLineEdit>(page, IDC_SELECTION)->setText("(lighthouse");
    Find<QPushButton>(page, IDC_SUBMIT)->click();
    ASSERT_EQ(boxes_.Texts().size(), 3u);
    EXPECT_NE(boxes_.Texts()[2].find("error in the query syntax"), std::string::npos);
    EXPECT_EQ(Hits(*window), "Retrieved 0 items from a total of 0.");
}

TEST_F(SearchWindowTest, HistoryKeepsTenAndPersistsInWordsValues) {
    {
        auto window = Open();
        window->SelectPage(0);
        QWidget* page = Find(window.get(), IDD_PAGE_SIMPLE);
        QComboBox* words = Find<QComboBox>(page, IDC_WORDS);
        for (int i = 1; i <= 12; ++i) {
            words->setEditText(QString("query %1").arg(i));
            Find<QPushButton>(page, IDC_SUBMIT)->click();
        }
        Find<QPushButton>(page, IDC_SUBMIT)->click();  // the top entry again
        ASSERT_EQ(words->count(), 10);
        EXPECT_EQ(words->itemText(0), "query 12");
        EXPECT_EQ(words->itemText(9), "query 3");
        window->SelectPage(1);  // the Simple page hides and saves
        std::string value;
        ASSERT_TRUE(GetRegValue(GuiKeyPath().c_str(), "Words9", value));
        EXPECT_EQ(value, "query 3");
        // The Intermediate page shows the same history.
        EXPECT_EQ(Find<QComboBox>(Find(window.get(), IDD_PAGE_INTERMEDIATE), IDC_WORDS)->currentText(), "query 12");
    }
    auto window = Open();
    window->SelectPage(0);
    QComboBox* words = Find<QComboBox>(Find(window.get(), IDD_PAGE_SIMPLE), IDC_WORDS);
    EXPECT_EQ(words->count(), 10);
    EXPECT_EQ(words->currentText(), "query 12");
}

TEST_F(SearchWindowTest, SavedSourceThatIsGoneFallsBackToTheFirstEntry) {
    testsupport::register_test_gateway();
    const struct {
        std::uint32_t source;
        std::uint32_t type;
        int expected;
    } cases[] = {{0, testsupport::kTestAgentType, 1}, {0, 4, 0}, {testsupport::kTestGatewayType, 2, 3}, {9, 1, 0}};
    for (const auto& c : cases) {
        WriteSourceValue(MakeSourceValue(c.source, c.type));
        auto window = Open();
        EXPECT_EQ(Find<QComboBox>(window.get(), IDC_SOURCE)->currentIndex(), c.expected) << c.source << "/" << c.type;
    }
}

TEST_F(SearchWindowTest, GatewayResultsAppearBesideLocalOnes) {
    BuildIndex();
    testsupport::register_test_gateway();
    const std::string record = home_.path("gateway.record");
    setenv("ORVANE_GATEWAY_RECORD", record.c_str(), 1);
    {
        auto window = Open();
        QComboBox* source = Find<QComboBox>(window.get(), IDC_SOURCE);
        ASSERT_EQ(source->count(), 4);
        EXPECT_EQ(source->itemText(1), "My Computer - Test Items");
        EXPECT_EQ(source->itemText(2), "Net - News");

        SearchSimple(*window, "lighthouse");
        EXPECT_EQ(window->Results().Model().rowCount(), 4);

        source->setCurrentIndex(2);
        SearchSimple(*window, "harbour");
        EXPECT_NE(testsupport::read_file(record).find("start\t((harbour)) & ksda:xx1\tharbour\n"), std::string::npos);
        EXPECT_EQ(Hits(*window), "Retrieved 3 items from a total of 3.");
        EXPECT_EQ(Column(*window, IDS_RANKING), (std::vector<std::string>{"10", "20", "35"}));
        EXPECT_EQ(Column(*window, IDS_TITLE).front(), "Gateway tide almanac");
        EXPECT_EQ(window->Results().Model().Record(0).Source(), testsupport::kTestGatewayType);
        EXPECT_FALSE(window->Results().Model().data(window->Results().Model().index(0, 0), Qt::DecorationRole)
                         .value<QIcon>()
                         .isNull());

        SelectRow(*window, 0);
        Command(*window, ID_OPEN);
        EXPECT_NE(testsupport::read_file(record).find("run\tnet:tides\n"), std::string::npos);
        Command(*window, ID_QUICKVIEW);
        Command(*window, ID_PROPERTIES);
        EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"QuickView of Internet results not implemented yet",
                                                            "Properties of Internet results not implemented yet"}));

        Find<QPushButton>(window.get(), IDC_INTERNET_SETUP)->click();
        EXPECT_NE(testsupport::read_file(record).find("setup\t\n"), std::string::npos);
    }
    EXPECT_NE(testsupport::read_file(record).find("deinit\n"), std::string::npos);
    unsetenv("ORVANE_GATEWAY_RECORD");
}

TEST_F(SearchWindowTest, OpenThroughTheObjectRunner) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse");
    // Nothing selected: nothing opens.
    window->Results().clearSelection();
    Command(*window, ID_OPEN);
    const int row = RowOf(*window, "harbour report");
    ASSERT_GE(row, 0);
    SelectRow(*window, row);
    Command(*window, ID_OPEN);
    ASSERT_TRUE(eventually([&] { return testsupport::read_file(ran_) == "ran\n"; }));
    // A double click opens too.
    ResultList& list = window->Results();
    const QRect rect = list.visualRect(list.Model().index(row, 1));
    // A real double click: press and release, then the double click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(eventually([&] { return testsupport::read_file(ran_) == "ran\nran\n"; }));
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(SearchWindowTest, QuickViewCopiesTheObjectForTheViewer) {
    BuildIndex();
    // Quick View Plus stands in for the viewer: it records what it is given.
    const std::string install = home_.path("qvp");
    std::filesystem::create_directories(install + "/program");
    std::filesystem::copy_file(testsupport::record_args_path(), install + "/program/qvp32");
    SetRegValue("SOFTWARE\\Inso\\Quick View Plus\\CurrentVersion", "InstallPath", install);
    const std::string seen = home_.path("viewer.record");
    setenv("ORVANE_RECORD", seen.c_str(), 1);
    {
        auto window = Open();
        SearchSimple(*window, "lighthouse");
        SelectRow(*window, RowOf(*window, "Lighthouse keepers"));
        Command(*window, ID_QUICKVIEW);
        ASSERT_TRUE(eventually([&] { return testsupport::read_file(seen).find("content:") != std::string::npos; }));
        const std::string record = testsupport::read_file(seen);
        EXPECT_NE(record.find("content:The lighthouse log\n"), std::string::npos) << record;
        const std::string file = record.substr(0, record.find('\n'));
        EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(temp_));
        EXPECT_TRUE(std::filesystem::path(file).filename().string().starts_with("KSD"));

        // An object that is gone since it was indexed.
        SelectRow(*window, RowOf(*window, "Gone away"));
        Command(*window, ID_QUICKVIEW);
        ASSERT_TRUE(eventually([&] { return boxes_.Texts().size() == 1; }));
        EXPECT_NE(boxes_.Texts()[0].find("can not open the selected file"), std::string::npos);
    }
    unsetenv("ORVANE_RECORD");
    // The copy stays until the next start of the window.
    auto copies = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp_))
            n += entry.path().filename().string().starts_with("KSD");
        return n;
    };
    EXPECT_EQ(copies(), 1);
    std::filesystem::create_directories(temp_ + "/KSDdir.tmp");
    testsupport::write_file(temp_ + "/other.tmp", "x");
    Open();
    EXPECT_EQ(copies(), 1);  // the directory of that name is not ours to remove
    EXPECT_TRUE(std::filesystem::exists(temp_ + "/other.tmp"));
}

TEST_F(SearchWindowTest, PropertiesShowDateAndAttributes) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse");
    SelectRow(*window, RowOf(*window, "Tide tables"));
    std::vector<std::pair<QString, QString>> rows;
    WhenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), GUI_ID_NAME(IDD_ATTRIBUTES));
        QTreeWidget* list = Find<QTreeWidget>(dialog, IDC_ATTRIBUTE_LIST);
        EXPECT_EQ(list->headerItem()->text(0), "Attribute");
        EXPECT_EQ(list->headerItem()->text(1), "Value");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
        Find<QPushButton>(dialog, IDOK_BUTTON)->click();
    });
    Command(*window, ID_PROPERTIES);
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{"date", ""}, {"location", "tides"}}));

    SelectRow(*window, RowOf(*window, "Gone away"));
    Command(*window, ID_PROPERTIES);
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_NE(boxes_.Texts()[0].find("Cannot get attributes"), std::string::npos);
}

// The Text column shows the passage of the object's own text around the
// first hit, its words marked; the stored summary stays for the rows
// without one, and for sorting.
TEST_F(SearchWindowTest, TextColumnShowsThePassageAroundTheFirstHitMarked) {
    BuildIndex();
    auto window = Open();
    SearchSimple(*window, "lighthouse");
    ReadPassages(*window);
    const ResultModel& model = window->Results().Model();
    const int text = ColumnOf(model, IDS_TEXT);
    const int keepers = RowOf(*window, "Lighthouse keepers");
    const Passage* passage = model.PassageOf(keepers);
    ASSERT_NE(passage, nullptr);
    EXPECT_EQ(passage->text, "The lighthouse log");
    EXPECT_EQ(passage->marks, (std::vector<std::pair<std::size_t, std::size_t>>{{4, 10}}));
    EXPECT_EQ(model.data(model.index(keepers, text), Qt::DisplayRole).toString(), "The lighthouse log");
    EXPECT_EQ(ColumnText(model.Record(keepers), IDS_TEXT), "The keepers' log");
    // Text without the word, and an object that is gone: the summary.
    for (const char* title : {"Tide tables", "Gone away"}) {
        const int row = RowOf(*window, title);
        EXPECT_EQ(model.PassageOf(row), nullptr) << title;
        EXPECT_EQ(model.data(model.index(row, text), Qt::DisplayRole).toString().toStdString(),
                  ColumnText(model.Record(row), IDS_TEXT));
    }
    // The marked word is drawn on its colour.
    ResultList& list = window->Results();
    const QImage cell = list.viewport()->grab(list.visualRect(model.index(keepers, text))).toImage();
    bool marked = false;
    for (int y = 0; y < cell.height() && !marked; ++y)
        for (int x = 0; x < cell.width() && !marked; ++x) marked = cell.pixelColor(x, y) == QColor(255, 236, 120);
    EXPECT_TRUE(marked);
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(SearchWindowTest, RowsOfAnAgentThatIsNoLongerLoadedOrCannotRead) {
    // A third-party agent may leave entries of its table empty.
    testsupport::register_agent("Bare", 5, testsupport::bare_agent_path());
    std::vector<testsupport::IndexDocument> documents(2);
    documents[0] = {9, "text:orphan", "Orphan", "", "", "", "", "orphan", 0};
    documents[1] = {5, "text:bare", "Bare", "", "", "", "", "orphan", 0};
    ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
    auto window = Open();
    SearchSimple(*window, "orphan");
    ASSERT_EQ(window->Results().Model().rowCount(), 2);
    SelectRow(*window, RowOf(*window, "Orphan"));
    Command(*window, ID_QUICKVIEW);
    Command(*window, ID_PROPERTIES);
    const std::string invalid = "The agent type was invalid.\\n  Re-index and  restart the GUI.";
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{invalid, invalid}));

    SelectRow(*window, RowOf(*window, "Bare"));
    Command(*window, ID_PROPERTIES);
    Command(*window, ID_QUICKVIEW);
    ASSERT_TRUE(eventually([&] { return boxes_.Texts().size() == 4; }));
    EXPECT_NE(boxes_.Texts()[2].find("Cannot get attributes"), std::string::npos) << boxes_.Texts()[2];
    EXPECT_NE(boxes_.Texts()[3].find("can not open the selected file"), std::string::npos) << boxes_.Texts()[3];
}

TEST_F(SearchWindowTest, SettingsAreSavedAtCloseAndRestored) {
    {
        auto window = Open();
        window->SelectPage(2);
        Find<QComboBox>(window.get(), IDC_SOURCE)->setCurrentIndex(1);
        window->resize(700, 600);
        window->move(40, 30);
        window->Results().header()->resizeSection(0, 150);
        Command(*window, ID_SORT_SUBJECT);
        window->close();
    }
    EXPECT_EQ(ReadTabPage(), 2u);
    EXPECT_EQ(ReadSourceValue(), testsupport::kTestAgentType);
    EXPECT_EQ(ReadSortKeys()[0].id, static_cast<std::uint32_t>(IDS_SUBJECT));
    std::int32_t width = 0;
    ASSERT_TRUE(GetRegValue(GuiKeyPath().c_str(), "SizeX", &width));
    EXPECT_EQ(width, 700);

    auto window = Open();
    EXPECT_EQ(Find<QTabWidget>(window.get(), IDC_TABS)->currentIndex(), 2);
    EXPECT_EQ(Find<QComboBox>(window.get(), IDC_SOURCE)->currentIndex(), 1);
    EXPECT_EQ(window->size(), QSize(700, 600));
    // Widths saved at that size are restored as they were.
    EXPECT_EQ(window->Results().Columns()[0].width, 150);
    EXPECT_EQ(window->Results().Keys()[0].id, static_cast<std::uint32_t>(IDS_SUBJECT));
    // The dialog's own size is the smallest.
    window->resize(100, 100);
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_GT(window->minimumWidth(), 100);
}

TEST_F(SearchWindowTest, ResizingKeepsTheTopRowCentredAndGrowsTheList) {
    auto window = Open();
    QWidget* source = Find(window.get(), IDC_SOURCE);
    QWidget* bitmap = Find(window.get(), IDC_BITMAP_MAIN)->parentWidget();
    QWidget* tabs = Find(window.get(), IDC_TABS);
    ResultList& list = window->Results();
    const QRect sourceBefore = source->geometry();
    const QRect bitmapBefore = bitmap->geometry();
    const QSize tabsBefore = tabs->size();
    const QSize listBefore = list.size();
    window->resize(window->width() + 100, window->height() + 60);
    EXPECT_EQ(source->x(), sourceBefore.x() + 50);
    EXPECT_EQ(bitmap->x(), bitmapBefore.x() + 50);
    EXPECT_EQ(tabs->size(), tabsBefore + QSize(100, 0));
    EXPECT_EQ(list.size(), listBefore + QSize(100, 60));
}

TEST_F(SearchWindowTest, BitmapButtonsSelectPages) {
    auto window = Open();
    QTabWidget* tabs = Find<QTabWidget>(window.get(), IDC_TABS);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(Find(window.get(), IDC_BITMAP_ADVANCED), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), 2);
    QTest::mouseClick(Find(window.get(), IDC_BITMAP_SIMPLE), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::mouseClick(Find(window.get(), IDC_BITMAP_SIMPLE), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(Find(window.get(), IDC_BITMAP_SURPRISE), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), 0);
    WhenModal([](QWidget* about) {
        EXPECT_EQ(about->windowTitle(), "About Orvane Personal 97");
        EXPECT_NE(about->findChild<QLabel*>(GUI_ID_NAME(IDC_ABOUT_BITMAP)), nullptr);
        static_cast<QDialog*>(about)->accept();
    });
    QTest::mouseClick(Find(window.get(), IDC_BITMAP_MAIN), Qt::LeftButton);
}

TEST_F(SearchWindowTest, HelpWithoutABrowserSaysSo) {
    auto window = Open();
    const std::string bin = home_.path("bin");
    testsupport::write_file(bin + "/xdg-open", "#!/bin/sh\nexit 3\n");  // no method to open a page
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", bin.c_str(), 1);
    QTest::mouseClick(Find(window.get(), IDC_BITMAP_HELP), Qt::LeftButton);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_TRUE(boxes_.Texts()[0].starts_with("The help page could not be shown:\\n" + HelpContentsPath()))
        << boxes_.Texts()[0];
}

TEST_F(SearchWindowTest, SetupButtons) {
    auto window = Open();
    Find<QPushButton>(window.get(), IDC_INTERNET_SETUP)->click();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Internet gateway was not loaded"});

    // A running indexer is brought forward rather than started again.
    std::atomic<std::uint32_t> received{0};
    auto indexer = plat::WindowEndpoint::listen("Orvane Personal 97 Indexer", [&](const plat::WindowMessage& m) {
        received = m.message;
        return std::int64_t{0};
    });
    ASSERT_NE(indexer, nullptr);
    Find<QPushButton>(window.get(), IDC_INDEX_SETUP)->click();
    EXPECT_TRUE(eventually([&] { return received == plat::WM_PLATFORM_ACTIVATE; }));
}

TEST_F(SearchWindowTest, EndMessageWithOtherParametersIsIgnored) {
    auto window = Open();
    QCoreApplication::postEvent(window.get(), new AppMessageEvent(WM_GUI_EXIT, 0xC0007, 0xC0006));
    QCoreApplication::postEvent(window.get(), new AppMessageEvent(WM_GUI_EXIT, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

// A document indexed by a real run: its passage comes from its converted
// text (no markup), in the list and in the Properties dialog, and quick
// view gets the search's words.
class PassageSearchTest : public pipeline_test::RunFixture {};

TEST_F(PassageSearchTest, ThePassageIsReadFromTheConvertedDocument) {
    const std::string documents = home_.path("documents");
    std::filesystem::create_directories(documents);
    testsupport::write_file(documents + "/keeper.html",
                            "<html><head><title>Log</title></head><body><p>Before the storm. The lighthouse "
                            "<b>keeper</b> lit the lamp.</p></body></html>");
    Install(documents);
    ASSERT_EQ(Run().objects, 1u);

    const GuiTexts texts("EN");
    SearchWindow window(texts);
    window.show();
    SearchSimple(window, "Keeper lamp");
    ASSERT_EQ(window.Results().Model().rowCount(), 1);
    ReadPassages(window);
    const Passage* passage = window.Results().Model().PassageOf(0);
    ASSERT_NE(passage, nullptr);
    EXPECT_EQ(passage->text, "Log Before the storm. The lighthouse keeper lit the lamp.");
    ASSERT_EQ(passage->marks.size(), 2u);
    EXPECT_EQ(passage->text.substr(passage->marks[0].first, passage->marks[0].second), "keeper");
    EXPECT_EQ(passage->text.substr(passage->marks[1].first, passage->marks[1].second), "lamp");

    SelectRow(window, 0);
    QString shown;
    WhenModal([&](QWidget* dialog) {
        QLabel* label = Find<QLabel>(dialog, IDC_PASSAGE);
        EXPECT_TRUE(label->isVisibleTo(dialog));
        shown = label->text();
        Find<QPushButton>(dialog, IDOK_BUTTON)->click();
    });
    Command(window, ID_PROPERTIES);
    EXPECT_NE(shown.indexOf("The lighthouse <b style=\"background-color:#ffec78\">keeper</b> lit the "
                            "<b style=\"background-color:#ffec78\">lamp</b>."),
              -1)
        << shown.toStdString();

    // Quick view opens with the search's words in its find box.
    EXPECT_EQ(FindBoxText(window.Results().Model().Words()), "keeper lamp");
}

// Pages of the user's browser caches, indexed by a real run as an
// installation sets it up, are found under their own source.
class CacheSearchTest : public pipeline_test::RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        Install(home_.path("documents"));
    }

    cachetest::BrowserHome browsers_{home_.path("user")};
};

TEST_F(CacheSearchTest, CachedPagesAreFoundUnderTheBrowserCacheSource) {
    const std::string page = browsers_.add_firefox_entry(
        browsers_.firefox_profile("abcd1234.default-release"),
        cachetest::cache2_entry(":https://example.org/lighthouse", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n",
                                "<title>The Lighthouse Keeper</title><p>the spiral staircase</p>"));
    browsers_.add_chromium_entry(
        browsers_.chromium_profile("chromium", "Default"),
        cachetest::simple_entry("https://example.com/stairs", cachetest::chromium_head("HTTP/1.1 200", {"content-type:text/plain"}),
                                "staircase carpentry"));
    EXPECT_EQ(Run().objects, 2u);

    const GuiTexts texts("EN");
    SearchWindow window(texts);
    window.show();
    QComboBox* source = Find<QComboBox>(&window, IDC_SOURCE);
    const int cache = source->findText("My Computer - Browser Cache");
    ASSERT_GE(cache, 0);
    source->setCurrentIndex(cache);
    SearchSimple(window, "spiral");
    EXPECT_EQ(Hits(window), "Retrieved 1 items from a total of 1.");
    EXPECT_EQ(Column(window, IDS_TITLE), std::vector<std::string>{"The Lighthouse Keeper"});
    EXPECT_EQ(Column(window, IDS_LOCATION), std::vector<std::string>{page + ";https://example.org/lighthouse"});
    const ResultModel& model = window.Results().Model();
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    SearchSimple(window, "staircase");
    EXPECT_EQ(window.Results().Model().rowCount(), 2);

    source->setCurrentIndex(source->findText("My Computer - Documents"));
    SearchSimple(window, "staircase");
    EXPECT_EQ(window.Results().Model().rowCount(), 0);
}

}  // namespace
