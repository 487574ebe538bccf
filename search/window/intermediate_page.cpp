/*
 * Builds the Intermediate page: a history word box with exclusive AND/OR buttons, an attribute and
 * value pair that Add turns into lines of a condition list, Delete, and the date boxes. BuildQuery
 * first records the words in the history, then gathers the words, the join, each condition line
 * and the trimmed dates into IntermediateFields for BuildIntermediateQuery. SaveHistory and
 * LoadHistory keep the word history and the AND/OR choice.
 */
#include "intermediate_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "gui_ids.h"
#include "gui_settings.h"
#include "system_text.h"

namespace {

template <typename Widget>
Widget* Named(Widget* widget, int id) {
    widget->setObjectName(GUI_ID_NAME(id));
    return widget;
}

}  // namespace

IntermediatePage::IntermediatePage(const PageContext& context, const std::vector<std::string>& attributes)
    : QueryPage(IDD_PAGE_INTERMEDIATE, context) {
    const GuiTexts& texts = context.texts;
    words_ = new HistoryCombo(this);
    auto* wordsLabel = new QLabel(FromSystem(texts.get(IDS_WORDS_LABEL)), this);
    wordsLabel->setBuddy(words_);
    and_ = Named(new QRadioButton(FromSystem(texts.get(IDS_AND_BUTTON)), this), IDC_AND);
    or_ = Named(new QRadioButton(FromSystem(texts.get(IDS_OR_BUTTON)), this), IDC_OR);
    // The group makes AND and OR exclusive; AND holds until LoadHistory restores the saved choice.
    auto* choice = new QButtonGroup(this);
    choice->addButton(and_);
    choice->addButton(or_);
    and_->setChecked(true);

    attribute_ = Named(new QComboBox(this), IDC_ATTRIBUTE);
    for (const std::string& name : attributes) attribute_->addItem(FromSystem(name));
    value_ = Named(new QComboBox(this), IDC_VALUE);
    value_->setEditable(true);
    value_->setInsertPolicy(QComboBox::NoInsert);
    auto* add = Named(new QPushButton(FromSystem(texts.get(IDS_ADD)), this), IDC_ADD);
    // With autoDefault off, a focused Add never becomes the default button that Enter would press.
    add->setAutoDefault(false);
    conditions_ = Named(new QListWidget(this), IDC_CONDITIONS);
    conditions_->setMaximumHeight(52);
    auto* remove = Named(new QPushButton(FromSystem(texts.get(IDS_DELETE)), this), IDC_DELETE);
    remove->setAutoDefault(false);
    dates_ = new DateBoxes(texts, this);

    QObject::connect(add, &QPushButton::clicked, [this] { AddCondition(); });
    // With no current item this deletes a null pointer and nothing happens; otherwise the item
    // leaves the list.
    QObject::connect(remove, &QPushButton::clicked, [this] { delete conditions_->currentItem(); });

    auto* layout = new QGridLayout(this);
    layout->setVerticalSpacing(4);
    layout->addWidget(wordsLabel, 0, 0);
    auto* wordsRow = new QHBoxLayout;
    wordsRow->addWidget(words_, 1);
    wordsRow->addWidget(and_);
    wordsRow->addWidget(or_);
    layout->addLayout(wordsRow, 0, 1);
    layout->addWidget(submit_, 0, 2);
    layout->addWidget(new QLabel(FromSystem(texts.get(IDS_KEYWORDS)), this), 1, 0);
    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(attribute_, 1);
    keywordRow->addWidget(value_, 2);
    layout->addLayout(keywordRow, 1, 1);
    layout->addWidget(add, 1, 2);
    layout->addWidget(conditions_, 2, 1);
    layout->addWidget(remove, 2, 2, Qt::AlignTop);
    layout->addWidget(dates_, 3, 0, 1, 3);
    layout->setColumnStretch(1, 1);
}

void IntermediatePage::AddCondition() {
    const std::string value = ToSystem(value_->currentText());
    // An empty value adds nothing and only shows the message.
    if (value.empty()) return ShowMessage(context_.texts, context_.texts.get(IDS_NEED_VALUE));
    const QString condition =
        FromSystem(KeywordCondition(context_.texts, ToSystem(attribute_->currentText()), value));
    // A condition whose text is already in the list is not added twice.
    if (conditions_->findItems(condition, Qt::MatchExactly).isEmpty()) conditions_->addItem(condition);
}

std::uint32_t IntermediatePage::BuildQuery(std::uint32_t sourceType, SearchQuery* out) {
    // Submit comes first, so the words enter the history even when the query cannot be built.
    words_->Submit();
    IntermediateFields fields;
    fields.words = words_->Text();
    fields.joinWithAnd = and_->isChecked();
    // The conditions go to the query as their displayed lines, converted back through ToSystem.
    for (int i = 0; i < conditions_->count(); ++i) fields.conditions.push_back(ToSystem(conditions_->item(i)->text()));
    fields.startDate = dates_->Start();
    fields.endDate = dates_->End();
    return BuildIntermediateQuery(context_.parser, context_.texts, fields, sourceType, out);
}

void IntermediatePage::SaveHistory() {
    words_->Save();
    // OR is saved as 1 and AND as 0; LoadHistory treats only 1 as OR, so any other stored value
    // selects AND.
    WriteAndOr(or_->isChecked() ? 1 : 0);
}

void IntermediatePage::LoadHistory() {
    words_->Load();
    (ReadAndOr() == 1 ? or_ : and_)->setChecked(true);
}
