// The Intermediate page: words joined by AND or OR, keyword conditions on
// attributes, and a date range.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include <string>
#include <vector>

#include "date_boxes.h"
#include "history_combo.h"
#include "query_page.h"

class IntermediatePage : public QueryPage {
public:
    // `attributes`: the names the attribute box offers (Windows-1252).
    IntermediatePage(const PageContext& context, const std::vector<std::string>& attributes);

    bool Validate() override { return dates_->Validate(); }
    std::uint32_t BuildQuery(std::uint32_t sourceType, SearchQuery* out) override;
    void SaveHistory() override;
    void LoadHistory() override;
    QWidget* WordsBox() const override { return words_; }

private:
    void AddCondition();

    HistoryCombo* words_;
    QRadioButton* and_;
    QRadioButton* or_;
    QComboBox* attribute_;
    QComboBox* value_;
    QListWidget* conditions_;
    DateBoxes* dates_;
};
