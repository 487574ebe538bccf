#include "result_model.h"

#include <algorithm>
#include <numeric>

#include "system_text.h"

ResultModel::ResultModel(const GuiTexts& texts, const ColumnTable& columns, QObject* parent)
    : QAbstractTableModel(parent), texts_(texts), columns_(columns) {}

void ResultModel::SetColumns(const ColumnTable& columns) {
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void ResultModel::Append(std::vector<std::unique_ptr<ResultRecord>> records, std::vector<QIcon> icons) {
    if (records.empty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Row added{nullptr, std::move(icons[i]), FromSystem(ColumnText(*records[i], IDS_RANKING)),
                  FromSystem(ColumnText(*records[i], IDS_DATE))};
        added.record = std::move(records[i]);
        rows_.push_back(std::move(added));
    }
    endInsertRows();
}

void ResultModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ResultModel::Sort(const SortKeys& keys) {
    emit layoutAboutToBeChanged();
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareRecords(*rows_[static_cast<std::size_t>(a)].record, *rows_[static_cast<std::size_t>(b)].record,
                              keys) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRow(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRow[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after.push_back(this->index(newRow[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const std::uint32_t id = columns_[static_cast<std::size_t>(index.column())].id;
    if (role == Qt::DecorationRole) return index.column() == 0 ? QVariant(row.icon) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (id) {
        case IDS_RANKING: return row.ranking;
        case IDS_DATE: return row.date;
        default: return FromSystem(ColumnText(*row.record, id));
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return FromSystem(texts_.get(static_cast<GuiStringId>(columns_[static_cast<std::size_t>(section)].id)));
}
