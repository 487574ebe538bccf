// The List Properties sheet: the Columns page (heading order) and the Sort
// page (three sort keys). OK and Apply hand both to the list.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>

#include <functional>

#include "gui_texts.h"
#include "result_order.h"

class ListProperties : public QDialog {
public:
    using Apply = std::function<void(const ColumnTable& order, const SortKeys& keys)>;
    ListProperties(const GuiTexts& texts, const ColumnTable& columns, const SortKeys& keys, Apply apply,
                   QWidget* parent);

private:
    QWidget* ColumnsPage();
    QWidget* SortPage();
    void Move(bool up);
    void ShowHeadings();
    SortKeys ChosenKeys() const;

    const GuiTexts& texts_;
    ColumnTable columns_;
    const SortKeys keys_;
    Apply apply_;
    QListWidget* headings_ = nullptr;
    QComboBox* sortColumns_[3] = {};
    QButtonGroup* directions_[3] = {};
};
