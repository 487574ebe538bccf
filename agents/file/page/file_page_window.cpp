// ksd_file_page: the file agent's settings page (dialog 1141), drawn with
// Qt: the tree of folders with their selection states, the content of the
// selected folder, and the button of the File Types dialog. The agent loads
// this module only when a host shows the page.
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "file_page.h"
#include "file_types_dialog.h"
#include "folder_tree.h"
#include "page_settings.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "state_delegate.h"

namespace {

// Numeric ids that become the widgets' object names, so each control can be found by the number of
// the dialog it stands for; kPage is the page itself.
enum Control : int {
    kPage = 1141,
    kFileTypes = 3017,
    kTree = 3044,
    kList = 3045,
    kHelpText = 3046,
    kTypesText = 3047,
};

// The item holds the FolderNode's address as a quintptr and does not own it; the node belongs to
// tree_, so the pointer stays usable as long as tree_ lives.
constexpr int kNodeRole = Qt::UserRole + 2;  // the FolderNode of a tree item

QString shown_name(const std::string& name) { return QString::fromStdString(name); }

// The hourglass while the page reads or stores.
struct WaitCursor {
    // Pushes the wait cursor for the life of the object and pops it on every way out of the scope,
    // early returns included; copying is deleted so each push is popped once.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The page reads its record when it is constructed but builds the folder tree only on its first
// Activate; from then on tree_ holds the nodes and the widgets mirror them.
class FilePage : public QWidget {
public:
    FilePage(QWidget* parent, const FilePageContext& context);

    void Activate();
    // Stores the selection when the page was shown and is still open.
    void Store();

private:
    void Build();
    void Close();
    void Message(unsigned id, const std::string& insert = {}) const;

    FolderNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* MakeItem(FolderNode& node);
    void Populate(QTreeWidgetItem* item);
    QTreeWidgetItem* ItemOf(FolderNode& node);
    void Select(QTreeWidgetItem* item);
    void ShowContent(FolderNode& node);
    void RefreshStates();
    const QIcon& Icon(const std::string& name, QStyle::StandardPixmap fallback);

    void OnExpanded(QTreeWidgetItem* item);
    void OnNodeClicked(const QModelIndex& index);
    void OnEntryClicked(const QModelIndex& index);
    void OnEntryActivated(QListWidgetItem* item);
    void OnFileTypes();

    FilePageContext context_;
    // Moved into the FolderTree by Build, so it is empty afterwards.
    PageRecord record_;  // until the tree takes it
    std::unique_ptr<FolderTree> tree_;
    QTreeWidget* folders_ = nullptr;
    QListWidget* content_ = nullptr;
    QTreeWidgetItem* homeItem_ = nullptr;
    QTreeWidgetItem* computerItem_ = nullptr;
    // The node whose content fills content_; row n of content_ shows shown_->content[n].
    FolderNode* shown_ = nullptr;
    QHash<QString, QIcon> icons_;
    bool closed_ = false;
    bool quiet_ = false;  // the page itself expands items: no messages, no selection
};

// The widgets are built here; a failed read of the page record only raises a message, and the page
// is still created.
FilePage::FilePage(QWidget* parent, const FilePageContext& context) : QWidget(parent), context_(context) {
    setObjectName(QString::number(kPage));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* help = new QLabel(QStringLiteral("&To include or exclude a directory, click the check box. A shaded box means "
                                           "that only part of the directory is selected. To view or change the "
                                           "included sub-directories, double-click the folder icon."),
                            this);
    help->setObjectName(QString::number(kHelpText));
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* views = new QHBoxLayout;
    folders_ = new QTreeWidget(this);
    folders_->setObjectName(QString::number(kTree));
    folders_->setHeaderHidden(true);
    folders_->setRootIsDecorated(true);
    folders_->setUniformRowHeights(true);
    // The delegate calls back with the clicked index, which lets a click on an item's state box
    // change the selection state.
    folders_->setItemDelegate(new StateDelegate(folders_, [this](const QModelIndex& index) { OnNodeClicked(index); }));
    help->setBuddy(folders_);
    content_ = new QListWidget(this);
    content_->setObjectName(QString::number(kList));
    content_->setViewMode(QListView::ListMode);
    content_->setFlow(QListView::TopToBottom);
    content_->setWrapping(true);
    content_->setResizeMode(QListView::Adjust);
    content_->setLayoutMode(QListView::Batched);
    content_->setItemDelegate(new StateDelegate(content_, [this](const QModelIndex& index) { OnEntryClicked(index); }));
    views->addWidget(folders_, 2);
    views->addWidget(content_, 3);
    layout->addLayout(views, 1);

    auto* bottom = new QHBoxLayout;
    auto* fileTypes = new QPushButton(QStringLiteral("&File Types..."), this);
    fileTypes->setObjectName(QString::number(kFileTypes));
    auto* typesText = new QLabel(QStringLiteral("To include or exclude a file type, click the File Types button."), this);
    typesText->setObjectName(QString::number(kTypesText));
    bottom->addWidget(fileTypes);
    bottom->addWidget(typesText, 1);
    layout->addLayout(bottom);

    connect(folders_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpanded(item); });
    // While quiet_ is set, changes of the current item do not fill the content list; Build clears
    // quiet_ before its own Select so the first folder is shown.
    connect(folders_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (FolderNode* node = NodeOf(item); node && !quiet_) ShowContent(*node);
    });
    connect(content_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { OnEntryActivated(item); });
    connect(fileTypes, &QPushButton::clicked, this, [this] { OnFileTypes(); });

    if (!read_page_record(context_.agentKey, context_.rootKey, *context_.strings, *context_.log, &record_))
        Message(STR_READ_FAILED);
}

// The string with this id has `insert` formatted into it and is shown as an exclamation box under
// the page's caption.
void FilePage::Message(unsigned id, const std::string& insert) const {
    plat::message_box(format_string(context_.strings->get(id), insert), context_.caption,
                      plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// The first call builds the tree; later calls only bring states and content up to date, and
// nothing happens after Close.
void FilePage::Activate() {
    if (closed_) return;
    if (!tree_) {
        Build();
        return;
    }
    // The mail client's attachment directory may have been switched on or
    // off on another page meanwhile.
    tree_->refresh_attachments(read_attachments(context_.agentKey));
    RefreshStates();
    if (shown_) ShowContent(*shown_);
}

// quiet_ is set first so that expanding and populating while the tree is built raises no messages
// and selects nothing.
void FilePage::Build() {
    const WaitCursor wait;
    tree_ = std::make_unique<FolderTree>(std::move(record_), *context_.log);
    if (!tree_->open()) Message(STR_TREE_FAILED);
    quiet_ = true;
    if (FolderNode* home = tree_->home()) {
        homeItem_ = MakeItem(*home);
        folders_->addTopLevelItem(homeItem_);
    }
    computerItem_ = MakeItem(tree_->computer());
    folders_->addTopLevelItem(computerItem_);
    if (homeItem_) {
        Populate(homeItem_);
        homeItem_->setExpanded(true);
    }

    FolderNode* root = tree_->locate_root();
    const std::string& rootPath = tree_->record().rootPath;
    // An empty root path means no root is set and is not an error; a set root that cannot be
    // located closes the page.
    if (!rootPath.empty() && !root) {
        Message(STR_ROOT_INACCESSIBLE, plat::utf8_to_cp1252(rootPath));
        Close();
        return;
    }
    // The first folder shown is the root if there is one, else the home folder, else the computer
    // node.
    FolderNode* first = root ? root : tree_->home() ? tree_->home() : &tree_->computer();
    QTreeWidgetItem* item = ItemOf(*first);
    // States are refreshed before quiet_ is cleared and before Select, so the content shown next
    // already has current states.
    RefreshStates();
    quiet_ = false;
    Select(item);
    folders_->scrollToItem(item);
}

// Direct child widgets are hidden; closed_ makes later Activate and Store calls return at once.
void FilePage::Close() {
    // The root cannot be reached: the page shows nothing and stores nothing.
    closed_ = true;
    quiet_ = false;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->hide();
}

void FilePage::Store() {
    if (!tree_ || closed_) return;
    const WaitCursor wait;
    const StoredSelection selection = tree_->selection();
    // A copy, since store_selection takes the key by pointer and may change it.
    std::string rootKey = context_.rootKey;
    // A failure is reported only when the selection has a root to store.
    if (!store_selection(context_.agentKey, &rootKey, selection, *context_.strings) && !selection.root.empty())
        Message(STR_STORE_FAILED);
}

// A null item gives a null node.
FolderNode* FilePage::NodeOf(const QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<FolderNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* FilePage::MakeItem(FolderNode& node) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, shown_name(node.name));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    item->setData(0, StateDelegate::kStateRole, node.state);
    const auto fallback = node.kind == FolderNode::Kind::computer ? QStyle::SP_ComputerIcon
                          : node.kind == FolderNode::Kind::drive  ? QStyle::SP_DriveHDIcon
                                                                  : QStyle::SP_DirIcon;
    item->setIcon(0, Icon(tree_->icon_of(node), fallback));
    // Before its children are read, the indicator only follows the node's own hint; Populate sets
    // it from the real children.
    item->setChildIndicatorPolicy(node.mayHaveChildren ? QTreeWidgetItem::ShowIndicator
                                                       : QTreeWidgetItem::DontShowIndicator);
    return item;
}

// Icons are cached by theme name; a name the theme lacks gets the style's standard icon for
// `fallback`, and that first result is kept for the name.
const QIcon& FilePage::Icon(const std::string& name, QStyle::StandardPixmap fallback) {
    const QString key = QString::fromStdString(name);
    auto found = icons_.find(key);
    if (found == icons_.end()) found = icons_.insert(key, QIcon::fromTheme(key, style()->standardIcon(fallback)));
    return *found;
}

// Errors reading children are shown only when the page is not expanding items itself.
void FilePage::Populate(QTreeWidgetItem* item) {
    FolderNode* node = NodeOf(item);
    if (!tree_->read_children(*node) && !quiet_) Message(STR_TREE_FAILED);
    // Nodes are only ever added, in their places: an item's children follow
    // its node's by position.
    for (std::size_t i = 0; i < node->children.size(); ++i) {
        FolderNode* child = node->children[i].get();
        const int at = static_cast<int>(i);
        // Example: items A, C and node children A, B, C: position 0 matches A, position 1 holds C
        // instead of B so B is inserted there, and position 2 then matches C.
        if (at < item->childCount() && NodeOf(item->child(at)) == child) continue;
        item->insertChild(at, MakeItem(*child));
    }
    item->setChildIndicatorPolicy(node->children.empty() ? QTreeWidgetItem::DontShowIndicator
                                                         : QTreeWidgetItem::ShowIndicator);
}

// The walk up collects each step that has a parent, which leaves out the top node, and stops early
// at the home node when it has its own item.
QTreeWidgetItem* FilePage::ItemOf(FolderNode& node) {
    // Below the home folder the item under the home's own top-level item.
    std::vector<FolderNode*> way;
    QTreeWidgetItem* item = computerItem_;
    for (FolderNode* step = &node; step; step = step->parent) {
        if (homeItem_ && step == tree_->home()) {
            item = homeItem_;
            break;
        }
        if (step->parent) way.push_back(step);
    }
    // quiet_ is saved and restored, so expansions made here only populate; a step not found among
    // the children leaves the nearest ancestor found as the result.
    const bool quiet = quiet_;
    quiet_ = true;
    for (auto step = way.rbegin(); step != way.rend(); ++step) {
        Populate(item);
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            if (NodeOf(item->child(i)) == *step) {
                item = item->child(i);
                break;
            }
    }
    quiet_ = quiet;
    return item;
}

// If the item is already current, setting it again would not signal, so the content is shown
// directly.
void FilePage::Select(QTreeWidgetItem* item) {
    if (folders_->currentItem() == item)
        ShowContent(*NodeOf(item));
    else
        folders_->setCurrentItem(item);
}

void FilePage::ShowContent(FolderNode& node) {
    shown_ = &node;
    if (!tree_->read_content(node)) Message(STR_TREE_FAILED);
    // Updates are switched off while the list is refilled, so it is redrawn once rather than once
    // per entry.
    content_->setUpdatesEnabled(false);
    content_->clear();
    for (const ContentEntry& entry : node.content) {
        const auto fallback = entry.isFile ? QStyle::SP_FileIcon : QStyle::SP_DirIcon;
        auto* item = new QListWidgetItem(Icon(tree_->icon_of(entry), fallback), shown_name(entry.name));
        item->setData(StateDelegate::kStateRole, entry.state);
        content_->addItem(item);
    }
    content_->setUpdatesEnabled(true);
}

// States are written only where they differ, which keeps unchanged rows from being redrawn;
// content rows are bounded by both the list's and the node's counts.
void FilePage::RefreshStates() {
    for (QTreeWidgetItemIterator it(folders_); *it; ++it)
        if (const FolderNode* node = NodeOf(*it); node && (*it)->data(0, StateDelegate::kStateRole).toInt() != node->state)
            (*it)->setData(0, StateDelegate::kStateRole, node->state);
    if (!shown_) return;
    for (int row = 0; row < content_->count() && row < static_cast<int>(shown_->content.size()); ++row)
        content_->item(row)->setData(StateDelegate::kStateRole, shown_->content[static_cast<std::size_t>(row)].state);
}

// While quiet_ is set an expansion only reads the children.
void FilePage::OnExpanded(QTreeWidgetItem* item) {
    if (quiet_) {
        Populate(item);
        return;
    }
    FolderNode* node = NodeOf(item);
    // A node in the fixed state cannot be expanded; it is collapsed again with the tree's signals
    // blocked.
    if (node->state == kFixed) {
        Message(STR_NOT_SUPPORTED);
        const QSignalBlocker blocker(folders_);
        item->setExpanded(false);
        return;
    }
    Populate(item);
    RefreshStates();
    Select(item);
}

void FilePage::OnNodeClicked(const QModelIndex& index) {
    QTreeWidgetItem* item = folders_->itemFromIndex(index);
    // A click may change the states of other nodes too, so every item is refreshed afterwards.
    tree_->click_node(*NodeOf(item));
    RefreshStates();
    Select(item);
}

void FilePage::OnEntryClicked(const QModelIndex& index) {
    // Clicks on rows beyond the node's content are ignored.
    if (!shown_ || index.row() >= static_cast<int>(shown_->content.size())) return;
    tree_->click_entry(*shown_, static_cast<std::size_t>(index.row()));
    RefreshStates();
}

void FilePage::OnEntryActivated(QListWidgetItem* item) {
    const int row = content_->row(item);
    if (!shown_ || row < 0 || row >= static_cast<int>(shown_->content.size())) return;
    // The entry is copied, so the calls that follow do not read through a reference into
    // shown_->content.
    const ContentEntry entry = shown_->content[static_cast<std::size_t>(row)];
    if (entry.isFile) return;
    if (entry.state == kFixed) {
        Message(STR_NOT_SUPPORTED);
        return;
    }
    // An existing node is used if there is one; otherwise descend is asked for one, and the call
    // does nothing when that fails as well.
    FolderNode* node = tree_->node_of(entry.path);
    if (!node) node = tree_->descend(entry.path);
    if (!node) return;
    QTreeWidgetItem* folder = ItemOf(*node);
    // An item that is not expanded yet is expanded instead; that emits itemExpanded, and
    // OnExpanded then populates and selects it.
    if (folder->isExpanded())
        Select(folder);
    else
        folder->setExpanded(true);
}

void FilePage::OnFileTypes() {
    if (!tree_) return;
    // When the dialog is accepted, the file filter is read back from the settings store and
    // applied to the tree, and the content shown is redrawn with it.
    FileTypesDialog dialog(nullptr, context_);
    if (dialog.exec() != QDialog::Accepted) return;
    PageRecord filter;
    read_file_filter(context_.agentKey, &filter);
    tree_->set_file_filter(filter.indexAll, filter.showHidden, std::move(filter.extensions));
    if (shown_) ShowContent(*shown_);
}

// One page at a time; the host may have destroyed it with its dialog.
QPointer<FilePage> current;

}  // namespace

// Returns null when the process has no QApplication; an earlier page is deleted, and `current`
// turns null by itself once the host destroys the page.
extern "C" __attribute__((visibility("default"))) void* filePageCreate(void* parent, const FilePageContext* context) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;  // a process without windows
    delete current;
    current = new FilePage(static_cast<QWidget*>(parent), *context);
    return current.data();
}

extern "C" __attribute__((visibility("default"))) void filePageActivate(void* page) {
    // Only the page that `current` points to is activated; any other pointer is ignored.
    if (current && page == current.data()) current->Activate();
}

extern "C" __attribute__((visibility("default"))) void filePageDestroy(void* page) {
    if (!current || page != current.data()) return;
    // The selection is stored before the page is deleted.
    current->Store();
    delete current;
}
