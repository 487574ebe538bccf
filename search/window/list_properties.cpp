/*
 * Builds the List Properties dialog with two tabs. On the Columns tab, Move Up and Move Down
 * reorder the dialog's own columns_. The Sort tab holds three sort keys, each a column chooser
 * with ascending and descending buttons. OK and Apply both pass columns_ and ChosenKeys() to the
 * apply callback, and OK then accepts. Cancel only rejects, so nothing reaches the callback unless
 * OK or Apply was pressed.
 */
#include "list_properties.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui_ids.h"
#include "system_text.h"

namespace {

// One label per sort key, matching the three choosers and button groups that SortPage creates.
constexpr GuiStringId kKeyLabels[] = {IDS_SORT_FIRST, IDS_SORT_SECOND, IDS_SORT_THIRD};

}  // namespace

ListProperties::ListProperties(const GuiTexts& texts, const ColumnTable& columns, const SortKeys& keys, Apply apply,
                               QWidget* parent)
    : QDialog(parent), texts_(texts), columns_(columns), keys_(keys), apply_(std::move(apply)) {
    setWindowTitle(FromSystem(texts.get(IDS_LIST_PROPERTIES_TITLE)));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(ColumnsPage(), FromSystem(texts.get(IDS_COLUMNS_PAGE)));
    tabs->addTab(SortPage(), FromSystem(texts.get(IDS_SORT_PAGE)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(GUI_ID_NAME(IDOK_BUTTON));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(GUI_ID_NAME(IDCANCEL_BUTTON));
    QPushButton* applyButton = buttons->button(QDialogButtonBox::Apply);
    applyButton->setObjectName(GUI_ID_NAME(IDC_APPLY));
    connect(buttons, &QDialogButtonBox::accepted, [this] {
        apply_(columns_, ChosenKeys());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply hands over the current choices and leaves the dialog open.
    connect(applyButton, &QPushButton::clicked, [this] { apply_(columns_, ChosenKeys()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

QWidget* ListProperties::ColumnsPage() {
    auto* page = new QWidget;
    page->setObjectName(GUI_ID_NAME(IDD_COLUMNS_PAGE));
    headings_ = new QListWidget(page);
    headings_->setObjectName(GUI_ID_NAME(IDC_HEADINGS));
    auto* up = new QPushButton(FromSystem(texts_.get(IDS_MOVE_UP)), page);
    up->setObjectName(GUI_ID_NAME(IDC_MOVE_UP));
    auto* down = new QPushButton(FromSystem(texts_.get(IDS_MOVE_DOWN)), page);
    down->setObjectName(GUI_ID_NAME(IDC_MOVE_DOWN));
    // With autoDefault off, neither move button becomes the button that Enter presses.
    for (QPushButton* button : {up, down}) button->setAutoDefault(false);
    connect(up, &QPushButton::clicked, [this] { Move(true); });
    connect(down, &QPushButton::clicked, [this] { Move(false); });
    ShowHeadings();
    // The first heading starts current, so the move buttons work at once.
    headings_->setCurrentRow(0);

    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(FromSystem(texts_.get(IDS_HEADING)), page), 0, 0);
    layout->addWidget(headings_, 1, 0, 3, 1);
    layout->addWidget(up, 1, 1);
    layout->addWidget(down, 2, 1);
    layout->setRowStretch(3, 1);
    return page;
}

void ListProperties::ShowHeadings() {
    headings_->clear();
    // Each heading's text is looked up with the column's id used as a string id.
    for (const Column& column : columns_) headings_->addItem(FromSystem(texts_.get(static_cast<GuiStringId>(column.id))));
}

void ListProperties::Move(bool up) {
    const int row = headings_->currentRow();
    // With no current row, or when MoveColumn returns false, the list and its selection stay as
    // they are.
    if (row < 0 || !MoveColumn(columns_, static_cast<std::size_t>(row), up)) return;
    ShowHeadings();
    // The selection follows the moved heading; moving row 2 up leaves row 1 current.
    headings_->setCurrentRow(up ? row - 1 : row + 1);
}

QWidget* ListProperties::SortPage() {
    auto* page = new QWidget;
    page->setObjectName(GUI_ID_NAME(IDD_SORT_PAGE));
    auto* layout = new QGridLayout(page);
    for (int k = 0; k < 3; ++k) {
        auto* box = new QComboBox(page);
        box->setObjectName(GUI_ID_NAME(IDC_SORT_KEY1 + k));
        // Each item carries its column id as data, and the key's id is found by that data. An id
        // that is not offered gives index -1 and an empty chooser.
        for (std::uint32_t id : kColumnIds) box->addItem(FromSystem(texts_.get(static_cast<GuiStringId>(id))), id);
        box->setCurrentIndex(box->findData(keys_[static_cast<std::size_t>(k)].id));
        sortColumns_[k] = box;

        auto* ascending = new QRadioButton(FromSystem(texts_.get(IDS_ASCENDING)), page);
        ascending->setObjectName(GUI_ID_NAME(IDC_ASCENDING1 + k));
        auto* descending = new QRadioButton(FromSystem(texts_.get(IDS_DESCENDING)), page);
        descending->setObjectName(GUI_ID_NAME(IDC_DESCENDING1 + k));
        directions_[k] = new QButtonGroup(page);
        // The button ids 0 and 1 are what ChosenKeys reads back through checkedId.
        directions_[k]->addButton(ascending, 0);
        directions_[k]->addButton(descending, 1);
        (keys_[static_cast<std::size_t>(k)].descending == 1 ? descending : ascending)->setChecked(true);

        auto* label = new QLabel(FromSystem(texts_.get(kKeyLabels[k])), page);
        label->setBuddy(box);
        // Each key uses two grid rows: its label on row 2k, and the chooser with its buttons on
        // row 2k+1. This fills rows 0 to 5, and row 6 takes the stretch.
        layout->addWidget(label, k * 2, 0, 1, 3);
        layout->addWidget(box, k * 2 + 1, 0);
        layout->addWidget(ascending, k * 2 + 1, 1);
        layout->addWidget(descending, k * 2 + 1, 2);
    }
    layout->setRowStretch(6, 1);
    return page;
}

SortKeys ListProperties::ChosenKeys() const {
    // Starting from keys_ keeps every field other than id and descending.
    SortKeys keys = keys_;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // An empty chooser has no data, and its id reads as 0.
        keys[k].id = sortColumns_[k]->currentData().toUInt();
        // Anything other than the descending button gives 0, meaning ascending.
        keys[k].descending = directions_[k]->checkedId() == 1 ? 1 : 0;
    }
    return keys;
}
