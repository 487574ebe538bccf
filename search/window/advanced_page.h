// The Advanced page: a Boolean expression, ranking words and a date range.
#pragma once

#include <QLineEdit>

#include "date_boxes.h"
#include "query_page.h"

class AdvancedPage : public QueryPage {
public:
    explicit AdvancedPage(const PageContext& context);

    bool Validate() override { return dates_->Validate(); }
    std::uint32_t BuildQuery(std::uint32_t sourceType, SearchQuery* out) override;
    QWidget* WordsBox() const override { return selection_; }

private:
    QLineEdit* selection_;
    QLineEdit* ranking_;
    DateBoxes* dates_;
};
