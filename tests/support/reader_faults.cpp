/*
 * Holds one armed fault and one slowdown in file-scope globals that the constructors set and the
 * destructors reset, and routes four archive reader functions through __wrap_ versions that ask
 * Take before calling the __real_ ones. Since the state is global, a second ArmedReaderFault or
 * SlowReaderCalls replaces the first, and destroying either one clears it.
 */
#include "tests/support/reader_faults.h"

#include "archive/archive.h"

#include <thread>

namespace {

struct Armed {
    ReaderFault fault;
    // Counts only calls of the armed kind, from arming on; fired stops the count after the one
    // failure.
    int calls = 0;
    bool fired = false;
};

Armed g_armed;

struct Slowed {
    ReaderCall call = ReaderCall::none;
    std::chrono::milliseconds delay{0};
};

Slowed g_slowed;

// True when this call is the armed one; `result` is then what it returns.
bool Take(ReaderCall call, int& result) {
    // The delay applies to every call of the slowed kind, including the one that then fails.
    if (g_slowed.call == call)
        std::this_thread::sleep_for(g_slowed.delay);
    if (g_armed.fault.call != call || g_armed.fired)
        return false;
    // With nth = 2 the first call passes, the second returns the armed result, and later ones pass
    // because fired is set; an nth of 0 never fires.
    if (++g_armed.calls != g_armed.fault.nth)
        return false;
    g_armed.fired = true;
    result = g_armed.fault.result;
    return true;
}

} // namespace

ArmedReaderFault::ArmedReaderFault(const ReaderFault& fault) {
    // Armed{fault} starts calls at zero and fired at false, so counting begins with this object.
    g_armed = Armed{fault};
}

ArmedReaderFault::~ArmedReaderFault() {
    g_armed = Armed{};
}

bool ArmedReaderFault::Fired() const {
    return g_armed.fired;
}

SlowReaderCalls::SlowReaderCalls(ReaderCall call, std::chrono::milliseconds delay) {
    g_slowed = Slowed{call, delay};
}

SlowReaderCalls::~SlowReaderCalls() {
    g_slowed = Slowed{};
}

extern "C" {

int __real_archive_get_global_info(archive_handle* archive, archive_global_info* info);
int __real_archive_get_entry_info(archive_handle* archive, archive_entry_info* info, char* name,
                                  uint32_t name_size, void* extra, uint32_t extra_size,
                                  char* comment, uint32_t comment_size);
int __real_archive_next_entry(archive_handle* archive);
int __real_archive_read_entry(archive_handle* archive, void* buffer, uint32_t length);

int __wrap_archive_get_global_info(archive_handle* archive, archive_global_info* info) {
    int result;
    // result is read only when Take returned true and set it.
    return Take(ReaderCall::globalInfo, result) ? result
                                                : __real_archive_get_global_info(archive, info);
}

int __wrap_archive_get_entry_info(archive_handle* archive, archive_entry_info* info, char* name,
                                  uint32_t name_size, void* extra, uint32_t extra_size,
                                  char* comment, uint32_t comment_size) {
    int result;
    if (Take(ReaderCall::entryInfo, result))
        return result;
    return __real_archive_get_entry_info(archive, info, name, name_size, extra, extra_size, comment,
                                         comment_size);
}

int __wrap_archive_next_entry(archive_handle* archive) {
    int result;
    return Take(ReaderCall::nextEntry, result) ? result : __real_archive_next_entry(archive);
}

int __wrap_archive_read_entry(archive_handle* archive, void* buffer, uint32_t length) {
    int result;
    return Take(ReaderCall::readEntry, result) ? result
                                               : __real_archive_read_entry(archive, buffer, length);
}

} // extern "C"
