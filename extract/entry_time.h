// The modification time an entry records, as the peers restore it: the extended timestamp field
// (0x5455, Unix time, written by Info-ZIP's zip and others) when it carries the modification
// time, otherwise the DOS date and time, which is local time.
#ifndef ORVANE_EXTRACT_ENTRY_TIME_H
#define ORVANE_EXTRACT_ENTRY_TIME_H

#include "archive/archive.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Seconds since the Unix epoch; nothing when neither form names a valid time. `extraField` is
// the entry's central extra field (empty when it cannot be read).
std::optional<int64_t> EntryModificationTime(const archive_entry_info& info,
                                             std::string_view extraField);

#endif
