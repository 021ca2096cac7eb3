#include "extract/entry_time.h"

#include "archive/dos_time.h"

#include <ctime>

namespace {

constexpr uint16_t kExtendedTimestampId = 0x5455;
constexpr unsigned char kHasModificationTime = 0x01;

uint32_t LittleEndian(std::string_view bytes, size_t at, size_t length) {
    uint32_t value = 0;
    for (size_t i = length; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The modification time of the extended timestamp field: a flags byte, then, when its bit 0 is
// set, the time as a signed 32-bit count of seconds. A field cut short counts as none.
std::optional<int64_t> ExtendedTimestamp(std::string_view extra) {
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const uint32_t id = LittleEndian(extra, at, 2);
        const size_t size = LittleEndian(extra, at + 2, 2);
        const std::string_view data = extra.substr(at + 4, size);
        if (data.size() < size)
            break;
        if (id == kExtendedTimestampId && size >= 5 &&
            (static_cast<unsigned char>(data[0]) & kHasModificationTime) != 0)
            return static_cast<int32_t>(LittleEndian(data, 1, 4));
        at += 4 + size;
    }
    return std::nullopt;
}

std::optional<int64_t> DosTime(uint32_t dateTime) {
    const archive_time time = dos_time_fields(dateTime);
    if (time.month > 11 || time.day < 1 || time.day > 31 || time.hours > 23 || time.minutes > 59 ||
        time.seconds > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_year = static_cast<int>(time.year) - 1900;
    local.tm_mon = static_cast<int>(time.month);
    local.tm_mday = static_cast<int>(time.day);
    local.tm_hour = static_cast<int>(time.hours);
    local.tm_min = static_cast<int>(time.minutes);
    local.tm_sec = static_cast<int>(time.seconds);
    // The zone's own rule decides whether summer time applied on that day.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

} // namespace

std::optional<int64_t> EntryModificationTime(const archive_entry_info& info,
                                             std::string_view extraField) {
    if (const std::optional<int64_t> extended = ExtendedTimestamp(extraField))
        return extended;
    return DosTime(info.dos_date_time);
}
