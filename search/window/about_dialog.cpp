/*
 * Builds the About box: the main bitmap in the left column spanning three rows, and beside it the
 * product name in bold, the build line and the wrapped about text. A single OK button below spans
 * both columns and accepts. Each text comes from GuiTexts, with the title and the build line
 * formatted around the product name and the build number, and passes through FromSystem.
 */
#include "about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "gui_files.h"
#include "gui_ids.h"
#include "system_text.h"

AboutDialog::AboutDialog(const GuiTexts& texts, QWidget* parent) : QDialog(parent) {
    const std::string product = texts.get(IDS_PRODUCT);
    setWindowTitle(FromSystem(texts.format(IDS_ABOUT_TITLE, {product})));
    auto* picture = new QLabel(this);
    picture->setObjectName(GUI_ID_NAME(IDC_ABOUT_BITMAP));
    // If the bitmap file is missing, the pixmap is null and the label stays empty.
    picture->setPixmap(QPixmap(QString::fromStdString(BitmapPath("main"))));
    auto* title = new QLabel(FromSystem(product), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* build = new QLabel(FromSystem(texts.format(IDS_BUILD, {std::to_string(ORVANE_BUILD_NUMBER)})), this);
    auto* about = new QLabel(FromSystem(texts.get(IDS_ABOUT_TEXT)), this);
    about->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The id as objectName lets the button be found by id, as every other control is.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(GUI_ID_NAME(IDOK_BUTTON));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(title, 0, 1);
    layout->addWidget(build, 1, 1);
    layout->addWidget(about, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    setMinimumWidth(360);
}
