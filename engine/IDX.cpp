// The Idx layer's frame: library start-up and shut-down, opening and closing
// an index, the existence check, the debug flag and the string resources.
#include "IDX.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "doclist.h"
#include "ksd_strings.h"
#include "os.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/named_mutex.h"
#include "xstdio.h"

#include <sys/stat.h>

namespace {

// The per-process library state.
// The engine's only text for its callers; a language library may translate it.
const char* builtin_string(unsigned id) {
    if (id == IDX_STRING_DATABASE_CORRUPT)
        return "DATABASE CORRUPT, UNABLE TO COMPLETE THE SEARCH\r\n\r\nOrvane Search can not close the "
               "database.\r\nThe indexing application will now exit.";
    return "";
}

struct IdxLibrary {
    std::unique_ptr<IdxState> state;
    std::unique_ptr<std::int32_t> debug;
    int sequence = 0;
    std::unique_ptr<plat::NamedMutex> mutex;  // keeps "Idx Private Mutex" in existence
    ModuleStrings strings{"ksd_idx", builtin_string};
    std::string help_file;
    const void* search = nullptr;
};

IdxLibrary g_idx;

const std::string kRegistryKey = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;

void start_up() {
    g_idx.strings.load(GetLanguage());
    g_idx.help_file = GetHelpFilePath();
    g_idx.debug = std::make_unique<std::int32_t>(0);
    g_idx.state = std::make_unique<IdxState>();
    g_idx.mutex = plat::NamedMutex::open("Idx Private Mutex");
    wx7_init();
}

void shut_down() {
    if (g_idx.state) {
        wx7_doclist_release(g_idx.state->doclist);
        wx7_doclist_release(g_idx.state->spare);
    }
    g_idx.state.reset();
    g_idx.debug.reset();
    g_idx.mutex.reset();
    g_idx.strings.release();
}

struct LibraryLifetime {
    LibraryLifetime() { start_up(); }
    ~LibraryLifetime() { shut_down(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
} g_lifetime;

// Reads a directory value of the Idx key; false when missing or empty.
bool read_location(const char* name, std::string* dir) {
    return GetRegValue(kRegistryKey.c_str(), name, *dir) && !dir->empty();
}

// Opens the dataset in `path` with creation. With `discard`, a dataset that
// cannot be opened (a creation or a destroy cut short, a damaged parameter
// file, files gone) is given up: its parameter files go and a new, empty
// dataset takes their place. Files it named are overwritten as the new one
// needs them.
std::unique_ptr<wx7_index> open_dataset(const std::string& dir, const std::string& path, bool discard,
                                        std::int32_t* version) {
    try {
        if (auto index = wx7_index_open(path, true, version)) return index;
    } catch (const plat::FileException&) {
        if (!discard) throw;
    }
    if (!discard || !wx7_os_is_directory(path)) return nullptr;
    IDX_LOG_ALWAYS("IDX", "IdxOpen: the dataset in '%s' cannot be opened; a new one replaces it.\r\n", dir.c_str());
    const std::string dataset = wx7_index_dataset_path(path);
    for (const std::string& file : {dataset + WX7_DATASET_OLD, dataset + WX7_DATASET_TMP, dataset})
        wx7_os_delete(file);
    return wx7_index_open(path, true, version);
}

// `dir` is the setting's text (for the log); `path` the directory itself.
std::unique_ptr<wx7_index> open_or_create_directory(const std::string& dir, const std::string& path, bool discard,
                                                    std::int32_t* version) {
    if (auto index = open_dataset(dir, path, discard, version)) return index;
    if (wx7_os_is_directory(path)) {
        // It exists: saying it does not would send the reader the wrong way.
        const int error = errno;
        IDX_LOG_ALWAYS("IDX", "IdxOpen: the directory '%s' cannot be used: %s\r\n", dir.c_str(),
                       error ? std::strerror(error) : "its dataset cannot be read or written");
        throw plat::FileException(plat::FileException::accessDenied, error, dir);
    }
    IDX_LOG("IDX", "IdxOpen: Internal error - the directory '%s' does not exist. Check the registry entries.\r\n",
            dir.c_str());
    IDX_LOG("IDX", "IdxOpen: Creating directory '%s'.\r\n", dir.c_str());
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        const int error = errno;
        IDX_LOG_ALWAYS("IDX", "IdxOpen: the directory '%s' cannot be created: %s\r\n", dir.c_str(),
                       std::strerror(error));
        throw plat::FileException(plat::FileException::badPath, error, dir);
    }
    if (auto index = open_dataset(dir, path, discard, version)) return index;
    throw plat::FileException(plat::FileException::badPath, errno, dir);
}

// A build never goes into the directory that searches read: it would empty
// the searchable index and rebuild it under the searches' eyes. When both
// settings name one directory (written so by hand, or by an older swap cut
// short), the build moves to a directory of its own beside it, "<dir>.build",
// and the settings say so from now on. False when that cannot be stored.
bool separate_build_directory(std::string* dir) {
    std::string searched;
    if (!read_location(IDX_REG_SEARCH_LOCATION, &searched)) return true;
    std::error_code error;
    const std::string built = IdxDirectoryPath(*dir);
    if (*dir != searched && !std::filesystem::equivalent(built, IdxDirectoryPath(searched), error)) return true;
    const std::string moved = searched + ".build";
    IDX_LOG_ALWAYS("IDX", "IdxOpen: the index directory '%s' is also the searchable directory; the new index is built "
                          "in '%s'.\r\n", dir->c_str(), moved.c_str());
    if (!SetRegValue(kRegistryKey.c_str(), IDX_REG_INDEX_LOCATION, moved)) return false;
    *dir = moved;
    return true;
}

// The searchable index kept from the last search when it is still the
// current state of the directory at `path`; a kept index that is not is
// closed. Between searches another process may commit, swap or rebuild: the
// parameter file is replaced whenever that happens, and the kept index holds
// its own parameter file open, so a path naming that file again proves that
// nothing it reads has changed.
std::unique_ptr<wx7_index> take_kept(IdxState* state, const std::string& path) {
    if (!state) return nullptr;
    std::unique_ptr<wx7_index> kept = std::move(state->kept);
    if (kept && kept->dir == path && wx7_index_current(kept.get())) return kept;
    if (kept) wx7_index_close(std::move(kept));
    return nullptr;
}

}  // namespace

void IdxForgetSearchIndex() {
    IdxState* state = g_idx.state.get();
    if (state && state->kept) wx7_index_close(std::move(state->kept));
}

IdxState* IdxGetState() { return g_idx.state.get(); }
int IdxGetSequence() { return g_idx.sequence; }
void IdxSetSequence(int value) { g_idx.sequence = value; }
void IdxSetSearchObject(const void* search) { g_idx.search = search; }
const char* IdxRegistryKey() { return kRegistryKey.c_str(); }

std::string IdxDirectoryPath(const std::string& setting) { return plat::cp1252_to_utf8(setting); }

void IdxSetDebug(int on) {
    if (g_idx.debug) *g_idx.debug = on;
}

int IdxGetDebug() { return g_idx.debug ? *g_idx.debug : 0; }

std::string IdxLoadString(std::uint32_t id) { return g_idx.strings.get(id); }

void* IdxOpen(std::uint32_t type, std::uint32_t creation) {
    IdxState* state = g_idx.state.get();
    if (!state) return nullptr;
    IdxLoadCharTables();
    state->last_error = 0;
    std::string dir;
    if (type == IDX_TYPE_SEARCH) {
        if (creation == IDX_OPEN_EXISTING) {
            if (state->doclist) wx7_doclist_release(state->doclist);
            state->doclist = nullptr;
            state->index.reset();
            return IdxPlaceholderHandle();
        }
        if (creation != IDX_OPEN_SEARCH) {
            IDX_LOG("IDX", "IdxOpen: Internal error - incorrect parameters. You want to use a search index but not "
                           "open the existing index.\r\n");
            return nullptr;
        }
        if (!read_location(IDX_REG_SEARCH_LOCATION, &dir)) {
            IDX_LOG("IDX", "IdxOpen: Could not open the Personal Orvane searchable database.  Check your registry.\r\n");
            return nullptr;
        }
    } else if (type == IDX_TYPE_INDEX) {
        state->pending = 0;
        if (creation != IDX_CREATE_NEW && creation != IDX_CREATE_ALWAYS && creation != IDX_OPEN_EXISTING &&
            creation != IDX_OPEN_ALWAYS) {
            IDX_LOG("IDX", "IdxOpen: Internal error - incorrect parameters. You tried to open an index with a "
                           "incorrect creation type. Only four creation types exist.\r\n");
            return nullptr;
        }
        if (!read_location(IDX_REG_INDEX_LOCATION, &dir)) {
            IDX_LOG("IDX", "IdxOpen: Could not open the Personal Orvane index database.  Check your registry.\r\n");
            return nullptr;
        }
        if (!separate_build_directory(&dir)) return nullptr;
    } else {
        IDX_LOG("IDX", "IdxOpen: Internal error - incorrect parameters. You tried to open an incorrect index type. "
                       "Only two index types exist.\r\n");
        return nullptr;
    }

    // A second open replaces the first: its pending documents are committed.
    if (state->index) IdxClose(state);

    const std::string path = IdxDirectoryPath(dir);
    std::int32_t version = 0;
    std::unique_ptr<wx7_index> index;
    if (type == IDX_TYPE_SEARCH) {
        index = take_kept(state, path);
        if (index) version = index->version;
    } else {
        // A writer in this process must not find files held open by it.
        IdxForgetSearchIndex();
    }
    if (!index) index = open_or_create_directory(dir, path, creation == IDX_CREATE_ALWAYS, &version);
    if (creation == IDX_CREATE_NEW && version > 0) {
        IDX_LOG("IDX", "IdxOpen: Could not create new database in '%s' - one already exists.\r\n", dir.c_str());
        return nullptr;
    }
    if (creation == IDX_CREATE_ALWAYS && version > 0) {
        // The backup goes first so that nothing can bring the old dataset back.
        wx7_os_delete(wx7_index_dataset_path(path) + WX7_DATASET_OLD);
        wx7_index_destroy(std::move(index));
        index = wx7_index_open(path, true, &version);
        if (!index) throw plat::FileException(plat::FileException::badPath, -1, dir);
        if (version > 0) {  // the old parameter file could not be deleted
            IDX_LOG("IDX", "IdxOpen: Could not create new database in '%s' - one already exists.\r\n", dir.c_str());
            return nullptr;
        }
    }
    if (type == IDX_TYPE_SEARCH) {
        if (version == 0) {
            state->location = 0;
            state->last_error = IDX_E_NOINDEX;
            return nullptr;
        }
        wx7_index_mode(index.get(), WX7_MODE_SEARCH);
    } else if (version == 0) {
        wx7_index_mode(index.get(), WX7_MODE_INCREMENTAL);
    }
    state->index = std::move(index);
    state->searchable = type == IDX_TYPE_SEARCH;
    state->version = version;
    state->doclist = nullptr;
    state->location = -1;
    g_idx.sequence = 1;
    return state;
}

int IdxClose(void* handle) {
    IdxState* state = g_idx.state.get();
    if (g_idx.sequence != 1) IDX_LOG_ALWAYS("IDX", "ERROR: Missing call to enddoc. (state=%d).", g_idx.sequence);
    if (handle == IdxPlaceholderHandle()) return 1;
    if (!state || (handle != state && (handle == nullptr || handle != g_idx.search))) {
        IDX_LOG("IDX", "IdxClose: Internal error - couldn't make the pending set visible.\r\n");
        return 0;
    }
    if (!state->index) {
        // Nothing open (a search index opened as placeholder, or closed already).
        g_idx.sequence = 0;
        return 1;
    }
    if (!IdxMakeStable(true)) return 0;
    if (state->doclist) {
        wx7_doclist_release(state->doclist);
        state->doclist = nullptr;
    }
    // The searchable index stays open for the next search while it is current.
    if (state->searchable && wx7_index_current(state->index.get()))
        state->kept = std::move(state->index);
    else
        wx7_index_close(std::move(state->index));
    state->location = 0;
    g_idx.sequence = 0;
    return 1;
}

int IdxIndexExists() {
    void* lock = IdxLock();
    if (!lock) return 0;
    // Released on every way out: an abort thrown while reading the parameter
    // file must not leave the index mutex held by this process.
    struct Release {
        void* lock;
        ~Release() {
            if (!IdxUnlock(lock)) IDX_LOG("IDX", "IdxIndexExists: Could not perform unlock.\r\n");
        }
    } release{lock};
    int exists = 0;
    std::string dir;
    if (!read_location(IDX_REG_SEARCH_LOCATION, &dir)) {
        IDX_LOG("IDX", "IdxIndexExists: Registry key is invalid.\r\n");
    } else {
        const std::string path = IdxDirectoryPath(dir);
        std::int32_t version = 0;
        if (std::unique_ptr<wx7_index> kept = take_kept(g_idx.state.get(), path)) {
            exists = kept->version != 0;
            g_idx.state->kept = std::move(kept);
        } else if (auto index = wx7_index_open(path, true, &version)) {
            wx7_index_close(std::move(index));
            exists = version != 0;
        }
    }
    return exists;
}
