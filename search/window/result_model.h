// The rows of the result list: one fetched record each, with its icon and
// the texts of its seven columns (ranking and date made when the row is
// added, the stored texts read from the record when shown). A local row's
// Text column shows the passage around the first hit of the search's words
// once it has been read, the stored summary until then.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_texts.h"
#include "item_actions.h"
#include "passage.h"
#include "passage_reader.h"
#include "result_order.h"
#include "result_record.h"

class ResultModel : public QAbstractTableModel {
public:
    ResultModel(const GuiTexts& texts, const ColumnTable& columns, ItemActions& actions, QObject* parent);

    void SetColumns(const ColumnTable& columns);
    const ColumnTable& Columns() const { return columns_; }

    // Appends the records, each with its icon, as one insertion.
    void Append(std::vector<std::unique_ptr<ResultRecord>> records, std::vector<QIcon> icons);
    void Clear();
    // The words the passages of the next rows mark (PassageWords).
    void SetWords(std::vector<std::string> words);
    const std::vector<std::string>& Words() const { return *words_; }

    // The row's passage once read and found; null until then, and for
    // rows without one. Asking reads it when nobody has yet.
    const Passage* PassageOf(int row) const;
    // The passage shown in a cell, or null (cells other than Text's).
    const Passage* PassageAt(const QModelIndex& index) const;
    // True while passages asked for have not been answered.
    bool ReadingPassages() const;
    // Ends the reading of passages for good (before the agents go).
    void StopPassages();
    // Orders the rows by the keys; selections and other persistent indexes
    // follow their rows.
    void Sort(const SortKeys& keys);

    const ResultRecord& Record(int row) const { return *rows_[static_cast<std::size_t>(row)].record; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    enum class Reading { notAsked, asked, done };
    struct Row {
        std::unique_ptr<ResultRecord> record;
        QIcon icon;
        QString ranking;
        QString date;
        std::uint64_t ticket = 0;  // names the row to the passage reader
        // Asked for when the row's text is first wanted, which is when it
        // is shown.
        mutable Reading reading = Reading::notAsked;
        std::optional<Passage> passage;
        QString passageText;
    };
    void AskPassage(const Row& row) const;
    void Delivered(std::uint64_t ticket, std::optional<Passage> passage);

    const GuiTexts& texts_;
    ColumnTable columns_;
    std::vector<Row> rows_;
    std::uint64_t lastTicket_ = 0;
    std::shared_ptr<const std::vector<std::string>> words_;
    // Last: its thread ends before the rows go.
    std::unique_ptr<PassageReader> reader_;
};
