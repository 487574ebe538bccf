// The Simple page: one line of words in the simple form.
#pragma once

#include "history_combo.h"
#include "query_page.h"

class SimplePage : public QueryPage {
public:
    explicit SimplePage(const PageContext& context);

    std::uint32_t BuildQuery(std::uint32_t sourceType, SearchQuery* out) override;
    void SaveHistory() override { words_->Save(); }
    void LoadHistory() override { words_->Load(); }
    QWidget* WordsBox() const override { return words_; }

private:
    HistoryCombo* words_;
};
