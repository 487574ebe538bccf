// The file agent's settings page without its window: the folders of the
// computer as a tree whose nodes are read only when needed, each node and
// each entry of a folder's content with its selection state, what a click
// changes, and the selection the page stores.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "agent_log.h"

// Selection states of nodes and content entries; each has its image.
enum Selection : int {
    kIncluded = 1,
    kExcluded = 2,
    kPartial = 3,  // some content below is excluded
    kFixed = 4,    // not selectable here: the agent never walks it, or walks it on its own terms
};

// What the page reads when it opens, and the file filter it learns again
// after the File Types dialog. Paths are file-system paths; the computer
// (every drive) is kComputerName.
struct PageRecord {
    std::string rootPath;                        // "" when none
    bool partial = false;
    std::vector<std::string> exclusions;         // in value order; read when partial
    std::unordered_set<std::string> inclusions;  // hidden folders checked on the page
    bool attachments = false;
    std::string attachmentDir;
    bool indexAll = false;
    bool showHidden = false;
    std::unordered_set<std::string> extensions;  // case-folded Windows-1252, indexed
    std::string noExtension;                     // the extension key of names without "."
    std::unordered_set<std::string> fixed;       // never walked from above
    std::vector<std::string> drives;             // mount points of real file systems, in mount order
    std::string home;                            // the user's home folder
};

struct ContentEntry {
    std::string name;
    std::string path;
    int state = kExcluded;
    bool isFile = true;
    bool chosen = false;  // checked by a click on the entry itself
};

struct FolderNode {
    enum class Kind { computer, drive, folder };

    Kind kind = Kind::folder;
    std::string name;  // shown: the folder's name, a drive's mount point
    std::string path;
    int state = kExcluded;
    FolderNode* parent = nullptr;
    std::vector<std::unique_ptr<FolderNode>> children;
    bool childrenRead = false;
    bool mayHaveChildren = true;  // its expand button shows
    bool fromAbove = false;       // its state came from a click on it or on an ancestor
    bool listOutdated = false;
    bool contentRead = false;
    bool chosen = false;  // checked by a click on the node itself
    std::vector<ContentEntry> content;
};

// What storing writes: the root ("" for none), the excluded paths in the
// order collected, and the hidden folders walked although hidden ones are
// not.
struct StoredSelection {
    std::string root;
    std::vector<std::string> exclusions;
    std::vector<std::string> inclusions;
};

class FolderTree {
public:
    FolderTree(PageRecord record, const AgentLog& log);

    const PageRecord& record() const { return record_; }
    FolderNode& computer() { return *computer_; }
    FolderNode* home() { return home_; }

    // Makes the computer's node with its drives and the way down to the home
    // folder. False when a folder on the way could not be read.
    bool open();

    // Reads a node's child folders, once. False when the folder cannot be read.
    bool read_children(FolderNode& node);

    // The node of a path, reached from its drive and made on the way (hidden
    // folders too); null when the path is no folder.
    FolderNode* descend(const std::string& path);

    // Finds the stored root's node (null when it is not there), makes the
    // nodes of the excluded and included paths, and marks every ancestor of
    // the root partly included.
    FolderNode* locate_root();

    // Reads a node's content unless it is read and up to date. False when
    // the folder cannot be read.
    bool read_content(FolderNode& node);

    // A new file filter (after the File Types dialog): from now on every
    // display of a content reads it again, keeping the states of entries
    // that stay.
    void set_file_filter(bool indexAll, bool showHidden, std::unordered_set<std::string> extensions);

    void click_node(FolderNode& node);
    void click_entry(FolderNode& owner, std::size_t index);

    // The node of a folder's path, when it was made.
    FolderNode* node_of(const std::string& path) const;

    // "Attachments" read again at a later activation of the page.
    void refresh_attachments(bool attachments);

    // What storing writes; may read the content of folders on the way to
    // the root.
    StoredSelection selection();

    // The state a path gets from the stored settings, below an ancestor in
    // state `inherited`.
    int state_rule(const std::string& path, int inherited) const;

    // The freedesktop icon names of a node and an entry.
    std::string icon_of(const FolderNode& node) const;
    std::string icon_of(const ContentEntry& entry) const;

private:
    // `listed`: the parent's content entry of the folder, when the list showed it.
    FolderNode* add_child(FolderNode& parent, FolderNode::Kind kind, std::string name, std::string path,
                          bool mayHaveChildren, const ContentEntry* listed = nullptr);
    int new_node_state(const FolderNode& parent, const std::string& path, const ContentEntry* listed) const;
    bool fixed(const std::string& path) const;
    bool ensure_content(FolderNode& node);
    bool list_content(FolderNode& node);
    void set_state(FolderNode& node, int state);
    void propagate_down(FolderNode& node, int state);
    void propagate_up(FolderNode& node, int state);
    bool holds_selection(const FolderNode& node) const;
    bool has_included_files(FolderNode& node);
    bool chosen_below(const FolderNode& node) const;
    void collect(FolderNode& node, StoredSelection& stored);

    PageRecord record_;
    const AgentLog& log_;
    std::unique_ptr<FolderNode> computer_;
    FolderNode* home_ = nullptr;
    FolderNode* attachmentNode_ = nullptr;
    std::unordered_map<std::string, FolderNode*> nodes_;  // by path
    bool rereadContent_ = false;                          // set by the File Types dialog
};
