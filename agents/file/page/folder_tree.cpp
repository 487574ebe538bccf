/*
 * Models the computer, its drives and its folders as a tree for choosing what the file agent
 * indexes. The tree is built lazily from the file system and a PageRecord. Each FolderNode has a
 * state (included, excluded, partial or fixed), child nodes read on demand, and a content list of
 * subfolders and indexable files that is also read on demand. nodes_ maps each path to its node,
 * so lookups and de-duplication go through node_of. open builds the computer and drive nodes, and
 * locate_root walks to the stored root and the exclusion and inclusion paths. Clicks toggle states
 * and spread them down and up, and selection turns the tree back into a root with exclusion and
 * inclusion lists.
 */
#include "folder_tree.h"

#include <sys/stat.h>

#include <algorithm>

#include "directory_entries.h"
#include "drives.h"
#include "file_names.h"
#include "name_order.h"
#include "platform/codepage.h"
#include "platform/icons.h"

namespace {

// X with a "/" appended unless it ends with one.
std::string plus(const std::string& path) { return !path.empty() && path.back() == '/' ? path : path + "/"; }

// Whether `path` is `top` or lies below it.
bool at_or_below(const std::string& path, const std::string& top) {
    // The appended slash keeps sibling names apart: "/data/ab" is not below "/data/a", but
    // "/data/a/b" is.
    return path == top || path.starts_with(plus(top));
}

// Anything not included, partial among them, toggles to included. Fixed states are turned away by
// the callers before this.
int toggled(int state) { return state == kIncluded ? kExcluded : kIncluded; }

// The state of a folder from the states of what it holds.
int combined(int c1, int c2, int c3) {
    // Counts of (3,0,0) give included, (0,2,0) give excluded, and (1,1,0) or all zeros give
    // partial.
    if (c1 > 0 && c2 == 0 && c3 == 0) return kIncluded;
    if (c2 > 0 && c1 == 0 && c3 == 0) return kExcluded;
    return kPartial;
}

// A fixed state adds to none of the three counts.
void count(int state, int& c1, int& c2, int& c3) {
    c1 += state == kIncluded;
    c2 += state == kExcluded;
    c3 += state == kPartial;
}

}  // namespace

FolderTree::FolderTree(PageRecord record, const AgentLog& log) : record_(std::move(record)), log_(log) {}

// Returns only whether the drives were read. The home folder is walked to afterwards so that its
// node exists whenever descend can reach it.
bool FolderTree::open() {
    computer_ = std::make_unique<FolderNode>();
    computer_->kind = FolderNode::Kind::computer;
    computer_->name = kComputerName;
    computer_->path = kComputerName;
    // The computer's own state comes from the root rule, with partial as the inherited state.
    computer_->state = state_rule(computer_->path, kPartial);
    nodes_[computer_->path] = computer_.get();
    const bool read = read_children(*computer_);
    if (!record_.home.empty()) home_ = descend(record_.home);
    return read;
}

bool FolderTree::fixed(const std::string& path) const { return record_.fixed.contains(path); }

FolderNode* FolderTree::node_of(const std::string& path) const {
    const auto found = nodes_.find(path);
    return found == nodes_.end() ? nullptr : found->second;
}

// Every node goes through here, so nodes_ and attachmentNode_ always know each node that is built.
// chosen marks a path that is a stored inclusion.
FolderNode* FolderTree::add_child(FolderNode& parent, FolderNode::Kind kind, std::string name, std::string path,
                                  bool mayHaveChildren, const ContentEntry* listed) {
    auto node = std::make_unique<FolderNode>();
    node->kind = kind;
    node->name = std::move(name);
    node->path = std::move(path);
    node->parent = &parent;
    node->mayHaveChildren = mayHaveChildren;
    node->state = new_node_state(parent, node->path, listed);
    node->chosen = record_.inclusions.contains(node->path);
    FolderNode* added = node.get();
    if (node->path == record_.attachmentDir) attachmentNode_ = added;
    nodes_[node->path] = added;
    // Drives keep the order they were mounted in; folders go by name.
    auto at = parent.children.end();
    if (parent.kind != FolderNode::Kind::computer)
        at = std::find_if(parent.children.begin(), parent.children.end(),
                          [&](const auto& child) { return sorts_before(added->name, child->name); });
    parent.children.insert(at, std::move(node));
    return added;
}

int FolderTree::new_node_state(const FolderNode& parent, const std::string& path, const ContentEntry* listed) const {
    // The order of precedence is: fixed paths and the attachment folder, then the state shown in
    // the parent's list, then a state pushed down from the parent, then the root rule.
    if (fixed(path) || (record_.attachments && path == record_.attachmentDir)) return kFixed;
    // What the list showed, and the user may have clicked, wins.
    if (listed) return listed->state;
    // A parent that took its state from propagate_down passes that state on, so a click reaches
    // children that are read later.
    if (parent.fromAbove) return parent.state;
    return state_rule(path, parent.state);
}

bool FolderTree::read_children(FolderNode& node) {
    if (node.childrenRead) return true;
    // The flag is set before reading, so a folder that fails to list is not read again, and later
    // calls return true with no children.
    node.childrenRead = true;
    if (node.kind == FolderNode::Kind::computer) {
        // Every drive that no walk of "/" reaches: "/" itself, and those
        // mounted inside a folder the agent never walks (/run/media/...).
        const bool rootIsDrive = std::find(record_.drives.begin(), record_.drives.end(), "/") != record_.drives.end();
        for (const std::string& drive : record_.drives) {
            const bool underFixed = std::any_of(record_.fixed.begin(), record_.fixed.end(),
                                                [&](const std::string& path) { return drive.starts_with(plus(path)); });
            if ((drive == "/" || !rootIsDrive || underFixed) && !node_of(drive))
                add_child(node, FolderNode::Kind::drive, drive, drive, true);
        }
        node.mayHaveChildren = !node.children.empty();
        return true;
    }
    std::vector<FolderEntry> entries;
    // A nonzero result from read_folder means the folder could not be listed.
    if (read_folder(node.path, &entries) != 0) return false;
    const std::unordered_set<std::string> drives(record_.drives.begin(), record_.drives.end());
    std::unordered_map<std::string, const ContentEntry*> listed;
    // Entries already shown in this folder's list give their states to the new nodes, which keeps
    // the user's clicks.
    for (const ContentEntry& entry : node.content) listed.emplace(entry.path, &entry);
    for (const FolderEntry& entry : entries) {
        if (entry.kind != EntryKind::directory) continue;
        std::string path = child_path(node.path, entry.name.c_str());
        // A node may already exist because descend or locate_root made it first.
        if (node_of(path)) continue;
        // A hidden folder still gets a node when it is a stored inclusion, so that its inclusion
        // survives saving.
        if (is_hidden_name(entry.name.c_str()) && !record_.showHidden && !record_.inclusions.contains(path)) continue;
        // A folder holds folders when it has more links than its own two
        // ("." and its name); some file systems always count one.
        const bool mayHaveChildren = entry.st.st_nlink != 2;
        const auto kind = drives.contains(path) ? FolderNode::Kind::drive : FolderNode::Kind::folder;
        const auto shown = listed.find(path);
        add_child(node, kind, entry.name, std::move(path), mayHaveChildren,
                  shown == listed.end() ? nullptr : shown->second);
    }
    node.mayHaveChildren = !node.children.empty();
    return true;
}

// Picks the drive with the longest path that holds the target, then walks down name by name. For
// "/home/a/b" with drives "/" and "/home", it starts at "/home" and steps to "a" and then "b".
// Returns null if any step is not a directory.
FolderNode* FolderTree::descend(const std::string& path) {
    if (path == kComputerName) return computer_.get();
    FolderNode* node = nullptr;
    for (const auto& drive : computer_->children)
        if (at_or_below(path, drive->path) && (!node || drive->path.size() > node->path.size())) node = drive.get();
    if (!node) return nullptr;
    std::size_t at = node->path.size();
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') ++at;
        if (at == path.size()) break;
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        at = end;
        // A folder that cannot be listed may still be passed through.
        read_children(*node);
        const std::string childPath = child_path(node->path, name.c_str());
        FolderNode* child = node_of(childPath);
        struct stat st {};
        // A folder missing from the listing, because it is hidden or unreadable, is still added
        // when stat shows it is a directory.
        if (!child && stat(childPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const auto shown = std::find_if(node->content.begin(), node->content.end(),
                                            [&](const ContentEntry& entry) { return entry.path == childPath; });
            child = add_child(*node, FolderNode::Kind::folder, name, childPath, true,
                              shown == node->content.end() ? nullptr : &*shown);
            node->mayHaveChildren = true;
        }
        if (!child) return nullptr;
        node = child;
    }
    return node;
}

FolderNode* FolderTree::locate_root() {
    // With no stored root there is nothing to locate, and nothing is walked.
    if (record_.rootPath.empty()) return nullptr;
    FolderNode* root = descend(record_.rootPath);
    if (!root) return nullptr;
    // An excluded file is an entry of its folder's content: that content is
    // read, or storing would lose the exclusion.
    if (record_.partial)
        for (const std::string& excluded : record_.exclusions)
            if (!descend(excluded))
                if (FolderNode* folder = descend(excluded.substr(0, excluded.rfind('/')))) ensure_content(*folder);
    // Inclusions are walked to so that their hidden folders get nodes and show up.
    for (const std::string& included : record_.inclusions) descend(included);
    // Every ancestor of the root except fixed ones is shown as partial, since it holds the root.
    for (FolderNode* above = root->parent; above; above = above->parent)
        if (above->state != kFixed) set_state(*above, kPartial);
    return root;
}

bool FolderTree::read_content(FolderNode& node) {
    // Relists when the list was never read, when it is marked outdated, or, while rereadContent_
    // is set, on every call.
    return node.contentRead && !node.listOutdated && !rereadContent_ ? true : list_content(node);
}

// Unlike read_content, this never relists a folder whose list has already been read.
bool FolderTree::ensure_content(FolderNode& node) { return node.contentRead || list_content(node); }

bool FolderTree::list_content(FolderNode& node) {
    std::vector<ContentEntry> folders, files;
    if (node.kind == FolderNode::Kind::computer) {
        read_children(node);
        // The computer's list is just its drives.
        for (const auto& drive : node.children) folders.push_back({drive->name, drive->path, kExcluded, false});
    } else {
        std::vector<FolderEntry> entries;
        if (read_folder(node.path, &entries) != 0) return false;
        for (const FolderEntry& entry : entries) {
            std::string path = child_path(node.path, entry.name.c_str());
            const bool hidden = is_hidden_name(entry.name.c_str()) && !record_.showHidden;
            if (entry.kind == EntryKind::directory) {
                // A hidden folder is listed only if it already has a node, as a stored inclusion
                // does.
                if (!hidden || node_of(path)) folders.push_back({entry.name, std::move(path), kExcluded, false});
                continue;
            }
            if (entry.kind != EntryKind::file || hidden) continue;
            AGENT_DEBUG(log_, "IndexableFile:szFile = %s\n", plat::utf8_to_cp1252(path).c_str());
            AGENT_DEBUG(log_, "IndexableFile:szFileName = %s\n", plat::utf8_to_cp1252(entry.name).c_str());
            // The walk's own test: the text after the last "." of the path.
            const std::string extension = plat::utf8_to_cp1252(path_extension(path, record_.noExtension));
            // A file is listed only when everything is indexed or its folded extension is one of
            // the chosen extensions.
            if (record_.indexAll || record_.extensions.contains(fold_case(extension)))
                files.push_back({entry.name, std::move(path), kExcluded, true});
        }
    }
    const auto byName = [](const ContentEntry& a, const ContentEntry& b) { return sorts_before(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    // Entries from the previous listing keep their clicked states when the folder is listed again.
    std::unordered_map<std::string, const ContentEntry*> before;
    for (const ContentEntry& entry : node.content) before.emplace(entry.path, &entry);
    for (auto* list : {&folders, &files})
        for (ContentEntry& entry : *list) {
            const FolderNode* folder = entry.isFile ? nullptr : node_of(entry.path);
            const auto kept = before.find(entry.path);
            // An entry's state comes from, in order: being fixed, its folder node, its previous
            // entry, and then the rule.
            if (fixed(entry.path) || (record_.attachments && entry.path == record_.attachmentDir)) {
                entry.state = kFixed;
            } else if (folder) {
                entry.state = folder->state;
                entry.chosen = folder->chosen;
            } else if (kept != before.end()) {
                entry.state = kept->second->state;
                entry.chosen = kept->second->chosen;
            } else {
                // Under a partial folder each new entry gets its own rule. Otherwise it inherits
                // the folder's state.
                entry.state = node.state == kPartial ? state_rule(entry.path, kPartial) : node.state;
                entry.chosen = record_.inclusions.contains(entry.path);
            }
        }
    // Folders come first and files after, each group sorted by name.
    folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    node.content = std::move(folders);
    node.contentRead = true;
    node.listOutdated = false;
    return true;
}

// Only marks the lists for rereading; each folder relists on its next read_content call.
void FolderTree::set_file_filter(bool indexAll, bool showHidden, std::unordered_set<std::string> extensions) {
    record_.indexAll = indexAll;
    record_.showHidden = showHidden;
    record_.extensions = std::move(extensions);
    rereadContent_ = true;
}

// The matching entry in the parent's list is kept in step with the node, so both views show the
// same state.
void FolderTree::set_state(FolderNode& node, int state) {
    node.state = state;
    if (node.parent && node.parent->contentRead)
        for (ContentEntry& entry : node.parent->content)
            if (entry.path == node.path) {
                entry.state = state;
                entry.chosen = node.chosen;
            }
}

// A fixed node stops the descent, so nodes below it keep their states. Excluding also clears
// chosen at every level it reaches.
void FolderTree::propagate_down(FolderNode& node, int state) {
    if (node.state == kFixed) return;
    node.state = state;
    node.fromAbove = true;
    if (state == kExcluded) node.chosen = false;
    for (ContentEntry& entry : node.content)
        if (entry.state != kFixed) {
            entry.state = state;
            if (state == kExcluded) entry.chosen = false;
        }
    for (const auto& child : node.children) propagate_down(*child, state);
}

// Walks the ancestors and skips fixed ones. An ancestor already excluded stays excluded when a
// child is excluded, so the walk ends there.
void FolderTree::propagate_up(FolderNode& node, int state) {
    for (FolderNode* above = node.parent; above; above = above->parent) {
        if (above->state == kFixed) continue;
        if (state == kExcluded && above->state == kExcluded) return;
        // The files of a folder count too, also those it never showed.
        ensure_content(*above);
        int c1 = 0, c2 = 0, c3 = 0;
        for (const auto& child : above->children) count(child->state, c1, c2, c3);
        for (const ContentEntry& entry : above->content)
            if (entry.isFile) count(entry.state, c1, c2, c3);
        int next = kPartial;
        // For example, an ancestor with one included folder, one excluded folder and one included
        // file has counts (2,1,0) and becomes partial. When excluding, only a count of zero
        // included and zero partial makes it excluded.
        if (state == kExcluded)
            next = c1 + c3 == 0 ? kExcluded : kPartial;
        else if (above->state == kExcluded)
            next = combined(c1, c2, c3) == kIncluded ? kIncluded : kPartial;
        else
            next = combined(c1, c2, c3);
        set_state(*above, next);
    }
}

// The order matters: the state is pushed down first, then chosen is set, then set_state mirrors
// the node into its parent's list, and finally the ancestors are recomputed.
void FolderTree::click_node(FolderNode& node) {
    if (node.state == kFixed) return;
    const int state = toggled(node.state);
    propagate_down(node, state);
    node.chosen = state == kIncluded;
    set_state(node, state);
    propagate_up(node, state);
}

// A folder entry with a node also changes that node and its subtree, and marks the node's list as
// outdated so it is read again.
void FolderTree::click_entry(FolderNode& owner, std::size_t index) {
    if (index >= owner.content.size() || owner.state == kFixed) return;
    ContentEntry& entry = owner.content[index];
    if (entry.state == kFixed) return;
    const int state = toggled(entry.state);
    entry.state = state;
    entry.chosen = state == kIncluded;
    if (FolderNode* folder = entry.isFile ? nullptr : node_of(entry.path)) {
        folder->listOutdated = true;
        propagate_down(*folder, state);
        folder->chosen = entry.chosen;
    }
    // Both the child nodes and every entry count; one that holds a
    // partly included folder keeps its folder partly included.
    int c1 = 0, c2 = 0, c3 = 0;
    for (const auto& child : owner.children) count(child->state, c1, c2, c3);
    for (const ContentEntry& each : owner.content) count(each.state, c1, c2, c3);
    const int next = combined(c1, c2, c3);
    set_state(owner, next);
    propagate_up(owner, next);
}

void FolderTree::refresh_attachments(bool attachments) {
    record_.attachments = attachments;
    if (!attachmentNode_) return;
    // When attachments are turned off, the attachment folder becomes included unless it was
    // excluded.
    const int state = attachments ? kFixed : attachmentNode_->state == kExcluded ? kExcluded : kIncluded;
    set_state(*attachmentNode_, state);
    attachmentNode_->listOutdated = true;
}

// With root "/data", partial, and exclusion "/data/a/b": "/data" is partial, "/data/a" is partial,
// "/data/a/b/c" is excluded, "/data/z" is included, and "/other" is excluded. Without partial,
// everything at or below the root is included.
int FolderTree::state_rule(const std::string& path, int inherited) const {
    const std::string& root = record_.rootPath;
    if (!root.empty() && (path == root || path == plus(root))) return record_.partial ? kPartial : kIncluded;
    if (root.empty()) return kExcluded;
    const bool computerRoot = root == kComputerName;
    if (record_.partial) {
        const std::string pathPlus = plus(path);
        for (const std::string& excluded : record_.exclusions) {
            const std::string excludedPlus = plus(excluded);
            if (path == excluded || path == excludedPlus) return kExcluded;
            if (excludedPlus.size() > pathPlus.size() && excludedPlus.starts_with(pathPlus)) {
                // Above an excluded path, and below the root.
                if (root.size() < pathPlus.size() || computerRoot) return kPartial;
            } else if (path.starts_with(excludedPlus)) {
                return kExcluded;
            }
        }
    }
    // When the root is the computer, a partial inherited state becomes included.
    if (computerRoot) return inherited == kPartial ? kIncluded : inherited;
    return at_or_below(path, root) ? kIncluded : kExcluded;
}

// A fixed node counts only through its children.
bool FolderTree::holds_selection(const FolderNode& node) const {
    if (node.state == kIncluded || node.state == kPartial) return true;
    return node.state == kFixed && std::any_of(node.children.begin(), node.children.end(),
                                               [&](const auto& child) { return holds_selection(*child); });
}

bool FolderTree::has_included_files(FolderNode& node) {
    ensure_content(node);
    return std::any_of(node.content.begin(), node.content.end(),
                       [](const ContentEntry& entry) { return entry.isFile && entry.state == kIncluded; });
}

bool FolderTree::chosen_below(const FolderNode& node) const {
    for (const ContentEntry& entry : node.content)
        if (entry.chosen && entry.state == kIncluded) return true;
    return std::any_of(node.children.begin(), node.children.end(), [&](const auto& child) {
        return (child->state == kIncluded || child->state == kPartial) && (child->chosen || chosen_below(*child));
    });
}

// For example, if the computer is partial, only "/home" holds anything, and below it only
// "/home/u" is included, the root moves down to "/home/u". The loop stops at an included node.
StoredSelection FolderTree::selection() {
    StoredSelection stored;
    FolderNode* root = computer_.get();
    if (!root || !holds_selection(*root)) return stored;
    // The root goes down to the one folder that holds everything checked,
    // as long as the folder above has no files of its own to index: folders
    // made later beside the way down are then not taken.
    while (root->state != kIncluded) {
        FolderNode* only = nullptr;
        int holding = 0;
        for (const auto& child : root->children)
            if (holds_selection(*child)) {
                only = child.get();
                ++holding;
            }
        // The walk also stops when two or more children hold a selection, or when this folder has
        // included files of its own.
        if (holding != 1 || has_included_files(*root)) break;
        root = only;
    }
    stored.root = root->path;
    collect(*root, stored);
    return stored;
}

// Folders that have nodes are handled through children, so from the list only files and folders
// without nodes are stored. Included hidden folders that were chosen are stored as inclusions
// because the walk would skip them otherwise.
void FolderTree::collect(FolderNode& node, StoredSelection& stored) {
    for (const ContentEntry& entry : node.content) {
        if (entry.isFile || node_of(entry.path)) {
            if (entry.isFile && entry.state == kExcluded) stored.exclusions.push_back(entry.path);
        } else if (entry.state == kExcluded) {
            stored.exclusions.push_back(entry.path);
        } else if (entry.state == kIncluded && entry.chosen && is_hidden_name(entry.name.c_str())) {
            stored.inclusions.push_back(entry.path);
        }
    }
    for (const auto& child : node.children) {
        if (child->state == kExcluded) {
            stored.exclusions.push_back(child->path);
        } else if (child->state != kFixed) {
            // Fixed children are neither stored nor descended into.
            if (is_hidden_name(child->name.c_str()) && (child->chosen || chosen_below(*child)))
                stored.inclusions.push_back(child->path);
            collect(*child, stored);
        }
    }
}

// The home and trash folders get their own themed icons; other folders get the plain folder icon.
std::string FolderTree::icon_of(const FolderNode& node) const {
    switch (node.kind) {
        case FolderNode::Kind::computer: return "computer";
        case FolderNode::Kind::drive: return "drive-harddisk";
        case FolderNode::Kind::folder: break;
    }
    if (node.path == record_.home) return "user-home";
    if (node.name == "Trash" || node.name.starts_with(".Trash-")) return "user-trash";
    return "folder";
}

std::string FolderTree::icon_of(const ContentEntry& entry) const {
    // A file's icon comes from its path, and a folder without a node gets the plain folder icon.
    if (entry.isFile) return plat::mime_icon_name(entry.path);
    const FolderNode* folder = node_of(entry.path);
    return folder ? icon_of(*folder) : "folder";
}
