// How a passage shows its marked words: drawn in the result list's Text
// cells, and as rich text in the Properties dialog. Marked words are bold
// on the colour the quick viewer gives its matches.
#pragma once

#include <QStyledItemDelegate>

#include "passage.h"
#include "result_model.h"

// Draws the Text cells that have a passage; every other cell as usual.
class MarkedTextDelegate : public QStyledItemDelegate {
public:
    MarkedTextDelegate(const ResultModel& model, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ResultModel& model_;
};

// The passage as rich text, its marked words in <b> elements.
QString MarkedHtml(const Passage& passage);
