/*
 * A modal progress dialog that runs one search on a CSearchThread and feeds its records into the
 * result list. The worker's notifications are posted to the dialog as AppMessageEvents and handled
 * in event. The start message reads the total and asks for the first record, and each fetch
 * message takes one record and asks for the next, so one request is out at a time. Records gather
 * in received_, and a timer moves them to the list with the count. A non-zero status, Cancel or
 * destruction goes through StopWorker, which hands over the last records and sorts the list.
 */
#include "search_status.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_message.h"
#include "gui_ids.h"
#include "passage.h"
#include "system_text.h"

namespace {

// How often, at most, the list and the count show the records received.
constexpr int kShowEvery = 100;  // ms

}  // namespace

SearchStatus::SearchStatus(const GuiTexts& texts, const SearchQuery& query, std::uint32_t source,
                           const CGateway& gateways, ResultList& results, QWidget* parent)
    : QDialog(parent), texts_(texts), results_(results) {
    setObjectName(GUI_ID_NAME(IDD_SEARCH_STATUS));
    setWindowTitle(FromSystem(texts.get(IDS_STATUS_TITLE)));
    setModal(true);
    text_ = new QLabel(this);
    text_->setObjectName(GUI_ID_NAME(IDC_STATUS_TEXT));
    text_->setMinimumWidth(280);
    auto* cancel = new QPushButton(FromSystem(texts.get(IDS_CANCEL)), this);
    cancel->setObjectName(GUI_ID_NAME(IDCANCEL_BUTTON));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);

    // The list is cleared and the words are set before the worker starts, so the new rows mark
    // this search's words.
    results_.Clear();
    results_.Model().SetWords(PassageWords(query.ranking));
    text_->setText(FromSystem(texts.get(IDS_SEARCHING)));
    // Fetched records reach the list and the count in batches: a list
    // repainted for every record took seconds for 200 in a large window.
    showTimer_.setInterval(kShowEvery);
    connect(&showTimer_, &QTimer::timeout, this, [this] { ShowReceived(); });
    worker_ = std::make_unique<CSearchThread>(source, query.selection, query.ranking, gateways, texts,
                                              [this](std::uint32_t message) {
                                                  // This runs on the worker's thread; posting an event
                                                  // moves the message to the dialog's thread.
                                                  const auto parameter = plat::app_message_parameter(message);
                                                  QCoreApplication::postEvent(
                                                      this, new AppMessageEvent(message, parameter,
                                                                                static_cast<std::int64_t>(parameter)));
                                              });
    worker_->Signal(CSearchThread::kStartSearchReq);
}

SearchStatus::~SearchStatus() {
    // A dialog that never ran its loop still ends its search.
    if (worker_) StopWorker();
}

bool SearchStatus::event(QEvent* event) {
    if (event->type() != AppMessageEvent::Type()) return QDialog::event(event);
    const auto* message = static_cast<const AppMessageEvent*>(event);
    // Messages that arrive while the worker is being stopped are stale.
    if (cancelled_ || stopping_ || !worker_) return true;
    if (message->Is(WM_SEARCH_STARTED))
        Started();
    else if (message->Is(WM_SEARCH_FETCHED))
        Fetched();
    return true;
}

void SearchStatus::Started() {
    // A non-zero status stops the worker and closes the dialog as accepted, keeping the records
    // received so far.
    if (worker_->Status() != 0) {
        StopWorker();
        return accept();
    }
    total_ = worker_->Total();
    ShowReceived();
    // The timer starts only once the total is known, so the count never shows a total of zero
    // while it runs.
    showTimer_.start();
    worker_->Signal(CSearchThread::kGetSearchResultReq);
}

void SearchStatus::Fetched() {
    if (worker_->Status() != 0) {
        StopWorker();
        return accept();
    }
    ++count_;
    received_.push_back(worker_->TakeResult());
    worker_->Signal(CSearchThread::kGetSearchResultReq);
}

void SearchStatus::ShowReceived() {
    // The batch is moved, then cleared, because a moved-from vector's contents are unspecified. An
    // empty batch adds no rows.
    results_.AddResults(std::move(received_));
    received_.clear();
    text_->setText(FromSystem(
        texts_.format(IDS_STATUS_RETRIEVED, {std::to_string(count_), std::to_string(total_)})));
}

void SearchStatus::reject() {
    // Set first, so messages processed while the worker stops are ignored.
    cancelled_ = true;
    if (worker_) StopWorker();
    QDialog::reject();
}

void SearchStatus::StopWorker() {
    stopping_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The worker may be showing a message box, which needs this thread.
    worker_->Stop([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    worker_.reset();
    QApplication::restoreOverrideCursor();
    // The timer stops before the last records are handed over, and the list is sorted once, after
    // all have arrived.
    showTimer_.stop();
    ShowReceived();
    results_.Sort();
}
