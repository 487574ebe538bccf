// The result list: the report-style list of the lower half of the search
// window, its sort keys, its two context menus and the row commands.
#pragma once

#include <QHash>
#include <QMenu>
#include <QTreeView>

#include <memory>
#include <vector>

#include "gui_texts.h"
#include "item_actions.h"
#include "result_model.h"

class ResultList : public QTreeView {
public:
    ResultList(const GuiTexts& texts, ItemActions& actions, QWidget* parent);

    // Appends rows in one step: a row at a time, the list would be laid
    // out and painted once per row.
    void AddResults(std::vector<std::unique_ptr<ResultRecord>> records);
    void Clear();
    // Sorts by the keys, shows the first key in the headings and scrolls
    // the first selected row into view.
    void Sort();
    // Shares `dx` pixels among the columns in proportion to their widths
    // (taking them back when `dx` is negative).
    void WidenColumns(int dx);

    // The columns in their order, with the widths the list shows now.
    ColumnTable Columns() const;
    void SetColumns(const ColumnTable& columns);
    const SortKeys& Keys() const { return keys_; }
    void SetKeys(const SortKeys& keys);

    ResultModel& Model() const { return *model_; }
    // The first selected row, or -1.
    int FirstSelectedRow() const;

    // The commands of the menus.
    void OpenSelected();
    void QuickViewSelected();
    void ShowProperties();
    void SortBy(std::uint32_t column);
    void ShowListProperties();
    // Ends the reading of passages (before the agents go).
    void StopPassages();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, int id, GuiStringId text, void (ResultList::*command)());
    QIcon IconOf(int index);
    void ShowSortKey();

    const GuiTexts& texts_;
    ItemActions& actions_;
    ResultModel* model_;
    SortKeys keys_;
    QMenu* itemMenu_;
    QMenu* listMenu_;
    QHash<int, QIcon> icons_;
};
