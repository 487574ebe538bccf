/*
 * A table model over the fetched records, one Row each, with columns_ giving the column ids in
 * display order. A row's passage is requested from the PassageReader the first time data or
 * PassageOf touches it. The reader's answer is queued back onto the model's thread, where
 * Delivered finds the row by ticket and repaints its Text cells. Tickets come from lastTicket_ and
 * are never reused, so answers for cleared rows match nothing.
 */
#include "result_model.h"

#include <algorithm>
#include <numeric>

#include "system_text.h"

ResultModel::ResultModel(const GuiTexts& texts, const ColumnTable& columns, ItemActions& actions, QObject* parent)
    : QAbstractTableModel(parent),
      texts_(texts),
      columns_(columns),
      words_(std::make_shared<const std::vector<std::string>>()),
      reader_(std::make_unique<PassageReader>(actions, [this](std::uint64_t ticket, std::optional<Passage> passage) {
          // The answer may come from another thread. Queuing it runs Delivered on the model's
          // thread, with the passage moved into the call.
          QMetaObject::invokeMethod(
              this, [this, ticket, passage = std::move(passage)]() mutable { Delivered(ticket, std::move(passage)); },
              Qt::QueuedConnection);
      })) {}

void ResultModel::SetColumns(const ColumnTable& columns) {
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void ResultModel::Append(std::vector<std::unique_ptr<ResultRecord>> records, std::vector<QIcon> icons) {
    // An empty batch returns early, because beginInsertRows needs last ≥ first.
    if (records.empty()) return;
    const int first = static_cast<int>(rows_.size());
    // With 10 rows and 3 records added, rows 10 to 12 are inserted.
    beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Row added;
        added.icon = std::move(icons[i]);
        // Ranking and date texts are made once here; data returns them without reading the record
        // again.
        added.ranking = FromSystem(ColumnText(*records[i], IDS_RANKING));
        added.date = FromSystem(ColumnText(*records[i], IDS_DATE));
        added.record = std::move(records[i]);
        // The first ticket is 1, so the default ticket of 0 never matches an answer.
        added.ticket = ++lastTicket_;
        rows_.push_back(std::move(added));
    }
    endInsertRows();
}

void ResultModel::Clear() {
    // reader_ is null after StopPassages.
    if (reader_) reader_->Forget();
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ResultModel::SetWords(std::vector<std::string> words) {
    // A new shared vector is made rather than changing the old one, so requests already sent keep
    // the words they were sent with.
    words_ = std::make_shared<const std::vector<std::string>>(std::move(words));
}

void ResultModel::StopPassages() { reader_.reset(); }

bool ResultModel::ReadingPassages() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.reading == Reading::asked; });
}

void ResultModel::AskPassage(const Row& row) const {
    // Only the first call for a row acts. The row is marked done before the checks, so a row that
    // is skipped is never asked again. `reading` is mutable because data() is const.
    if (row.reading != Reading::notAsked) return;
    row.reading = Reading::done;
    // Gateway rows have no agent here; without words there is no hit.
    if (!reader_ || row.record->FromGateway() || words_->empty()) return;
    std::vector<unsigned char> handle = row.record->ObjectHandleCopy();
    if (handle.empty()) return;
    // asked is set only when a request is actually sent, so ReadingPassages counts only those.
    row.reading = Reading::asked;
    reader_->Request(row.ticket, row.record->AgentType(), std::move(handle), words_);
}

void ResultModel::Delivered(std::uint64_t ticket, std::optional<Passage> passage) {
    // Rows of an earlier search are gone; their tickets match no row.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (row.ticket != ticket) continue;
        // done even when no passage was found, so ReadingPassages stops counting the row.
        row.reading = Reading::done;
        // Without a passage the row goes on showing what it shows.
        if (!passage) return;
        row.passageText = FromSystem(passage->text);
        row.passage = std::move(passage);
        for (std::size_t column = 0; column < columns_.size(); ++column)
            if (columns_[column].id == IDS_TEXT) {
                const QModelIndex cell = index(static_cast<int>(i), static_cast<int>(column));
                emit dataChanged(cell, cell);
            }
        return;
    }
}

const Passage* ResultModel::PassageOf(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    AskPassage(shown);
    return shown.passage ? &*shown.passage : nullptr;
}

const Passage* ResultModel::PassageAt(const QModelIndex& index) const {
    // Only Text cells carry a passage.
    if (!index.isValid() || columns_[static_cast<std::size_t>(index.column())].id != IDS_TEXT) return nullptr;
    return PassageOf(index.row());
}

void ResultModel::Sort(const SortKeys& keys) {
    emit layoutAboutToBeChanged();
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // Row numbers are sorted, not rows, and stable_sort keeps equal records in their current
    // order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareRecords(*rows_[static_cast<std::size_t>(a)].record, *rows_[static_cast<std::size_t>(b)].record,
                              keys) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRow(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // newRow maps an old row to its new one. Rows A, B, C sorted to C, A, B give order {2, 0,
        // 1} and newRow {1, 2, 0}, so a selection on old row 0 (A) moves to row 1.
        newRow[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    // The persistent indexes still hold the old row numbers until they are replaced here.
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
    // Only the first column shows the icon.
    if (role == Qt::DecorationRole) return index.column() == 0 ? QVariant(row.icon) : QVariant();
    // The tooltip shows the same text as the cell, which shows in full when the column is narrow.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (id) {
        case IDS_RANKING: return row.ranking;
        case IDS_DATE: return row.date;
        case IDS_TEXT:
            AskPassage(row);
            // The stored summary shows until the passage has been found.
            return row.passage ? row.passageText : FromSystem(ColumnText(*row.record, id));
        default: return FromSystem(ColumnText(*row.record, id));
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headings have text, taken from the column id as a text id.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return FromSystem(texts_.get(static_cast<GuiStringId>(columns_[static_cast<std::size_t>(section)].id)));
}
