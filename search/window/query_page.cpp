/*
 * A base query page that names itself after its id and owns a Submit button; the button and the
 * Enter key both run the context's submit callback.
 */
#include "query_page.h"

#include <QKeyEvent>

#include "gui_ids.h"
#include "system_text.h"

QueryPage::QueryPage(int id, const PageContext& context) : context_(context) {
    setObjectName(GUI_ID_NAME(id));
    submit_ = new QPushButton(FromSystem(context.texts.get(IDS_SUBMIT)), this);
    submit_->setObjectName(GUI_ID_NAME(IDC_SUBMIT));
    QObject::connect(submit_, &QPushButton::clicked, [this] { context_.submit(); });
}

void QueryPage::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Return or Enter with no modifier except the keypad one submits. Shift+Enter and other
    // combinations go on to the base handler.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) return QWidget::keyPressEvent(event);
    event->accept();
    context_.submit();
}
