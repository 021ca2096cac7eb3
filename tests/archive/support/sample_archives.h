// Sound archives from our own writer, one per shape the reader must handle: stored, deflated,
// bzip2, traditional and WinZip AES (every strength, AE-1 and AE-2), ZIP64, stub, data
// descriptor.
// Every encrypted entry uses the binary password.
#ifndef ORVANE_TESTS_ARCHIVE_SUPPORT_SAMPLE_ARCHIVES_H
#define ORVANE_TESTS_ARCHIVE_SUPPORT_SAMPLE_ARCHIVES_H

#include "tests/archive/fixtures/byte_buffer.h"

#include <string>
#include <vector>

struct SampleArchive {
    std::string name;
    zipfix::Bytes archive;
    std::vector<zipfix::Bytes> contents; // in archive order
};

std::vector<SampleArchive> sample_archives();

#endif
