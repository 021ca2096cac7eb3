// Archives with one defect each, named for it, and where and how the reader must refuse them
// when walked with the binary password (see archive_walk.h). The defect table test asserts the
// outcomes; the fault-injecting I/O test and the fuzzer's seeds reuse the archives.
#ifndef ORVANE_TESTS_ARCHIVE_SUPPORT_DEFECT_CATALOGUE_H
#define ORVANE_TESTS_ARCHIVE_SUPPORT_DEFECT_CATALOGUE_H

#include "tests/archive/fixtures/byte_buffer.h"
#include "tests/archive/support/archive_walk.h"
#include "tests/archive/support/memory_source.h"

#include <climits>
#include <string>
#include <vector>

// Where the reader may pick its negative code itself.
constexpr int kAnyNegative = INT_MIN;

struct DefectCase {
    std::string name;
    zipfix::Bytes archive;
    Stage stage; // where the walk must stop; done for hostile shapes that must merely not hurt
    int code;    // ignored for archive_open, which only says null
    // A defect of the medium rather than of the archive: every byte of a sound archive lies
    // before its central directory, so a read of entry data can come up short only this way.
    SourceFaults faults = {};
};

std::vector<DefectCase> defect_catalogue();

#endif
