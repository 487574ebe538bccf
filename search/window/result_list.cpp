/*
 * A tree view used as a flat table of whole rows over a ResultModel, with Text cells drawn by
 * MarkedTextDelegate. Heading clicks, the Sort By menu and the List Properties sheet all change
 * keys_ and then call Sort, which reorders the model and puts the indicator on the first key's
 * heading. Double-click and the item menu act on the first selected row through ItemActions. Icons
 * are looked up once per index and cached in icons_.
 */
#include "result_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

#include "attributes_dialog.h"
#include "gui_ids.h"
#include "list_properties.h"
#include "marked_text.h"
#include "passage.h"
#include "platform/codepage.h"
#include "platform/icons.h"
#include "system_text.h"

namespace {

// One Sort By menu entry: its object id, its text and the column id it sorts by. The column ids
// are the heading text ids that Column::id holds.
struct SortCommand {
    int id;
    GuiStringId text;
    std::uint32_t column;
};

constexpr SortCommand kSortCommands[] = {
    {ID_SORT_TITLE, IDS_MENU_SORT_TITLE, IDS_TITLE},     {ID_SORT_AUTHOR, IDS_MENU_SORT_AUTHOR, IDS_AUTHOR},
    {ID_SORT_RANK, IDS_MENU_SORT_RANK, IDS_RANKING},     {ID_SORT_DATE, IDS_MENU_SORT_DATE, IDS_DATE},
    {ID_SORT_LOCATION, IDS_MENU_SORT_LOCATION, IDS_LOCATION}, {ID_SORT_TEXT, IDS_MENU_SORT_TEXT, IDS_TEXT},
    {ID_SORT_SUBJECT, IDS_MENU_SORT_SUBJECT, IDS_SUBJECT},
};

}  // namespace

ResultList::ResultList(const GuiTexts& texts, ItemActions& actions, QWidget* parent)
    : QTreeView(parent), texts_(texts), actions_(actions), keys_(DefaultSortKeys()) {
    setObjectName(GUI_ID_NAME(IDC_RESULTS));
    model_ = new ResultModel(texts, DefaultColumns(), actions, this);
    setModel(model_);
    setItemDelegate(new MarkedTextDelegate(*model_, this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    ShowSortKey();

    connect(header(), &QHeaderView::sectionClicked, [this](int section) {
        // A section is mapped to its column id through the model's current column order, because
        // the List Properties sheet can reorder the columns.
        ClickColumn(keys_, model_->Columns()[static_cast<std::size_t>(section)].id);
        Sort();
    });
    connect(this, &QTreeView::doubleClicked, [this](const QModelIndex& index) {
        if (index.isValid()) OpenSelected();
    });

    itemMenu_ = new QMenu(this);
    itemMenu_->setObjectName(GUI_ID_NAME(IDM_ITEM));
    AddCommand(itemMenu_, ID_OPEN, IDS_MENU_OPEN, &ResultList::OpenSelected);
    AddCommand(itemMenu_, ID_QUICKVIEW, IDS_MENU_QUICKVIEW, &ResultList::QuickViewSelected);
    AddCommand(itemMenu_, ID_PROPERTIES, IDS_MENU_PROPERTIES, &ResultList::ShowProperties);

    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(GUI_ID_NAME(IDM_LIST));
    QMenu* sortMenu = listMenu_->addMenu(FromSystem(texts.get(IDS_MENU_SORT_BY)));
    for (const SortCommand& command : kSortCommands) {
        QAction* action = sortMenu->addAction(FromSystem(texts.get(command.text)));
        action->setObjectName(GUI_ID_NAME(command.id));
        const std::uint32_t column = command.column;
        // The column is captured by value, since `command` is a loop variable.
        connect(action, &QAction::triggered, [this, column] { SortBy(column); });
    }
    AddCommand(listMenu_, ID_LIST_PROPERTIES, IDS_MENU_LIST_PROPERTIES, &ResultList::ShowListProperties);
}

QAction* ResultList::AddCommand(QMenu* menu, int id, GuiStringId text, void (ResultList::*command)()) {
    QAction* action = menu->addAction(FromSystem(texts_.get(text)));
    action->setObjectName(GUI_ID_NAME(id));
    // The member-function pointer is called on this list when the action fires.
    connect(action, &QAction::triggered, [this, command] { (this->*command)(); });
    return action;
}

QIcon ResultList::IconOf(int index) {
    // The cache is keyed by the icon index. A missing theme name, or a theme without that icon,
    // gives the standard file icon.
    if (auto found = icons_.find(index); found != icons_.end()) return *found;
    const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const std::string name = plat::icon_name(index);
    const QIcon icon = name.empty() ? fallback : QIcon::fromTheme(QString::fromStdString(name), fallback);
    icons_.insert(index, icon);
    return icon;
}

void ResultList::AddResults(std::vector<std::unique_ptr<ResultRecord>> records) {
    std::vector<QIcon> icons;
    for (const auto& record : records) {
        int smallIcon = 0;
        int largeIcon = 0;
        // Only the small icon is used; the large one is fetched and dropped.
        actions_.Icons(*record, &smallIcon, &largeIcon);
        icons.push_back(IconOf(smallIcon));
    }
    model_->Append(std::move(records), std::move(icons));
}

void ResultList::Clear() { model_->Clear(); }

void ResultList::Sort() {
    model_->Sort(keys_);
    ShowSortKey();
    const int row = FirstSelectedRow();
    // The first selected row is looked up after the sort, because the selection moves with its
    // rows.
    if (row >= 0) scrollTo(model_->index(row, 0));
}

void ResultList::SetKeys(const SortKeys& keys) {
    keys_ = keys;
    ShowSortKey();
}

void ResultList::ShowSortKey() {
    const ColumnTable& columns = model_->Columns();
    // Only the first key's column gets the indicator. If no column has that id, the indicator is
    // left where it was.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].id == keys_[0].id)
            header()->setSortIndicator(static_cast<int>(i),
                                       keys_[0].descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultList::WidenColumns(int dx) {
    QHeaderView& heading = *header();
    const int count = heading.count();
    int total = 0;
    for (int i = 0; i < count; ++i) total += heading.sectionSize(i);
    // An empty or zero-width header is left alone, which also keeps the division below from
    // dividing by zero.
    if (total <= 0 || dx == 0) return;
    // Each column's share of the new total, rounded so that the shares add
    // up: the running sum is rounded, not each share.
    const double scale = static_cast<double>(std::max(total + dx, count * heading.minimumSectionSize())) / total;
    double end = 0;
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        end += heading.sectionSize(i) * scale;
        const int width = static_cast<int>(end + 0.5) - placed;
        placed += width;
        heading.resizeSection(i, width);
    }
}

ColumnTable ResultList::Columns() const {
    ColumnTable columns = model_->Columns();
    // Widths come from the header, since the user may have dragged them since SetColumns.
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].width = header()->sectionSize(static_cast<int>(i));
    return columns;
}

void ResultList::SetColumns(const ColumnTable& columns) {
    model_->SetColumns(columns);
    // The widths are set after the model's reset, by position in the new order. The indicator is
    // shown again because its column may have moved.
    for (std::size_t i = 0; i < columns.size(); ++i) header()->resizeSection(static_cast<int>(i), columns[i].width);
    ShowSortKey();
}

int ResultList::FirstSelectedRow() const {
    int first = -1;
    // selectedRows is not in row order, so the smallest row is searched for.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

void ResultList::OpenSelected() {
    const int row = FirstSelectedRow();
    if (row >= 0) actions_.Open(model_->Record(row));
}

void ResultList::QuickViewSelected() {
    const int row = FirstSelectedRow();
    if (row >= 0) actions_.QuickView(model_->Record(row), plat::cp1252_to_utf8(FindBoxText(model_->Words())));
}

void ResultList::ShowProperties() {
    const int row = FirstSelectedRow();
    if (row < 0) return;
    // Nothing is shown when the record yields no attribute rows.
    if (const auto rows = actions_.Attributes(model_->Record(row))) {
        AttributesDialog dialog(texts_, *rows, this);
        // The passage shows as soon as it has been read.
        const auto showPassage = [&] {
            if (const Passage* passage = model_->PassageOf(row)) dialog.ShowPassage(*passage);
        };
        showPassage();
        // Each dataChanged shows the passage again if it has arrived. The connection ends with the
        // dialog, before the local lambda's captures go out of scope.
        connect(model_, &QAbstractItemModel::dataChanged, &dialog, showPassage);
        dialog.exec();
    }
}

void ResultList::StopPassages() { model_->StopPassages(); }

void ResultList::SortBy(std::uint32_t column) {
    SortByColumn(keys_, column);
    Sort();
}

void ResultList::ShowListProperties() {
    // The sheet starts from the current order and widths. Its apply callback can run more than
    // once, on Apply and then on OK.
    ListProperties sheet(texts_, Columns(), keys_, [this](const ColumnTable& order, const SortKeys& keys) {
        // The new order keeps the widths the list shows now.
        const ColumnTable widths = Columns();
        ColumnTable columns = order;
        // A column missing from the current list keeps the width the sheet gave it.
        for (Column& column : columns)
            for (const Column& shown : widths)
                if (shown.id == column.id) column.width = shown.width;
        SetColumns(columns);
        keys_ = keys;
        // The keys are set before Sort, so Sort orders by them and shows the new first key.
        Sort();
    }, this);
    sheet.exec();
}

void ResultList::contextMenuEvent(QContextMenuEvent* event) {
    // Delivered through the viewport: the position is in its coordinates.
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        // Right-clicking an unselected row selects only that row; right-clicking a selected row
        // keeps the whole selection for the command.
        if (!selectionModel()->isRowSelected(index.row(), {}))
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        itemMenu_->exec(event->globalPos());
    } else {
        // Empty space below the rows gives the list menu.
        listMenu_->exec(event->globalPos());
    }
}
