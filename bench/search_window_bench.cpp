// The search window's result list on Qt's offscreen platform: a search that
// fetches 200 results, submitted through the window at the dialog's own size
// and at a maximised size. Reports, as medians over the runs, the time from
// Submit to the end of the search (the status dialog closed, the list
// sorted), the time from there until the list has been painted, and how
// often the list was painted during the search.
//
//   bench_search_window <directory> [runs]      (default 20 runs a size)
//
// The directory keeps the settings home and the index (20000 documents of
// the engine benchmarks' corpus), so a second run reuses the index.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_generator.h"
#include "gui_ids.h"
#include "gui_texts.h"
#include "installed_corpus.h"
#include "search_window.h"

namespace {

constexpr long kDocuments = 20000;

// Counts the paints of a widget and notes when the last one ended.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    qint64 lastPaint = -1;  // on `clock`, after the paint
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        static_cast<QWidget*>(watched)->removeEventFilter(this);
        QApplication::sendEvent(watched, event);  // paint now, then time it
        watched->installEventFilter(this);
        ++paints;
        lastPaint = clock.nsecsElapsed();
        return true;
    }
};

struct Figures {
    double search = 0;  // ms, Submit to the end of the search
    double painted = 0; // ms, end of the search to the list painted
    int paints = 0;     // of the list during the search
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Figures Measure(const GuiTexts& texts, const QSize& size, const QString& words, int runs) {
    SearchWindow window(texts);
    window.resize(size);
    window.show();
    QApplication::processEvents();
    window.SelectPage(0);
    QWidget* page = window.findChild<QWidget*>(GUI_ID_NAME(IDD_PAGE_SIMPLE));
    page->findChild<QComboBox*>(GUI_ID_NAME(IDC_WORDS))->setEditText(words);
    QPushButton* submit = page->findChild<QPushButton*>(GUI_ID_NAME(IDC_SUBMIT));
    std::vector<double> searches, paints, counts;
    for (int run = 0; run < runs; ++run) {
        PaintWatch watch(window.Results().viewport());
        watch.clock.start();
        submit->click();  // returns when the search has ended
        const qint64 ended = watch.clock.nsecsElapsed();
        const int during = watch.paints;
        watch.lastPaint = -1;
        while (watch.lastPaint < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        searches.push_back(ended / 1e6);
        paints.push_back((watch.lastPaint - ended) / 1e6);
        counts.push_back(during);
        if (window.Results().Model().rowCount() != 200) std::fprintf(stderr, "the search listed %d results\n",
                                                                     window.Results().Model().rowCount());
    }
    return {Median(searches), Median(paints), static_cast<int>(Median(counts))};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_search_window <directory> [runs]\n");
        return 2;
    }
    const std::string dir = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    setenv("ORVANE_HOME", (dir + "/home").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!corpus::install_with_index(dir, kDocuments)) return 1;

    QApplication application(argc, argv);
    const GuiTexts texts("EN");
    // A frequent word: far more than 200 matches, so every search lists 200.
    corpus::Generator generator;
    const QString words = QString::fromStdString(generator.word(20));
    std::printf("documents %ld, query \"%s\", %d runs a size, medians\n", kDocuments, generator.word(20).c_str(),
                runs);
    for (const QSize size : {QSize(620, 540), QSize(1920, 1050)}) {
        const Figures figures = Measure(texts, size, words, runs);
        std::printf("%4dx%-4d  search through the window %7.1f ms   list painted after it %6.1f ms   "
                    "list paints during the search %d\n",
                    size.width(), size.height(), figures.search, figures.painted, figures.paints);
    }
    return 0;
}
