// Makes a system call of the write path fail, or runs a step just before it, from inside the
// target directory: no file system fails an fsync, a close or a rename at the wanted moment, and
// no race at a file's place can be timed by hand. The test binary links these calls through
// wrappers (the linker's --wrap): unarmed, they only make the real call.
#ifndef ORVANE_TESTS_SUPPORT_SYSTEM_CALL_FAULTS_H
#define ORVANE_TESTS_SUPPORT_SYSTEM_CALL_FAULTS_H

#include <functional>
#include <string>
#include <vector>

enum class SystemCall { openat, fsync, close, renameat, linkat };

struct SystemCallFault {
    SystemCall call;
    // The file the call is about: the name opened, the new name of a rename or a link, and for
    // fsync and close the last component of the descriptor's path. A trailing "*" matches any rest.
    std::string name;
    // The first matching call fails with this error number (a failed close still closes)...
    int error = 0;
    // ...or, without an error, this runs just before it and the call goes ahead.
    std::function<void()> before = {};
};

// Armed for its lifetime; each fault acts once, on the first call that matches it.
class ArmedSystemCallFaults {
public:
    explicit ArmedSystemCallFaults(std::vector<SystemCallFault> faults);
    ~ArmedSystemCallFaults();
    ArmedSystemCallFaults(const ArmedSystemCallFaults&) = delete;
    ArmedSystemCallFaults& operator=(const ArmedSystemCallFaults&) = delete;

    // Whether every fault was reached.
    bool AllFired() const;
};

#endif
