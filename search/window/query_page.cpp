#include "query_page.h"

#include "gui_ids.h"
#include "system_text.h"

QueryPage::QueryPage(int id, const PageContext& context) : context_(context) {
    setObjectName(GUI_ID_NAME(id));
    submit_ = new QPushButton(FromSystem(context.texts.get(IDS_SUBMIT)), this);
    submit_->setObjectName(GUI_ID_NAME(IDC_SUBMIT));
    QObject::connect(submit_, &QPushButton::clicked, [this] { context_.submit(); });
}
