// The DOS date and time of an entry split into its fields, with no range checks: a stored month
// of 0 comes out as 0xFFFFFFFF.
#ifndef ORVANE_ARCHIVE_DOS_TIME_H
#define ORVANE_ARCHIVE_DOS_TIME_H

#include "archive/archive.h"

#include <cstdint>

inline archive_time dos_time_fields(uint32_t date_time) {
    archive_time time;
    time.seconds = 2 * (date_time & 0x1F);
    time.minutes = (date_time >> 5) & 0x3F;
    time.hours = (date_time >> 11) & 0x1F;
    time.day = (date_time >> 16) & 0x1F;
    time.month = ((date_time >> 21) & 0x0F) - 1;
    time.year = ((date_time >> 25) & 0x7F) + 1980;
    return time;
}

#endif
