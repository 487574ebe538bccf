// The Properties dialog of a row: the object's attributes in two columns.
#pragma once

#include <QDialog>

#include "gui_texts.h"
#include "item_actions.h"

class AttributesDialog : public QDialog {
public:
    AttributesDialog(const GuiTexts& texts, const AttributeRows& rows, QWidget* parent);
};
