/*
 * Builds the File Types dialog in Qt around a FileTypeList. The constructor loads the list and
 * both flags from the registry, and Fill rebuilds a checkable QListWidget from the list. Each
 * button changes the model first and then calls Fill. Check-box clicks in the widget are sent back
 * through set_checked, so the model stays the one source the widget is rebuilt from. NewTypeDialog
 * checks a typed extension before it closes, and nothing is written until done runs with Accepted.
 */
#include "file_types_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace {

// These ids become object names through with_id. The constructor and OnIndexAll find the buttons
// again with findChild by these names, so the ids within one dialog must be distinct.
enum Control : int {
    kOk = 1,
    kNewTypeCancel = 2,
    kShowHidden = 1000,
    kFileTypesDialog = 1135,
    kNewTypeDialog = 1137,
    kCancel = 3018,
    kList = 3019,
    kNewType = 3032,
    kRemove = 3033,
    kGroup = 3035,
    kSelectAll = 3037,
    kClearAll = 3038,
    kDefault = 3039,
    kExtensionEdit = 3040,
    kExtensionText = 3042,
    kIndexAll = 3048,
};

// Returns the control it was given, so a widget can be named where it is created.
template <typename T>
T* with_id(T* control, int id) {
    control->setObjectName(QString::number(id));
    return control;
}

// Registry and string-table text is Windows-1252, while Qt expects UTF-8 here.
QString text_of(const std::string& cp1252) { return QString::fromStdString(plat::cp1252_to_utf8(cp1252)); }

// "Add New File Type to Index": the extension typed, refused with its
// message while the list has it, it is empty or it holds wildcards.
class NewTypeDialog : public QDialog {
public:
    // Holds references to the list and the strings, so both must outlive the dialog. OnNewType
    // creates it on the stack for that reason.
    NewTypeDialog(QWidget* parent, const FileTypeList& types, const AgentStrings& strings)
        : QDialog(parent), types_(types), strings_(strings) {
        with_id(this, kNewTypeDialog);
        setWindowTitle(QStringLiteral("Add New File Type to Index"));
        auto* layout = new QVBoxLayout(this);
        edit_ = with_id(new QLineEdit(this), kExtensionEdit);
        auto* label = new QLabel(QStringLiteral("&Enter extension :"), this);
        label->setBuddy(edit_);
        layout->addWidget(label);
        layout->addWidget(edit_);
        layout->addWidget(new QLabel(QStringLiteral("(For example enter DOC or .DOC for Word documents)"), this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        with_id(buttons->button(QDialogButtonBox::Ok), kOk);
        with_id(buttons->button(QDialogButtonBox::Cancel), kNewTypeCancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        edit_->setFocus();
    }

    const std::string& extension() const { return extension_; }

    // Overriding done catches every way of accepting, including Enter on the default OK button. A
    // refused entry shows its message and returns without closing, so the user can fix the text.
    void done(int result) override {
        if (result == Accepted) {
            // Indexed by the NewTypeProblem value (listed 1, empty 2, wildcard 3), so the array
            // must follow the enum's order. Entry 0 is never shown.
            static constexpr unsigned messages[] = {0, STR_TYPE_LISTED, STR_TYPE_EMPTY, STR_TYPE_WILDCARD};
            // extension_ is filled even on refusal. The caller reads it only after Accepted.
            const NewTypeProblem problem = types_.check_new_type(edit_->text().toStdString(), &extension_);
            if (problem != NewTypeProblem::none) {
                plat::message_box(strings_.get(messages[static_cast<int>(problem)]), strings_.get(STR_NOTE),
                                  plat::MB_OK | plat::MB_ICONEXCLAMATION);
                return;
            }
        }
        QDialog::done(result);
    }

private:
    const FileTypeList& types_;
    const AgentStrings& strings_;
    QLineEdit* edit_ = nullptr;
    std::string extension_;
};

}  // namespace

// The wait cursor covers the registry reads. restoreOverrideCursor at the end must pair with this
// override.
FileTypesDialog::FileTypesDialog(QWidget* parent, const FilePageContext& context)
    : QDialog(parent), context_(context), types_(*context.strings) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    with_id(this, kFileTypesDialog);
    setWindowTitle(QStringLiteral("File Types"));
    auto* layout = new QVBoxLayout(this);
    group_ = with_id(new QGroupBox(QStringLiteral("Included File Types"), this), kGroup);
    auto* groupLayout = new QGridLayout(group_);
    list_ = with_id(new QListWidget(group_), kList);
    list_->setMinimumSize(320, 300);
    auto* prompt = new QLabel(QStringLiteral("Se&lect the file types to index by clicking the adjacent check box."), group_);
    prompt->setBuddy(list_);
    groupLayout->addWidget(prompt, 0, 0, 1, 2);
    groupLayout->addWidget(list_, 1, 0, 6, 1);
    // The five buttons take rows 1 to 5 of column 1, beside the list, which spans rows 1 to 6 of
    // column 0.
    const std::pair<int, const char*> buttons[] = {{kNewType, "&New Type..."}, {kRemove, "&Remove"},
                                                   {kSelectAll, "&Select All "}, {kClearAll, "&Clear All"},
                                                   {kDefault, "&Default"}};
    int row = 1;
    for (const auto& [id, text] : buttons) groupLayout->addWidget(with_id(new QPushButton(text, group_), id), row++, 1);
    extension_ = with_id(new QLabel(group_), kExtensionText);
    groupLayout->addWidget(extension_, 7, 0, 1, 2);
    layout->addWidget(group_);
    indexAll_ = with_id(new QCheckBox(QStringLiteral("Index &All File Types"), this), kIndexAll);
    showHidden_ = with_id(new QCheckBox(QStringLiteral("Display &Hidden File Types"), this), kShowHidden);
    layout->addWidget(indexAll_);
    layout->addWidget(showHidden_);
    auto* box = new QDialogButtonBox(this);
    auto* ok = with_id(new QPushButton(QStringLiteral("OK"), box), kOk);
    ok->setDefault(true);
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addButton(with_id(new QPushButton(QStringLiteral("Cancel"), box), kCancel), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowExtension(); });
    // Fill blocks this signal while it rebuilds the items, so only user clicks reach the model.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        types_.set_checked(static_cast<std::size_t>(list_->row(item)), item->checkState() == Qt::Checked);
    });
    connect(findChild<QPushButton*>(QString::number(kNewType)), &QPushButton::clicked, this, [this] { OnNewType(); });
    connect(findChild<QPushButton*>(QString::number(kRemove)), &QPushButton::clicked, this, [this] { OnRemove(); });
    // Each of these buttons changes every check in the model and then refills, keeping the current
    // row.
    const std::pair<int, void (*)(FileTypeList&)> checks[] = {
        {kSelectAll, [](FileTypeList& types) { types.check_all(true); }},
        {kClearAll, [](FileTypeList& types) { types.check_all(false); }},
        {kDefault, [](FileTypeList& types) { types.check_defaults(); }}};
    for (const auto& [id, check] : checks)
        connect(findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this, [this, check = check] {
            check(types_);
            Fill(list_->currentRow());
        });
    connect(indexAll_, &QCheckBox::clicked, this, [this] { OnIndexAll(); });

    const AgentLog& log = *context_.log;
    // A failed load only shows a message, and the dialog goes on with an empty list.
    if (!load_file_types(context_.agentKey, types_, log))
        plat::message_box(context_.strings->get(STR_READ_FAILED), "File Types", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    indexAll_->setChecked(read_type_flag(context_.agentKey, "IndexAll", log));
    showHidden_->setChecked(read_type_flag(context_.agentKey, "ShowHiddenFiles", log));
    // setChecked does not emit clicked, so the enabled state is set here once to match the loaded
    // flag.
    OnIndexAll();
    // On an empty list, min(0, -1) is -1, so no row is current, and the debug line below reports
    // this.
    Fill(0);
    if (list_->currentRow() < 0) AGENT_DEBUG(log, "Failed to set selection to first in list.\nInitializing list box anyway.");
    QApplication::restoreOverrideCursor();
}

void FileTypesDialog::Fill(int select) {
    // The blocker keeps clear and setCheckState from sending itemChanged and currentRowChanged
    // into the model.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const FileType& type : types_.lines()) {
        // A theme that lacks the icon name gets the style's plain file icon.
        const QIcon icon = QIcon::fromTheme(QString::fromStdString(type.icon), style()->standardIcon(QStyle::SP_FileIcon));
        auto* item = new QListWidgetItem(icon, QString::fromStdString(type.description), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(type.checked ? Qt::Checked : Qt::Unchecked);
    }
    // The row is clamped to the last item. After removing row 4 of 5, select 4 becomes row 3.
    list_->setCurrentRow(std::min(select, list_->count() - 1));
    // Called directly because the blocked currentRowChanged signal does not call it.
    ShowExtension();
}

void FileTypesDialog::ShowExtension() {
    const int row = list_->currentRow();
    // With no current row the label is cleared. Otherwise it shows the prefix followed by the
    // line's extensions, such as "HTM, HTML".
    extension_->setText(row < 0 ? QString()
                                : text_of(context_.strings->get(STR_EXTENSION_PREFIX) +
                                          types_.lines()[static_cast<std::size_t>(row)].extension_text()));
}

void FileTypesDialog::OnIndexAll() {
    // Every type is indexed: the list has nothing to decide.
    const bool all = indexAll_->isChecked();
    // The check boxes and OK/Cancel stay enabled, so Index All can still be cleared.
    for (QWidget* control : std::initializer_list<QWidget*>{group_, list_})
        control->setEnabled(!all);
    for (int id : {kNewType, kRemove, kSelectAll, kClearAll, kDefault})
        findChild<QPushButton*>(QString::number(id))->setEnabled(!all);
}

void FileTypesDialog::Note(unsigned message) const {
    plat::message_box(context_.strings->get(message), context_.strings->get(STR_NOTE),
                      plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void FileTypesDialog::OnNewType() {
    NewTypeDialog dialog(this, types_, *context_.strings);
    if (dialog.exec() != QDialog::Accepted) return;
    // A typed type is always added checked, and the row of the line it joined or created is
    // selected.
    Fill(static_cast<int>(types_.add(dialog.extension(), true)));
}

// With no current row, the user gets a note. Otherwise removal needs a Yes answer, and the line
// now at the same index is selected, or the last line.
void FileTypesDialog::OnRemove() {
    const int row = list_->currentRow();
    if (row < 0) {
        Note(STR_NOTHING_TO_DELETE);
        return;
    }
    if (plat::message_box(context_.strings->get(STR_REMOVE_TYPE_QUESTION), context_.strings->get(STR_REMOVE_TYPE),
                          plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    types_.remove(static_cast<std::size_t>(row));
    Fill(row);
}

// Saving happens only here and only on Accepted, so a rejected dialog leaves the registry
// untouched.
void FileTypesDialog::done(int result) {
    if (result == Accepted)
        save_file_types(context_.agentKey, types_, indexAll_->isChecked(), showHidden_->isChecked(), *context_.log);
    QDialog::done(result);
}
