// The Properties dialog of a row: the object's attributes in two columns,
// and below them the passage around the first hit once it has been read.
#pragma once

#include <QDialog>
#include <QLabel>

#include "gui_texts.h"
#include "item_actions.h"
#include "passage.h"

class AttributesDialog : public QDialog {
public:
    AttributesDialog(const GuiTexts& texts, const AttributeRows& rows, QWidget* parent);

    void ShowPassage(const Passage& passage);

private:
    QLabel* passageHeading_;
    QLabel* passage_;
};
