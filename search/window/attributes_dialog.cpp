/*
 * Builds the Properties dialog: each attribute row becomes a two-column item, and under the list a
 * heading and a rich-text label stay hidden until ShowPassage fills the label with MarkedHtml of
 * the passage and reveals both. The OK button accepts.
 */
#include "attributes_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui_ids.h"
#include "marked_text.h"
#include "system_text.h"

AttributesDialog::AttributesDialog(const GuiTexts& texts, const AttributeRows& rows, QWidget* parent)
    : QDialog(parent) {
    setObjectName(GUI_ID_NAME(IDD_ATTRIBUTES));
    setWindowTitle(FromSystem(texts.get(IDS_PROPERTIES_TITLE)));
    auto* list = new QTreeWidget(this);
    list->setObjectName(GUI_ID_NAME(IDC_ATTRIBUTE_LIST));
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({FromSystem(texts.get(IDS_ATTRIBUTE)), FromSystem(texts.get(IDS_VALUE))});
    list->header()->resizeSection(0, 100);
    list->header()->resizeSection(1, 200);
    // Rows keep the order of `rows`, with both name and value passed through FromSystem.
    for (const auto& [name, value] : rows) list->addTopLevelItem(new QTreeWidgetItem({FromSystem(name), FromSystem(value)}));

    passageHeading_ = new QLabel(FromSystem(texts.get(IDS_TEXT)), this);
    passage_ = new QLabel(this);
    passage_->setObjectName(GUI_ID_NAME(IDC_PASSAGE));
    passage_->setTextFormat(Qt::RichText);
    passage_->setWordWrap(true);
    passage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Until ShowPassage runs, only the list and OK show.
    passageHeading_->hide();
    passage_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(GUI_ID_NAME(IDOK_BUTTON));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addWidget(passageHeading_);
    layout->addWidget(passage_);
    layout->addWidget(buttons);
    resize(420, 260);
}

void AttributesDialog::ShowPassage(const Passage& passage) {
    passage_->setText(MarkedHtml(passage));
    passageHeading_->show();
    passage_->show();
    // expandedTo lets the dialog grow but never shrink; at 420x260 with a hint of 400x330 it
    // becomes 420x330.
    resize(size().expandedTo(sizeHint()));
}
