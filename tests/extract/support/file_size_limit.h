// A disk that fills up, without a special file system: the process's file size limit makes a
// write beyond it short and the next one fail (EFBIG), as ENOSPC would.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_FILE_SIZE_LIMIT_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

class FileSizeLimit {
public:
    // 0 leaves the limit alone.
    explicit FileSizeLimit(uint64_t bytes) : m_active(bytes != 0) {
        if (!m_active)
            return;
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        if (!m_active)
            return;
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    bool m_active;
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

#endif
