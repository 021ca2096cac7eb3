// Makes one call of the archive reader fail (or take its time) from inside a pass, where no archive
// can make it fail (the global info) or not at the wanted moment (a read in the middle of an
// entry). The test binary links the reader's functions through wrappers (the linker's --wrap):
// unarmed, they only call the real function.
#ifndef ORVANE_TESTS_SUPPORT_READER_FAULTS_H
#define ORVANE_TESTS_SUPPORT_READER_FAULTS_H

#include <chrono>

enum class ReaderCall { none, globalInfo, entryInfo, nextEntry, readEntry };

struct ReaderFault {
    ReaderCall call = ReaderCall::none;
    int nth = 0;    // the nth call from arming (1 = the first) fails
    int result = 0; // and returns this instead
};

// Armed for its lifetime.
class ArmedReaderFault {
public:
    explicit ArmedReaderFault(const ReaderFault& fault);
    ~ArmedReaderFault();
    ArmedReaderFault(const ArmedReaderFault&) = delete;
    ArmedReaderFault& operator=(const ArmedReaderFault&) = delete;

    // Whether the armed call was reached.
    bool Fired() const;
};

// For its lifetime every call of one kind takes at least this long: a pass that runs for seconds
// over an archive of a few kilobytes.
class SlowReaderCalls {
public:
    SlowReaderCalls(ReaderCall call, std::chrono::milliseconds delay);
    ~SlowReaderCalls();
    SlowReaderCalls(const SlowReaderCalls&) = delete;
    SlowReaderCalls& operator=(const SlowReaderCalls&) = delete;
};

#endif
