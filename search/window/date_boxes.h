// The start and end date boxes with the sample date beside them
// (Intermediate and Advanced pages).
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <string>

#include "gui_texts.h"

class DateBoxes : public QWidget {
public:
    DateBoxes(const GuiTexts& texts, QWidget* parent);

    // False, after "The start date is invalid" or "The end date is
    // invalid", when a box holds something that is no date.
    bool Validate() const;

    // The typed dates without surrounding blanks, Windows-1252.
    std::string Start() const;
    std::string End() const;

private:
    const GuiTexts& texts_;
    QLineEdit* start_;
    QLineEdit* end_;
};
