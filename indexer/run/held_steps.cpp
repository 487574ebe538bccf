#include "held_steps.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/exceptions.h"

CHeldSteps::CHeldSteps(std::string spillDirectory, std::size_t budget, std::int64_t spillBudget)
    : m_spillDirectory(std::move(spillDirectory)), m_budget(budget), m_spillBudget(spillBudget) {}

CHeldSteps::~CHeldSteps() {
    if (m_spillFile >= 0) ::close(m_spillFile);
}

bool CHeldSteps::OpenSpill() {
    if (!m_spillUsable) return false;
    if (m_spillFile >= 0) return true;
    if (m_spillDirectory.empty()) return false;
    // Without a name nobody else can open it, and it vanishes with the
    // process however the run ends.
    m_spillFile = ::open(m_spillDirectory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_spillFile < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string path = m_spillDirectory + "/held-steps-XXXXXX";
        m_spillFile = ::mkostemp(path.data(), O_CLOEXEC);
        if (m_spillFile >= 0) ::unlink(path.c_str());
    }
    // The index being built needs the same disk: the file never takes more
    // than a quarter of the room it found there.
    struct statvfs disk;
    if (m_spillFile >= 0 && ::fstatvfs(m_spillFile, &disk) == 0)
        m_spillBudget = std::min<std::int64_t>(
            m_spillBudget, static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize) / 4);
    m_spillUsable = m_spillFile >= 0;
    return m_spillUsable;
}

std::int64_t CHeldSteps::ReserveSpill(std::size_t size) {
    const auto length = static_cast<std::int64_t>(size);
    if (m_spillEnd + length > m_spillBudget || !OpenSpill()) return -1;
    const std::int64_t offset = m_spillEnd;
    m_spillEnd += length;
    m_spilled += size;
    m_spillPeak = std::max(m_spillPeak, m_spillEnd);
    return offset;
}

bool CHeldSteps::ReleaseSpill(std::size_t size) {
    m_spilled -= size;
    // Nothing in it is needed and no write is under way: start again at the
    // beginning, and give the disk its blocks back.
    if (m_spilled > 0 || m_spillEnd == 0) return false;
    m_spillEnd = 0;
    if (::ftruncate(m_spillFile, 0) != 0) m_spillUsable = false;
    return true;
}

bool CHeldSteps::WriteSpill(std::int64_t offset, const std::vector<unsigned char>& bytes) const {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::pwrite(m_spillFile, bytes.data() + done, bytes.size() - done,
                                       offset + static_cast<std::int64_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void CHeldSteps::ReadSpill(std::int64_t offset, std::size_t size, std::vector<unsigned char>& into) const {
    into.resize(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(m_spillFile, into.data() + done, size - done, offset + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw plat::FileException(plat::FileException::hardIO, got < 0 ? errno : -1, "held steps");
        done += static_cast<std::size_t>(got);
    }
}
