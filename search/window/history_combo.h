// A word box with the history of the submitted texts as its drop-down list.
#pragma once

#include <QComboBox>

#include <string>

#include "query_history.h"

class HistoryCombo : public QComboBox {
public:
    explicit HistoryCombo(QWidget* parent);

    // The typed text, Windows-1252.
    std::string Text() const;
    // Notes the current text as submitted.
    void Submit();
    // Reads the history and selects its first entry / writes it.
    void Load();
    void Save() const;

private:
    void Refill();
    QueryHistory history_;
};
