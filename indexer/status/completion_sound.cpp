#include "completion_sound.h"

#include <sys/stat.h>

#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/process.h"

namespace {

// What the desktop plays for a sound that cannot be found (the sound
// theme's "complete" event).
constexpr const char* kDefaultSounds[] = {
    "/usr/share/sounds/freedesktop/stereo/complete.oga",
    "/usr/share/sounds/freedesktop/stereo/bell.oga",
};

// Players in order of preference: PulseAudio, PipeWire, ALSA.
constexpr const char* kPlayers[] = {"paplay", "pw-play", "aplay"};

bool regular_file(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string CompletionSoundFile() {
    std::string named;
    if (GetRegValue(HKEY_CURRENT_USER, INDEX_FINISHED_SOUND_KEY, nullptr, named)) {
        // Only an absolute path: it never reads as a player's option, and
        // never depends on the directory the indexer was started in.
        const std::string path = plat::cp1252_to_utf8(named);
        if (!path.empty() && path[0] == '/' && regular_file(path)) return path;
    }
    for (const char* sound : kDefaultSounds)
        if (regular_file(sound)) return sound;
    return "";
}

bool PlayCompletionSound() {
    const std::string file = CompletionSoundFile();
    if (file.empty()) return false;
    for (const char* player : kPlayers)
        if (plat::spawn_program(player, {file})) return true;
    return false;
}
