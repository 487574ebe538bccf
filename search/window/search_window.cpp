/*
 * The main search window. It first builds the process-wide search objects, then lays out the
 * bitmap row, the source row, the three query tabs, the hit line and the result list at fixed
 * coordinates inside a 620×540 frame. A page's submit reaches RunSearch through the PageContext
 * callback. RunSearch validates the page, builds a query for the chosen source and runs a modal
 * SearchStatus that fills the result list. Every way of closing goes through done, which saves the
 * settings. An exit message from outside ends the process at once, without saving.
 */
#include "search_window.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>

#include <cstdlib>

#include "about_dialog.h"
#include "advanced_page.h"
#include "app_message.h"
#include "gui_files.h"
#include "gui_ids.h"
#include "gui_settings.h"
#include "intermediate_page.h"
#include "ksd_cmn.h"
#include "ksd_quickview.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "search_status.h"
#include "simple_page.h"
#include "system_text.h"

namespace {

// The dialog's own layout; its size is also the smallest the window takes.
constexpr int kWidth = 620;
constexpr int kHeight = 540;
constexpr int kMargin = 8;
constexpr int kBitmapTop = 5;
constexpr int kSourceTop = 52;
constexpr int kTabsTop = 86;
constexpr int kTabsHeight = 212;
// The rows stack from the tabs down: hits at 86+212+6 = 304, results at 328, so the list is
// 540-328-8 = 204 high at the design size.
constexpr int kHitsTop = kTabsTop + kTabsHeight + 6;
constexpr int kResultsTop = kHitsTop + 24;

// These values are both the tab indices, in the order CreatePages adds the tabs, and the indices
// into pages_; the saved tab page uses the same numbers.
enum Page { kSimplePage, kIntermediatePage, kAdvancedPage };

// Returns the widget it was given, so a widget can be created and named from its GUI id in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
    widget->setObjectName(GUI_ID_NAME(id));
    return widget;
}

}  // namespace

SearchWindow::SearchWindow(const GuiTexts& texts) : texts_(texts) {
    setObjectName(GUI_ID_NAME(IDD_MAIN));
    setWindowTitle(FromSystem(texts.get(IDS_PRODUCT)));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    // The order matters: the parser takes the agent set's pointer, and the item actions take the
    // agents and gateways, so both sets must exist first.
    agents_ = std::make_unique<CAgent>();
    agents_->Load();
    gateways_ = std::make_unique<CGateway>();
    parser_ = std::make_unique<CParseQuery>(agents_.get());
    actions_ = std::make_unique<ItemActions>(*agents_, *gateways_, texts);

    // Uses the theme's search icon when there is one, else the bundled "main" bitmap.
    const QIcon icon = QIcon::fromTheme("system-search", QIcon(QString::fromStdString(BitmapPath("main"))));
    setWindowIcon(icon);

    bitmaps_ = new BitmapRow([this](BitmapRow::Button button, Qt::KeyboardModifiers modifiers) {
        BitmapClicked(button, modifiers);
    }, this);
    // Centred in the design width; resizeEvent keeps it centred afterwards.
    bitmaps_->move((kWidth - bitmaps_->width()) / 2, kBitmapTop);

    // The source row: label, chooser and the two setup buttons, centred.
    sourceLabel_ = Named(new QLabel(FromSystem(texts.get(IDS_SOURCE_LABEL)), this), IDC_SOURCE_LABEL);
    source_ = Named(new QComboBox(this), IDC_SOURCE);
    sourceLabel_->setBuddy(source_);
    indexSetup_ = Named(new QPushButton(FromSystem(texts.get(IDS_INDEX_SETUP)), this), IDC_INDEX_SETUP);
    internetSetup_ = Named(new QPushButton(FromSystem(texts.get(IDS_INTERNET_SETUP)), this), IDC_INTERNET_SETUP);
    connect(indexSetup_, &QPushButton::clicked, [this] { IndexSetup(); });
    connect(internetSetup_, &QPushButton::clicked, [this] { InternetSetup(); });
    // The row's x start is (620 - (64+290+106+118 + 3*6)) / 2 = 12. The loop then places the
    // widgets at 12, 82, 378 and 490, so the row ends at 608.
    const int rowHeight = source_->sizeHint().height();
    const int widths[] = {64, 290, 106, 118};
    QWidget* row[] = {sourceLabel_, source_, indexSetup_, internetSetup_};
    int x = (kWidth - (widths[0] + widths[1] + widths[2] + widths[3] + 3 * 6)) / 2;
    for (int i = 0; i < 4; ++i) {
        row[i]->setGeometry(x, kSourceTop, widths[i], rowHeight);
        x += widths[i] + 6;
        // Only the buttons are affected: with autoDefault off, Return stays with the shown page's
        // submit button, which PageChanged makes the default.
        if (auto* button = qobject_cast<QPushButton*>(row[i])) button->setAutoDefault(false);
    }

    sources_ = BuildSourceList(*agents_, *gateways_, texts);
    for (const SourceEntry& entry : sources_) source_->addItem(FromSystem(entry.text), entry.value);
    // Selects the entry FindSource matches to the source value saved last time.
    source_->setCurrentIndex(static_cast<int>(FindSource(sources_, ReadSourceValue())));

    tabs_ = Named(new QTabWidget(this), IDC_TABS);
    tabs_->setGeometry(kMargin, kTabsTop, kWidth - 2 * kMargin, kTabsHeight);
    // Needs parser_ and texts_ to exist, because every page shares the context built from them.
    CreatePages();

    hits_ = Named(new QLabel(this), IDC_HITS);
    hits_->setGeometry(kMargin, kHitsTop, kWidth - 2 * kMargin, 20);

    // Created after the actions it uses; its saved columns and sort keys are applied before the
    // window takes its restored size.
    results_ = new ResultList(texts, *actions_, this);
    results_->setGeometry(kMargin, kResultsTop, kWidth - 2 * kMargin, kHeight - kResultsTop - kMargin);
    results_->SetColumns(ReadColumns());
    results_->SetKeys(ReadSortKeys());

    // The design size is also the minimum. Setting lastSize_ before RestorePlacement lets the
    // first resize be measured from 620×540.
    lastSize_ = QSize(kWidth, kHeight);
    resize(lastSize_);
    setMinimumSize(lastSize_);
    RestorePlacement();
    DeleteStaleObjectCopies();

    // The listener only posts an AppMessageEvent; the message is handled later in event(), through
    // this window's event loop.
    endpoint_ = plat::WindowEndpoint::listen(texts.get(IDS_PRODUCT), [this](const plat::WindowMessage& message) {
        QCoreApplication::postEvent(this, new AppMessageEvent(message.message, message.wparam, message.lparam));
        return std::int64_t{0};
    });
}

SearchWindow::~SearchWindow() {
    // The endpoint is released first, before the objects its posted messages concern are torn
    // down.
    endpoint_.reset();
    // Pumps every event except user input while the quick views stop, so nothing the user does can
    // reach a window being destroyed.
    actions_->StopQuickViews([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    results_->StopPassages();
    results_->Clear();
    actions_.reset();
    // In reverse roles: query translator, agent set, gateway set.
    parser_.reset();
    agents_.reset();
    gateways_.reset();
}

void SearchWindow::CreatePages() {
    // Held by pointer so its address stays fixed for the pages that keep a reference to it.
    pageContext_ = std::make_unique<PageContext>(PageContext{texts_, *parser_, [this] { RunSearch(); }});
    pages_[kSimplePage] = new SimplePage(*pageContext_);
    pages_[kIntermediatePage] = new IntermediatePage(*pageContext_, AttributeNames(*agents_, *gateways_));
    pages_[kAdvancedPage] = new AdvancedPage(*pageContext_);
    tabs_->addTab(pages_[kSimplePage], FromSystem(texts_.get(IDS_SIMPLE)));
    tabs_->addTab(pages_[kIntermediatePage], FromSystem(texts_.get(IDS_INTERMEDIATE)));
    tabs_->addTab(pages_[kAdvancedPage], FromSystem(texts_.get(IDS_ADVANCED)));
    // shownPage_ is still -1 here. Showing the Intermediate page by hand, before the signal is
    // connected, loads its history and makes its button the default. SelectPage then reaches
    // PageChanged through the signal only when the saved page differs.
    tabs_->setCurrentIndex(kIntermediatePage);
    PageChanged(kIntermediatePage);
    connect(tabs_, &QTabWidget::currentChanged, [this](int page) { PageChanged(page); });
    SelectPage(static_cast<int>(ReadTabPage()));
}

void SearchWindow::SelectPage(int page) { tabs_->setCurrentIndex(page); }

void SearchWindow::PageChanged(int page) {
    // The page being left saves its history and gives up the default button; there is none to
    // leave on the first call.
    if (shownPage_ >= 0) {
        pages_[static_cast<std::size_t>(shownPage_)]->SaveHistory();
        pages_[static_cast<std::size_t>(shownPage_)]->SubmitButton()->setDefault(false);
    }
    shownPage_ = page;
    pages_[static_cast<std::size_t>(page)]->LoadHistory();
    pages_[static_cast<std::size_t>(page)]->SubmitButton()->setDefault(true);
    pages_[static_cast<std::size_t>(page)]->WordsBox()->setFocus();
}

void SearchWindow::RestorePlacement() {
    // Uses the whole virtual desktop of the primary screen, or the design size when there is no
    // screen, as the extent the saved placement is read against.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry()
                                                          : QRect(0, 0, kWidth, kHeight);
    const auto placement = ReadPlacement(screen.width(), screen.height());
    // With no usable placement the window keeps its design size and position.
    if (!placement) return;
    move(placement->x, placement->y);
    resize(placement->width, placement->height);
}

void SearchWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A minimized window keeps lastSize_, so restoring it is measured from the last normal size.
    if (isMinimized()) return;
    const QSize size = event->size();
    const int dx = size.width() - lastSize_.width();
    const int dy = size.height() - lastSize_.height();
    // The shift is the change in half-widths. Widening from 620 to 801 moves the centred widgets
    // by 400-310 = 90; the tabs only widen, and the list grows both ways.
    const int shift = size.width() / 2 - lastSize_.width() / 2;
    for (QWidget* centred : {static_cast<QWidget*>(bitmaps_), static_cast<QWidget*>(sourceLabel_),
                             static_cast<QWidget*>(source_), static_cast<QWidget*>(indexSetup_),
                             static_cast<QWidget*>(internetSetup_)})
        centred->move(centred->x() + shift, centred->y());
    tabs_->resize(tabs_->width() + dx, tabs_->height());
    results_->resize(results_->width() + dx, results_->height() + dy);
    // The size restored at start comes with the widths saved at that size.
    if (isVisible()) results_->WidenColumns(dx);
    lastSize_ = size;
}

bool SearchWindow::event(QEvent* event) {
    // Only application messages are taken here; of these, only the exit message does anything, and
    // the others are accepted and dropped.
    if (event->type() != AppMessageEvent::Type()) return QDialog::event(event);
    if (static_cast<const AppMessageEvent*>(event)->Is(WM_GUI_EXIT)) {
        // Ends at once, as asked: nothing is saved.
        endpoint_.reset();
        // _Exit runs no destructors, which is why the endpoint is released by hand just before it.
        std::_Exit(0);
    }
    return true;
}

void SearchWindow::RunSearch() {
    // The combined source value is split: the page gets TypeOf(value), and the status dialog gets
    // SourceOf(value).
    const std::uint32_t value = source_->currentData().toUInt();
    QueryPage& page = *pages_[static_cast<std::size_t>(tabs_->currentIndex())];
    if (!page.Validate()) return;
    SearchQuery query;
    // A failed build shows the system text for rc and runs no search.
    if (const std::uint32_t rc = page.BuildQuery(TypeOf(value), &query); rc != 0)
        return ShowMessage(texts_, SystemErrorText(texts_, rc));

    SearchStatus status(texts_, query, SourceOf(value), *gateways_, *results_, this);
    status.exec();
    // A cancel that received nothing shows the Cancelled text; any other outcome, including a
    // cancel after some records, shows the count and total.
    hits_->setText(FromSystem(status.Cancelled() && status.Count() == 0
                                  ? texts_.get(IDS_CANCELLED)
                                  : texts_.format(IDS_HITS_RETRIEVED, {std::to_string(status.Count()),
                                                                       std::to_string(status.Total())})));
}

void SearchWindow::IndexSetup() {
    const std::string indexer = texts_.get(IDS_INDEXER_TITLE);
    // A running indexer is found by its window title and only asked to come forward; otherwise
    // ksd_tamber is started with no arguments.
    if (plat::find_window(indexer)) {
        plat::post_message(indexer, plat::WM_PLATFORM_ACTIVATE, 0, 0);
        return;
    }
    std::uint32_t error = 0;
    if (!plat::spawn_program("ksd_tamber", {}, &error)) ShowMessage(texts_, SystemErrorText(texts_, error));
}

void SearchWindow::InternetSetup() {
    if (gateways_->GetCount() == 0) return ShowMessage(texts_, texts_.get(IDS_NO_GATEWAY));
    GATEWAY_ENTRY& gateway = gateways_->entries[0];
    std::uint32_t value = 0;
    // Only the first gateway is set up, and only when it has a setup entry; the value it returns
    // is not used.
    if (gateway.vectors->setup) gateway.vectors->setup(this, gateway.setupText.c_str(), &value);
}

void SearchWindow::BitmapClicked(BitmapRow::Button button, Qt::KeyboardModifiers modifiers) {
    switch (button) {
        case BitmapRow::kMain: {
            AboutDialog about(texts_, this);
            about.exec();
            return;
        }
        case BitmapRow::kAdvanced: return SelectPage(kAdvancedPage);
        case BitmapRow::kSimple:
            // Ctrl with the Simple bitmap opens the Intermediate page instead.
            return SelectPage(modifiers & Qt::ControlModifier ? kIntermediatePage : kSimplePage);
        case BitmapRow::kHelp:
            // With no program to open the help, the message names the help path, converted to the
            // system code page; any other failure shows its system text.
            if (const std::uint32_t rc = OpenHelpContents(); rc == plat::ERROR_NO_ASSOCIATION)
                ShowMessage(texts_, texts_.format(IDS_NO_BROWSER, {plat::utf8_to_cp1252(HelpContentsPath())}));
            else if (rc != 0)
                ShowMessage(texts_, SystemErrorText(texts_, rc));
            return;
        case BitmapRow::kSurprise:
        // These two buttons do nothing here.
        case BitmapRow::kButtons: return;
    }
}

void SearchWindow::SaveSettings() {
    WriteSourceValue(source_->currentData().toUInt());
    WriteTabPage(static_cast<std::uint32_t>(tabs_->currentIndex()));
    WritePlacement({x(), y(), width(), height()});
    WriteColumns(results_->Columns());
    WriteSortKeys(results_->Keys());
    // The shown page's history too: it is written otherwise only when its
    // page hides, which a window that is closed never does.
    pages_[static_cast<std::size_t>(tabs_->currentIndex())]->SaveHistory();
}

// done is reached by accept, reject and close alike, so settings are saved on every way of closing
// except the exit message.
void SearchWindow::done(int result) {
    SaveSettings();
    QDialog::done(result);
}
