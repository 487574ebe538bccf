/*
 * Builds the about dialog on a grid. The program icon spans the first four rows of column 0, and
 * column 1 holds the name, version, build number and build date, each tagged with its control id
 * so tests can find it. Below these, the notice and credit texts and an OK button span both
 * columns. Once sized, the dialog is centred over its parent.
 */
#include "about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "status_format.h"
#include "system_text.h"
#include "tamber_controls.h"
#include "tamber_icons.h"

namespace {

constexpr const char* kVersion = "97 - 2.5";
constexpr const char* kBuildDate = "Wed Oct 15 11:07:33 1997 ";

QLabel* Field(QWidget* parent, int id, const std::string& text) {
    auto* label = new QLabel(FromSystemText(text), parent);
    SetControlId(label, id);
    return label;
}

}  // namespace

CAboutBox::CAboutBox(QWidget* parent, const TamberTexts& texts) : QDialog(parent) {
    SetControlId(this, IDD_ABOUT);
    const std::string title = texts.get(IDS_APP_TITLE);
    setWindowTitle(FromSystemText(FormatText(texts.get(IDS_ABOUT_TITLE), title)));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    layout->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    layout->addWidget(Field(this, IDC_ABOUT_NAME, title), 0, 1);
    layout->addWidget(Field(this, IDC_ABOUT_VERSION, FormatText(texts.get(IDS_VERSION), kVersion)), 1, 1);
    layout->addWidget(Field(this, IDC_ABOUT_BUILD, FormatText(texts.get(IDS_BUILD), ORVANE_BUILD_NUMBER)), 2, 1);
    layout->addWidget(Field(this, IDC_ABOUT_DATE, kBuildDate), 3, 1);
    // rowCount() gives the next free row, so the notice lands in row 4, the credit in row 5 and
    // the buttons in row 6.
    for (const unsigned line : {IDS_ABOUT_NOTICE, IDS_ABOUT_CREDIT}) {
        auto* text = new QLabel(FromSystemText(texts.get(line)), this);
        text->setWordWrap(true);
        layout->addWidget(text, layout->rowCount(), 0, 1, 2);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDC_OK);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, layout->rowCount(), 0, 1, 2);
    // Sizing comes first, so rect() below holds the dialog's final size when it is centred.
    adjustSize();
    // Without a parent the dialog keeps the position it is given on showing.
    if (parent) move(parent->geometry().center() - rect().center());
}
