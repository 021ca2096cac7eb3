/*
 * Wraps openat, openat64, fsync, close, renameat and linkat so that armed faults can make one
 * matching call fail with an errno or run a step just before it. The constructor replaces g_armed
 * with the given faults and the destructor empties it. Each wrapper first asks AnyArmed for its
 * call kind, so the descriptor's name is looked up for fsync and close only while an unfired fault
 * of that kind remains. Take then acts on the first unfired fault whose name pattern matches.
 */
#include "tests/support/system_call_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>

namespace {

struct Armed {
    SystemCallFault fault;
    bool fired = false;
};

std::vector<Armed> g_armed;

bool NameMatches(const std::string& pattern, const std::string& name) {
    // A trailing '*' makes the pattern a prefix: "part*" matches "part" and "part.tmp", a lone "*"
    // matches every name, and an empty pattern matches only an empty name.
    if (!pattern.empty() && pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return name == pattern;
}

// The last component of the path that the descriptor was opened by.
std::string NameOfDescriptor(int fd) {
    char path[PATH_MAX];
    const ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (length <= 0)
        return "";
    const std::string whole(path, static_cast<size_t>(length));
    // With no '/', rfind gives npos, and npos + 1 wraps to 0, keeping the whole string.
    return whole.substr(whole.rfind('/') + 1);
}

// Runs the step of a matching fault that runs before the call; true, with errno set, when the
// call is to fail instead.
bool Take(SystemCall call, const std::string& name) {
    for (Armed& armed : g_armed) {
        if (armed.fired || armed.fault.call != call || !NameMatches(armed.fault.name, name))
            continue;
        // Marked fired before its step runs, so a call made by the step itself does not match this
        // fault again.
        armed.fired = true;
        if (armed.fault.before)
            armed.fault.before();
        // A fault without an error only runs its step and lets the call go ahead; the loop stops
        // here, so a second matching fault waits for a later call.
        if (armed.fault.error == 0)
            return false;
        errno = armed.fault.error;
        return true;
    }
    return false;
}

bool AnyArmed(SystemCall call) {
    for (const Armed& armed : g_armed) {
        if (!armed.fired && armed.fault.call == call)
            return true;
    }
    return false;
}

using OpenAtCall = int (*)(int directory, const char* name, int flags, ...);

// openat and openat64 alike: fails as armed, or makes the real call. The mode argument is there
// only when the call may create a file.
int OpenAt(OpenAtCall real, int directory, const char* name, int flags, va_list arguments) {
    if (AnyArmed(SystemCall::openat) && Take(SystemCall::openat, name))
        return -1;
    // The mode is read from the variable arguments only with O_CREAT or O_TMPFILE; O_TMPFILE is
    // compared whole because it includes the directory flag bits.
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE)
        return real(directory, name, flags);
    return real(directory, name, flags, static_cast<mode_t>(va_arg(arguments, int)));
}

} // namespace

ArmedSystemCallFaults::ArmedSystemCallFaults(std::vector<SystemCallFault> faults) {
    // Clearing first means a new set replaces any faults still armed by another object.
    g_armed.clear();
    for (SystemCallFault& fault : faults)
        g_armed.push_back({std::move(fault)});
}

ArmedSystemCallFaults::~ArmedSystemCallFaults() {
    g_armed.clear();
}

bool ArmedSystemCallFaults::AllFired() const {
    for (const Armed& armed : g_armed) {
        if (!armed.fired)
            return false;
    }
    return true;
}

extern "C" {

int __real_openat(int directory, const char* name, int flags, ...);
int __real_openat64(int directory, const char* name, int flags, ...);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_renameat(int fromDirectory, const char* from, int toDirectory, const char* to);
int __real_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);

int __wrap_openat(int directory, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenAt(__real_openat, directory, name, flags, arguments);
    va_end(arguments);
    return fd;
}

int __wrap_openat64(int directory, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenAt(__real_openat64, directory, name, flags, arguments);
    va_end(arguments);
    return fd;
}

int __wrap_fsync(int fd) {
    if (AnyArmed(SystemCall::fsync) && Take(SystemCall::fsync, NameOfDescriptor(fd)))
        return -1;
    return __real_fsync(fd);
}

int __wrap_close(int fd) {
    if (AnyArmed(SystemCall::close) && Take(SystemCall::close, NameOfDescriptor(fd))) {
        // errno is saved across the real close, which may change it; the descriptor is still
        // closed, as the header promises for a failed close.
        const int error = errno;
        __real_close(fd);
        errno = error;
        return -1;
    }
    return __real_close(fd);
}

int __wrap_renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    // Rename and link faults are matched against the new name exactly as passed to the call, not
    // its last component.
    if (AnyArmed(SystemCall::renameat) && Take(SystemCall::renameat, to))
        return -1;
    return __real_renameat(fromDirectory, from, toDirectory, to);
}

int __wrap_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    if (AnyArmed(SystemCall::linkat) && Take(SystemCall::linkat, to))
        return -1;
    return __real_linkat(fromDirectory, from, toDirectory, to, flags);
}

} // extern "C"
