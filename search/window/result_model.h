// The rows of the result list: one fetched record each, with its icon and
// the texts of its seven columns (ranking and date made when the row is
// added, the stored texts read from the record when shown).
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <memory>
#include <vector>

#include "gui_texts.h"
#include "result_order.h"
#include "result_record.h"

class ResultModel : public QAbstractTableModel {
public:
    ResultModel(const GuiTexts& texts, const ColumnTable& columns, QObject* parent);

    void SetColumns(const ColumnTable& columns);
    const ColumnTable& Columns() const { return columns_; }

    // Appends the records, each with its icon, as one insertion.
    void Append(std::vector<std::unique_ptr<ResultRecord>> records, std::vector<QIcon> icons);
    void Clear();
    // Orders the rows by the keys; selections and other persistent indexes
    // follow their rows.
    void Sort(const SortKeys& keys);

    const ResultRecord& Record(int row) const { return *rows_[static_cast<std::size_t>(row)].record; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        std::unique_ptr<ResultRecord> record;
        QIcon icon;
        QString ranking;
        QString date;
    };
    const GuiTexts& texts_;
    ColumnTable columns_;
    std::vector<Row> rows_;
};
