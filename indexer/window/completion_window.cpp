/*
 * Builds a non-modal form of five selectable figure labels, which are made in the initializer list
 * and parented to the dialog. ShowRun fills them and shows the window; calling it again on the
 * same window replaces the figures and brings the window forward.
 */
#include "completion_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "system_text.h"
#include "tamber_controls.h"

namespace {

// Selectable, so a user can copy a figure; the id lets tests find the label.
QLabel* Figure(QWidget* parent, int id) {
    auto* label = new QLabel(parent);
    SetControlId(label, id);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

CCompletionWindow::CCompletionWindow(QWidget* parent, const std::string& title)
    : QDialog(parent), start_(Figure(this, IDC_DONE_START)), finish_(Figure(this, IDC_DONE_FINISH)),
      duration_(Figure(this, IDC_DONE_DURATION)), words_(Figure(this, IDC_DONE_WORDS)),
      items_(Figure(this, IDC_DONE_ITEMS)) {
    setWindowTitle(FromSystemText(title));
    // Not modal, so showing the figures leaves the status window usable.
    setModal(false);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Started:"), start_);
    layout->addRow(QStringLiteral("Finished:"), finish_);
    layout->addRow(QStringLiteral("Time taken:"), duration_);
    layout->addRow(QStringLiteral("Words:"), words_);
    layout->addRow(QStringLiteral("Items:"), items_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDC_OK);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addRow(buttons);
}

void CCompletionWindow::ShowRun(const std::string& start, const std::string& finish, const std::string& duration,
                                std::uint32_t words, std::uint32_t items) {
    start_->setText(FromSystemText(start));
    finish_->setText(FromSystemText(finish));
    duration_->setText(FromSystemText(duration));
    // Plain digits with no grouping: 12345 is shown as "12345".
    words_->setText(QString::number(words));
    items_->setText(QString::number(items));
    show();
    // Brings an already open window to the front when a later run ends.
    raise();
}
