// Finding the end of the central directory: the classic end record, and the ZIP64 end record
// through its locator. Both look only at the last 0xFFFF bytes of the file.
#ifndef ORVANE_ARCHIVE_END_RECORD_SEARCH_H
#define ORVANE_ARCHIVE_END_RECORD_SEARCH_H

#include "archive/archive.h"

#include <cstdint>

// File position of the classic end record nearest the end of the file, or 0 when there is none.
// A record at position 0 is no record: an archive has at least its central directory before it.
uint64_t find_end_record(const archive_io_table& io, void* stream);

// File position of the ZIP64 end record that a locator in the tail points to, or 0 when there is
// no locator or it does not lead to a single-disk ZIP64 end record.
uint64_t find_zip64_end_record(const archive_io_table& io, void* stream);

#endif
