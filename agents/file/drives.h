// What stands for the drives of the machine: the mount points of real file
// systems. Pseudo file systems (proc, sysfs, tmpfs and the like) are no
// drives, and their mount points are never walked.
#pragma once

#include <string>
#include <vector>

// The display name of the computer item, which as a root's "Path" stands
// for all drives.
inline constexpr const char* kComputerName = "Computer";

struct MountPoints {
    std::vector<std::string> drives;  // real file systems, in mount order, each once
    std::vector<std::string> pseudo;  // pseudo file systems
};

// Reads the process's mount table; empty lists when it cannot be read.
MountPoints read_mount_points();

// The trash directories of the user: $XDG_DATA_HOME/Trash (by default
// ~/.local/share/Trash) and ".Trash-<uid>" at the top of every drive.
std::vector<std::string> trash_directories(const std::vector<std::string>& drives);
