// The shell's icons: freedesktop icon names handed around as small indexes,
// and the icon of a file from the shared MIME database.
//
// Agents report icons as indexes; windows turn them back into names and load
// the themed icon. Indexes are process-wide and stable for the life of the
// process.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The index of an icon name, registering it on first use.
int icon_index(std::string_view icon_name);

// The name behind an index ("" for an index never handed out).
std::string icon_name(int index);

// The MIME type of a file: by its name from the shared MIME database's
// globs; a directory is "inode/directory"; a file no glob matches is
// "application/x-executable" when executable, "text/plain" when its first
// bytes are text, else "application/octet-stream".
std::string mime_type_for_file(std::string_view path);

// The MIME type of a file of this name by the database's globs alone; ""
// when no glob matches.
std::string mime_type_for_name(std::string_view name);

// The database's description of a MIME type ("PDF document"), in English;
// "" when the database has none.
std::string mime_type_description(std::string_view type);

// The generic icon name for a file: "folder" for directories, the database's
// generic icon of its type, else "<media>-x-generic" for the media that have
// one, else "unknown".
std::string mime_icon_name(std::string_view path);

// The same for a MIME type ("text/html", "image/png", ...) given as such.
std::string mime_type_icon_name(std::string_view type);

}  // namespace plat
