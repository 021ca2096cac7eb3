// File descriptors with their ownership in the type: UniqueFd closes the one it owns when it goes,
// so an early return cannot leak it or close it twice; BorrowedFd names one that a UniqueFd
// elsewhere owns, and is never closed through.
#ifndef ORVANE_EXTRACT_FILE_DESCRIPTOR_H
#define ORVANE_EXTRACT_FILE_DESCRIPTOR_H

#include <unistd.h>

#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes the one owned (if any) and owns `fd` instead.
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }
    // Closes it and says whether the close succeeded: the last report of a file system that
    // reports late, such as a full disk on a network file system.
    bool Close() { return IsOpen() && close(Release()) == 0; }

private:
    int Release() { return std::exchange(m_fd, -1); }

    int m_fd = -1;
};

// Valid for as long as the UniqueFd that it was taken from keeps its descriptor.
class BorrowedFd {
public:
    BorrowedFd() = default;
    explicit BorrowedFd(const UniqueFd& owner) : m_fd(owner.Get()) {}

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

#endif
