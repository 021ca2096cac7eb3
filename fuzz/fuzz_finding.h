// Findings of the fuzz target beyond what the sanitizers catch: results that must agree and do
// not, or a promise of the reader's header that does not hold. A finding stops the process with
// a trap, so libFuzzer keeps the input as a crash and the test suite's smoke run fails.
#ifndef ORVANE_FUZZ_FUZZ_FINDING_H
#define ORVANE_FUZZ_FUZZ_FINDING_H

#include <cstdint>
#include <cstdio>

[[noreturn]] inline void report_finding(const char* what, uint64_t entry) {
    std::fprintf(stderr, "archive fuzz finding at entry %llu: %s\n",
                 static_cast<unsigned long long>(entry), what);
    __builtin_trap();
}

inline void require(bool holds, const char* what, uint64_t entry) {
    if (!holds) {
        report_finding(what, entry);
    }
}

#endif
