/*
 * Builds the Advanced page from a selection expression box, a ranking words box and the shared
 * date boxes. BuildQuery passes both texts, converted by ToSystem, and the trimmed dates with the
 * source type to BuildAdvancedQuery and returns its code. Validate checks only the dates.
 */
#include "advanced_page.h"

#include <QGridLayout>
#include <QLabel>

#include "gui_ids.h"
#include "system_text.h"

AdvancedPage::AdvancedPage(const PageContext& context) : QueryPage(IDD_PAGE_ADVANCED, context) {
    const GuiTexts& texts = context.texts;
    selection_ = new QLineEdit(this);
    selection_->setObjectName(GUI_ID_NAME(IDC_SELECTION));
    ranking_ = new QLineEdit(this);
    ranking_->setObjectName(GUI_ID_NAME(IDC_RANKING));
    dates_ = new DateBoxes(texts, this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(FromSystem(texts.get(IDS_SELECTION_LABEL)), this), 0, 0);
    layout->addWidget(selection_, 0, 1);
    // submit_ belongs to QueryPage; it sits to the right of the selection box.
    layout->addWidget(submit_, 0, 2);
    layout->addWidget(new QLabel(FromSystem(texts.get(IDS_RANKING_LABEL)), this), 1, 0);
    layout->addWidget(ranking_, 1, 1);
    layout->addWidget(dates_, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    // The stretch in the empty row 3 keeps the filled rows at the top.
    layout->setRowStretch(3, 1);
}

std::uint32_t AdvancedPage::BuildQuery(std::uint32_t sourceType, SearchQuery* out) {
    return BuildAdvancedQuery(context_.parser, ToSystem(selection_->text()), ToSystem(ranking_->text()),
                              dates_->Start(), dates_->End(), sourceType, out);
}
