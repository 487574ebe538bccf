/*
 * Shows the QueryHistory entries as the drop-down of an editable box. Submit records the current
 * text, refills the list and then puts the typed text back, because clear() empties it. With
 * NoInsert, pressing Enter never adds items itself, so the history is the list's only source.
 */
#include "history_combo.h"

#include <QLineEdit>

#include "gui_ids.h"
#include "system_text.h"

HistoryCombo::HistoryCombo(QWidget* parent) : QComboBox(parent) {
    setObjectName(GUI_ID_NAME(IDC_WORDS));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

std::string HistoryCombo::Text() const { return ToSystem(currentText()); }

void HistoryCombo::Submit() {
    const QString text = currentText();
    history_.Submit(ToSystem(text));
    Refill();
    setEditText(text);
}

void HistoryCombo::Load() {
    history_.Load();
    Refill();
    if (count() > 0) setCurrentIndex(0);
}

void HistoryCombo::Save() const { history_.Save(); }

void HistoryCombo::Refill() {
    clear();
    for (const std::string& entry : history_.Entries()) addItem(FromSystem(entry));
}
