// Screenshots of the search window for the documentation:
//   gui_screenshots SAMPLE_DIR OUTPUT_DIR
// indexes the sample documents (their text read by the conversion kit, the
// file agent as their agent) into the home $ORVANE_HOME, then searches them
// on each query page and saves the window (its Text column showing the
// passages around the first hits), the List Properties sheet, a Properties
// dialog and the quick viewer opened with the search's words as PNG files.
// docs/screenshots-search.sh runs it on Qt's offscreen platform.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document_text.h"
#include "gui_ids.h"
#include "gui_settings.h"
#include "index_builder.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/home.h"
#include "platform/icons.h"
#include "search_window.h"
#include "viewer_window.h"

namespace {

// One sample document: its file name under SAMPLE_DIR, plus the author and the date that
// BuildSampleIndex stores for it in place of anything read from the file.
struct Sample {
    const char* file;
    const char* author;
    const char* date;  // YYYY-MM-DD
};

// Each listed file must exist in SAMPLE_DIR, because the first one that cannot be read stops the
// whole index build.
constexpr Sample kSamples[] = {
    {"bicycle-maintenance.docx", "Ines Okafor", "2024-03-14"}, {"choir-rehearsal.odt", "Maren Holt", "2024-02-02"},
    {"expedition-report.rtf", "Tom Berg", "2023-11-20"},       {"garden-planner.html", "Ana Silva", "2024-04-05"},
    {"lighthouse-keepers.txt", "Elin Strand", "2023-09-01"},   {"meeting-minutes.eml", "Jonas Weber", "2024-01-17"},
    {"sourdough-notes.md", "Ana Silva", "2024-02-25"},         {"tide-tables.pdf", "Harbour Office", "2024-01-03"},
};

// Turns YYYY-MM-DD into the local seconds of noon on that day; "2024-03-14" reads as 2024, 3, 14
// and becomes tm_year 124, tm_mon 2 (zero-based), tm_mday 14. Taking noon rather than midnight
// keeps a one-hour daylight-saving shift inside the same day, and tm_isdst -1 lets mktime decide
// whether summer time applies.
std::int32_t Seconds(const char* date) {
    std::tm day{};
    std::sscanf(date, "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday);
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    return static_cast<std::int32_t>(std::mktime(&day));
}

// Lines of a converted text without their line ends and surrounding blanks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop uses <= so that a last line without '\n' is still taken; a text ending in '\n'
    // yields one more empty piece, which is dropped like every other blank line, and an empty text
    // gives no lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Leading '#' and '*' are stripped along with blanks, so "## Notes  \r" gives "Notes"; a
        // line made only of blanks and these marks is dropped. Since `first` points at a non-blank
        // character, `last` is never before it.
        const auto first = line.find_first_not_of(" \t\r#*");
        const auto last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos) lines.push_back(line.substr(first, last - first + 1));
        start = end + 1;
    }
    return lines;
}

// The words of a text: runs of letters and digits, blank-separated.
std::string Words(const std::string& text) {
    std::string words;
    // Every byte that is neither an ASCII letter or digit nor 0xC0 or above becomes a blank, so
    // the accented letters of the Windows-1252 text survive. The result has exactly the length of
    // the input.
    for (unsigned char c : text) words += std::isalnum(c) || c >= 0xC0 ? static_cast<char>(c) : ' ';
    return words;
}

// Registers the Documents agent, converts each sample and builds the index in the home's index
// directory; returns false at the first unreadable sample, otherwise BuildIndex's result.
bool BuildSampleIndex(const std::string& samples) {
    // The agent's Type 0 is the same agent type that each document below carries in agentType.
    const std::string agent = AgentsKeyPath() + "\\Documents";
    SetRegValue(agent.c_str(), "DLL", std::string("ksd_file"));
    SetRegValue(agent.c_str(), "Type", std::uint32_t{0});
    SetRegValue(agent.c_str(), "Enable", std::uint32_t{1});
    SetRegValue(agent.c_str(), "Name", std::string("Documents"));

    std::vector<testsupport::IndexDocument> documents;
    for (const Sample& sample : kSamples) {
        const std::string path = std::filesystem::absolute(samples + "/" + sample.file).string();
        const DocumentText converted = ReadDocumentText(path);
        if (converted.result != 0) {
            std::fprintf(stderr, "gui_screenshots: cannot read %s\n", path.c_str());
            return false;
        }
        std::vector<std::string> lines = Lines(converted.text);
        // A mail's first lines are its header; its subject is the title.
        std::string title = lines.empty() ? sample.file : lines.front();
        for (const std::string& line : lines)
            if (line.rfind("Subject:", 0) == 0) title = line.substr(line.find_first_not_of(' ', 8));
        std::string summary;
        for (std::size_t i = 1; i < lines.size() && summary.size() < 90; ++i) summary += lines[i] + " ";
        testsupport::IndexDocument document;
        document.agentType = 0;
        document.handle = path;
        document.title = title.substr(0, 60);
        document.author = sample.author;
        document.location = path;
        document.text = summary.substr(0, 100);
        // `body` is the whole text in word form for the index, while `text` is the short summary.
        document.body = Words(converted.text);
        document.time = Seconds(sample.date);
        documents.push_back(document);
    }
    return testsupport::BuildIndex(plat::orvane_home() + "/index", documents);
}

// Returns false after a message, and main writes `Save(...) && saved` so that every picture is
// still attempted after a failure. PNG quality 9 asks Qt for the strongest compression.
bool Save(QWidget* widget, const std::string& directory, const char* name) {
    const QString path = QString::fromStdString(directory + "/" + name);
    // A palette of 256 colours keeps the pictures small; the window has few.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    if (image.save(path, "PNG", 9)) return true;
    std::fprintf(stderr, "gui_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

// Finds the descendant whose objectName is the id's number; it is null when there is none or when
// it is not of type Widget.
template <typename Widget = QWidget>
Widget* Control(const QObject* parent, int id) {
    return parent->findChild<Widget*>(GUI_ID_NAME(id));
}

void Settle() {
    // A fixed five rounds, so that layout, repaints and events posted by an earlier round are
    // handled before a grab. It does not wait for the queue to be idle.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Reads the passages of the listed rows and waits for them.
void ReadPassages(const SearchWindow& window) {
    const ResultModel& model = window.Results().Model();
    // The return value is ignored here; the call is made for every row so that its passage gets
    // read.
    for (int row = 0; row < model.rowCount(); ++row) model.PassageOf(row);
    while (model.ReadingPassages()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle();
}

// Runs `step` on the modal dialog that `open` shows.
void OnModal(const std::function<void()>& open, const std::function<void(QWidget*)>& step) {
    // The timer is armed before open(), so it fires while the dialog that open() shows is running.
    // `step` must close that dialog for open() to return, and if no modal widget is active after
    // 200 ms, `step` is skipped.
    QTimer::singleShot(200, [step] {
        if (QWidget* modal = QApplication::activeModalWidget()) step(modal);
    });
    open();
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on a wrong argument count and with 1 when the index cannot be built or any
    // picture fails.
    if (argc != 3) {
        std::fprintf(stderr, "usage: gui_screenshots SAMPLE_DIR OUTPUT_DIR\n");
        return 2;
    }
    const std::string output = argv[2];
    std::filesystem::create_directories(output);
    // The index is built before the application and the window exist, so the first search already
    // finds the samples.
    if (!BuildSampleIndex(argv[1])) return 1;

    // Columns as a user widens them to read the titles and the passages.
    WriteColumns({{{IDS_TITLE, 170}, {IDS_TEXT, 330}, {IDS_LOCATION, 110}, {IDS_DATE, 70}, {IDS_AUTHOR, 90},
                   {IDS_RANKING, 60}, {IDS_SUBJECT, 60}}});

    QApplication application(argc, argv);
    plat::icon_index("text-x-generic");
    // With no icon theme, or only the bare default one, a fallback theme is named so that the
    // icons still have images.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setFallbackThemeName("Adwaita");
    const GuiTexts texts("EN");
    SearchWindow window(texts);
    // This fixed size sets the size of every window picture.
    window.resize(960, 600);
    window.show();
    Settle();
    bool saved = true;

    // Simple page: type the words into the history box, submit, and wait for the passages so that
    // the Text column is filled.
    window.SelectPage(0);
    QWidget* simple = Control(&window, IDD_PAGE_SIMPLE);
    Control<QComboBox>(simple, IDC_WORDS)->setEditText("lighthouse tide harbour");
    Control<QPushButton>(simple, IDC_SUBMIT)->click();
    ReadPassages(window);
    saved = Save(&window, output, "search-simple.png") && saved;

    window.SelectPage(1);
    QWidget* intermediate = Control(&window, IDD_PAGE_INTERMEDIATE);
    Control<QComboBox>(intermediate, IDC_WORDS)->setEditText("lighthouse harbour flour");
    // OR joins the words. A "title" condition with the value "the" is added before the submit so
    // that it is in the condition list when the query is built; if "title" is missing, std::max
    // falls back to the first attribute.
    Control<QRadioButton>(intermediate, IDC_OR)->setChecked(true);
    QComboBox* attribute = Control<QComboBox>(intermediate, IDC_ATTRIBUTE);
    attribute->setCurrentIndex(std::max(0, attribute->findText("title")));
    Control<QComboBox>(intermediate, IDC_VALUE)->setEditText("the");
    Control<QPushButton>(intermediate, IDC_ADD)->click();
    Control<QPushButton>(intermediate, IDC_SUBMIT)->click();
    ReadPassages(window);
    saved = Save(&window, output, "search-intermediate.png") && saved;

    // Advanced page: a Boolean selection, ranking words and a start date; row 0 is then selected
    // so that the picture shows a highlighted row.
    window.SelectPage(2);
    QWidget* advanced = Control(&window, IDD_PAGE_ADVANCED);
    Control<QLineEdit>(advanced, IDC_SELECTION)->setText("(coast | harbour | expedition) & !garden");
    Control<QLineEdit>(advanced, IDC_RANKING)->setText("lighthouse tide");
    Control<QLineEdit>(advanced, IDC_START_DATE)->setText("2023-09-01");
    Control<QPushButton>(advanced, IDC_SUBMIT)->click();
    ReadPassages(window);
    window.Results().selectionModel()->select(window.Results().Model().index(0, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Settle();
    saved = Save(&window, output, "search-advanced.png") && saved;

    OnModal([&] { window.Results().ShowListProperties(); },
            [&](QWidget* sheet) {
                // The second tab is the Sort page; the second sort key is set to Date, descending.
                sheet->findChild<QTabWidget*>()->setCurrentIndex(1);
                QComboBox* second = Control<QComboBox>(sheet, IDC_SORT_KEY1 + 1);
                second->setCurrentIndex(second->findText("Date"));
                Control<QRadioButton>(sheet, IDC_DESCENDING1 + 1)->setChecked(true);
                Settle();
                saved = Save(sheet, output, "search-sort-sheet.png") && saved;
                // Rejecting discards the change, because ListProperties calls its apply callback
                // only on OK or Apply.
                static_cast<QDialog*>(sheet)->reject();
            });
    // The Properties of a result whose text holds a ranking word.
    const ResultModel& model = window.Results().Model();
    // ClearAndSelect leaves only the last row that has a passage selected; if no row has one, the
    // row selected on the Advanced page stays.
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.PassageOf(row))
            window.Results().selectionModel()->select(model.index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    OnModal([&] { window.Results().ShowProperties(); },
            [&](QWidget* dialog) {
                Settle();
                saved = Save(dialog, output, "search-properties.png") && saved;
                static_cast<QDialog*>(dialog)->accept();
            });
    // Closes the search window before the viewer is shown on its own.
    window.reject();

    // Quick view of the keepers' log, opened with the Simple search's words.
    const DocumentText log = ReadDocumentText(std::string(argv[1]) + "/lighthouse-keepers.txt");
    // The converted text is Windows-1252, so it is turned into UTF-8, and CRLF line ends become
    // '\n', before the text reaches the viewer.
    QString text = QString::fromStdString(plat::cp1252_to_utf8(log.text));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ViewerWindow viewer(QStringLiteral("lighthouse-keepers.txt - Quick View"), text,
                        QStringLiteral("lighthouse tide harbour"));
    viewer.resize(640, 400);
    viewer.show();
    Settle();
    saved = Save(&viewer, output, "quickview.png") && saved;
    // Succeeds only when every picture was written.
    return saved ? 0 : 1;
}
