/*
 * The Simple page: a label, a history combo for the words, the base class's submit button and a
 * wrapping tip, all laid out in a grid.
 */
#include "simple_page.h"

#include <QGridLayout>
#include <QLabel>

#include "gui_ids.h"
#include "system_text.h"

SimplePage::SimplePage(const PageContext& context) : QueryPage(IDD_PAGE_SIMPLE, context) {
    words_ = new HistoryCombo(this);
    auto* label = new QLabel(FromSystem(context.texts.get(IDS_WORDS_LABEL)), this);
    label->setBuddy(words_);
    auto* tip = new QLabel(FromSystem(context.texts.get(IDS_SIMPLE_TIP)), this);
    tip->setObjectName(GUI_ID_NAME(IDC_TIP));
    tip->setWordWrap(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(words_, 0, 1);
    layout->addWidget(submit_, 0, 2);
    layout->addWidget(tip, 1, 0, 1, 3);
    // Column 1 takes the spare width, and the empty row 2 takes the spare height, which keeps the
    // fields at the top.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
}

std::uint32_t SimplePage::BuildQuery(std::uint32_t sourceType, SearchQuery* out) {
    // The words are submitted to the combo's history before its text is read and translated.
    words_->Submit();
    return BuildSimpleQuery(context_.parser, words_->Text(), sourceType, out);
}
