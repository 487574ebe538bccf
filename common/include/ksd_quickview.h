// Quick view of a found object, shared by the search window and the bridge:
// the temporary copy a viewer shows when the object is not a file of its
// own, and the viewer program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

// Copies the bytes of an object opened with rIoConnect into a new temporary
// file "KSD*.tmp" (mode 0600, in the system's temporary directory); its path,
// or "" with errno set when it cannot be made. The caller removes the file.
std::string CopyObjectToTemporary(void* io);

// Removes the copies "KSD*.tmp" of this user that earlier quick views left
// behind; other users' files and anything not a regular file stay.
void DeleteStaleObjectCopies();

// Starts the quick viewer on `file` (a file-system name): Quick View Plus
// when the settings store says where it is installed, else the
// installation's own viewer, which opens with `findText` (UTF-8, when not
// empty) in its find box. Null when neither starts.
std::unique_ptr<plat::Process> StartQuickViewer(const std::string& file, const std::string& findText = {});

// The installation's viewer's arguments: "--find TEXT FILE", or "FILE".
std::vector<std::string> QuickViewerArguments(const std::string& file, const std::string& findText);
