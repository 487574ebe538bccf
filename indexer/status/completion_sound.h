// The sound played when a run completes: the file named by the default value
// of the current user's sound-scheme entry "AppEvents\Schemes\Apps\Orvane
// Search\My Computer\Index Finished\.Current", played by whichever of the
// desktop's sound players is installed.
#pragma once

#include <string>

inline constexpr const char* INDEX_FINISHED_SOUND_KEY =
    "AppEvents\\Schemes\\Apps\\Orvane Search\\My Computer\\Index Finished\\.Current";

// The file to play: the scheme entry's file when it names an existing file
// by an absolute path, else the desktop's default sound ("" when there is
// none). A file-system path (UTF-8).
std::string CompletionSoundFile();

// Starts a player on the file and returns without waiting; false when
// there is no file or no player (then nothing is heard).
bool PlayCompletionSound();
