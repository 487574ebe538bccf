// The modal "Search status" dialog: it owns the search worker for one
// search, hands the fetched records to the result list, and counts them.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui_texts.h"
#include "query_build.h"
#include "result_list.h"
#include "search_thread.h"

class SearchStatus : public QDialog {
public:
    // `source` is the upper half of the chosen source value.
    SearchStatus(const GuiTexts& texts, const SearchQuery& query, std::uint32_t source, const CGateway& gateways,
                 ResultList& results, QWidget* parent);
    ~SearchStatus() override;

    std::uint32_t Count() const { return count_; }
    std::uint32_t Total() const { return total_; }
    bool Cancelled() const { return cancelled_; }

    // Cancel: the search ends with what was received.
    void reject() override;

protected:
    bool event(QEvent* event) override;

private:
    void Started();
    void Fetched();
    void StopWorker();
    // Hands the records fetched since the last time to the list, and shows
    // the count.
    void ShowReceived();

    const GuiTexts& texts_;
    ResultList& results_;
    QLabel* text_;
    std::unique_ptr<CSearchThread> worker_;
    std::vector<std::unique_ptr<ResultRecord>> received_;
    QTimer showTimer_;
    std::uint32_t count_ = 0;
    std::uint32_t total_ = 0;
    bool cancelled_ = false;
    bool stopping_ = false;
};
