/*
 * Builds the start and end date boxes with their labels and a sample date label made from
 * SampleDate(). Start and End return the trimmed texts through ToSystem. Validate passes both to
 * CheckDates and, for a bad start or a bad end, shows the matching message and returns false.
 */
#include "date_boxes.h"

#include <QHBoxLayout>
#include <QLabel>

#include "gui_ids.h"
#include "query_build.h"
#include "system_text.h"

namespace {

QLineEdit* DateBox(int id, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(GUI_ID_NAME(id));
    // Caps each box at 110 pixels so that the labels and the sample date fit on the same row.
    box->setMaximumWidth(110);
    return box;
}

}  // namespace

DateBoxes::DateBoxes(const GuiTexts& texts, QWidget* parent) : QWidget(parent), texts_(texts) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    start_ = DateBox(IDC_START_DATE, this);
    end_ = DateBox(IDC_END_DATE, this);
    auto* sample = new QLabel(FromSystem(texts.format(IDS_SAMPLE_DATE, {SampleDate()})), this);
    sample->setObjectName(GUI_ID_NAME(IDC_SAMPLE_DATE));
    layout->addWidget(new QLabel(FromSystem(texts.get(IDS_START_DATE)), this));
    layout->addWidget(start_);
    layout->addWidget(new QLabel(FromSystem(texts.get(IDS_END_DATE)), this));
    layout->addWidget(end_);
    layout->addWidget(sample);
    layout->addStretch();
}

std::string DateBoxes::Start() const { return ToSystem(start_->text().trimmed()); }
std::string DateBoxes::End() const { return ToSystem(end_->text().trimmed()); }

bool DateBoxes::Validate() const {
    switch (CheckDates(Start(), End())) {
        case DateCheck::badStart: ShowMessage(texts_, texts_.get(IDS_BAD_START_DATE)); return false;
        case DateCheck::badEnd: ShowMessage(texts_, texts_.get(IDS_BAD_END_DATE)); return false;
        case DateCheck::valid: return true;
    }
    // Reached only for a DateCheck value outside the listed cases, which counts as valid.
    return true;
}
