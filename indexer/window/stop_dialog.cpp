#include "stop_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "system_text.h"
#include "tamber_controls.h"

StopChoice AskStop(QWidget* parent, const TamberTexts& texts) {
    QDialog dialog(parent);
    dialog.setWindowTitle(FromSystemText(texts.get(IDS_STOP_TITLE)));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(FromSystemText(texts.get(IDS_STOP_TEXT)), &dialog));
    auto* buttons = new QDialogButtonBox(&dialog);
    static constexpr struct {
        int id;
        const char* text;
        StopChoice choice;
    } kButtons[] = {{IDC_STOP_DISCARD, "&Discard", StopChoice::discard},
                    {IDC_STOP_USE, "&Use", StopChoice::use},
                    {IDC_STOP_CONTINUE, "&Continue", StopChoice::carryOn}};
    StopChoice choice = StopChoice::carryOn;
    for (const auto& button : kButtons) {
        QPushButton* push = buttons->addButton(QString::fromUtf8(button.text), QDialogButtonBox::ActionRole);
        SetControlId(push, button.id);
        QObject::connect(push, &QPushButton::clicked, &dialog, [&dialog, &choice, button] {
            choice = button.choice;
            dialog.accept();
        });
        if (button.choice == StopChoice::carryOn) push->setDefault(true);
    }
    layout->addWidget(buttons);
    dialog.exec();
    return choice;
}
