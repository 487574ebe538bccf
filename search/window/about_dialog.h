// The About box: the product title, the build and the main bitmap.
#pragma once

#include <QDialog>

#include "gui_texts.h"

class AboutDialog : public QDialog {
public:
    AboutDialog(const GuiTexts& texts, QWidget* parent);
};
