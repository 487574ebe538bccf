// ksd_nsc_page: the browser-cache agent's settings page (dialog 107), drawn
// with Qt. The agent loads this module only when a host shows the page.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "cache_page.h"
#include "file_types.h"
#include "platform/codepage.h"

namespace {

enum Control : int {
    kBrowserField = 1004,
    kCacheField = 1005,
    kHtmlBox = 1013,
    kGifBox = 1014,
    kJpgBox = 1015,
    kOtherBox = 1016,
};

struct TypeBox {
    int id;
    const char* text;
    unsigned type;
};
constexpr TypeBox kTypeBoxes[] = {
    {kHtmlBox, "HTML", kTypeHtml}, {kGifBox, "GIF", kTypeGif}, {kJpgBox, "JPG", kTypeJpg}, {kOtherBox, "Other", kTypeOther}};

// One page per agent at a time; the host may have destroyed it with its
// dialog.
QPointer<QWidget> current;

QString text_of(const std::string& cp1252) { return QString::fromStdString(plat::cp1252_to_utf8(cp1252)); }

template <typename T>
T* control(int id) {
    return current ? current->findChild<T*>(QString::number(id)) : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* cachePageCreate(void* parent, const CachePageTexts* texts) {
    delete current;
    auto* page = new QWidget(static_cast<QWidget*>(parent));
    page->setObjectName("107");
    auto* layout = new QVBoxLayout(page);
    const std::pair<const std::string*, int> fields[] = {{&texts->browserLabel, kBrowserField},
                                                         {&texts->cacheLabel, kCacheField}};
    for (const auto& [label, id] : fields) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::number(id));
        auto* caption = new QLabel(text_of(*label), page);
        caption->setBuddy(edit);
        layout->addWidget(caption);
        layout->addWidget(edit);
    }
    auto* group = new QGroupBox(text_of(texts->typesLabel), page);
    auto* boxes = new QGridLayout(group);
    int at = 0;
    for (const TypeBox& box : kTypeBoxes) {
        auto* check = new QCheckBox(box.text, group);
        check->setObjectName(QString::number(box.id));
        boxes->addWidget(check, at / 2, at % 2);
        ++at;
    }
    layout->addWidget(group);
    layout->addStretch();
    current = page;
    return page;
}

extern "C" __attribute__((visibility("default"))) void cachePageFill(void* page, const CachePageFields* fields) {
    if (!current || page != current.data()) return;
    control<QLineEdit>(kBrowserField)->setText(QString::fromStdString(fields->browser));
    control<QLineEdit>(kCacheField)->setText(QString::fromStdString(fields->cache));
    for (const TypeBox& box : kTypeBoxes) control<QCheckBox>(box.id)->setChecked(fields->types & box.type);
}

extern "C" __attribute__((visibility("default"))) bool cachePageRead(void* page, CachePageFields* fields) {
    if (!current || page != current.data()) return false;
    fields->browser = control<QLineEdit>(kBrowserField)->text().trimmed().toStdString();
    fields->cache = control<QLineEdit>(kCacheField)->text().trimmed().toStdString();
    fields->types = 0;
    for (const TypeBox& box : kTypeBoxes)
        if (control<QCheckBox>(box.id)->isChecked()) fields->types |= box.type;
    return true;
}

extern "C" __attribute__((visibility("default"))) void cachePageDestroy(void* page) {
    if (current && page == current.data()) delete current;
}
