#include "extract/entry_time.h"

#include "archive/dos_time.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>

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

// The DOS fields read as local time, at these minutes and seconds of their hour.
std::optional<int64_t> LocalTime(const archive_time& time, uint32_t minutes, uint32_t seconds) {
    std::tm local{};
    local.tm_year = static_cast<int>(time.year) - 1900;
    local.tm_mon = static_cast<int>(time.month);
    local.tm_mday = static_cast<int>(time.day);
    local.tm_hour = static_cast<int>(time.hours);
    local.tm_min = static_cast<int>(minutes);
    local.tm_sec = static_cast<int>(seconds);
    // The zone's own rule decides whether summer time applied on that day.
    local.tm_isdst = -1;
    const std::time_t converted = std::mktime(&local);
    if (converted == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<int64_t>(converted);
}

#ifndef _WIN32
// mktime looks at the zone again on every call (a stat of /etc/localtime where TZ names no
// rule), which costs more than the writing of a small file. Away from the zone's changes an hour
// of local time has one offset from UTC: such an hour is converted once, and a time in it is
// counted from the hour's start. An hour within a day of a change (where local times may be
// missing or repeated) is converted time by time, as before. A change of TZ starts again.
class LocalHours {
public:
    std::optional<int64_t> Convert(uint32_t dateTime, const archive_time& time) {
        FollowZone();
        // The DOS date and hour: the bits above the minutes.
        const uint32_t hour = dateTime >> 11;
        auto found = m_starts.find(hour);
        if (found == m_starts.end()) {
            if (m_starts.size() >= kKeptHours)
                m_starts.clear();
            const std::optional<int64_t> start = LocalTime(time, 0, 0);
            const bool plain = start && OneOffsetAround(*start);
            found = m_starts.emplace(hour, plain ? start : std::nullopt).first;
        }
        if (found->second)
            return *found->second + time.minutes * 60 + time.seconds;
        return LocalTime(time, time.minutes, time.seconds);
    }

private:
    static constexpr size_t kKeptHours = 4096;
    static constexpr int64_t kDay = 24 * 60 * 60;

    // The zone's offset from UTC at that instant; localtime_r reads the zone only once.
    static std::optional<long> OffsetAt(int64_t instant) {
        const std::time_t at = static_cast<std::time_t>(instant);
        std::tm local{};
        if (localtime_r(&at, &local) == nullptr)
            return std::nullopt;
        return local.tm_gmtoff;
    }

    static bool OneOffsetAround(int64_t start) {
        const std::optional<long> offset = OffsetAt(start);
        return offset && OffsetAt(start - kDay) == offset && OffsetAt(start + kDay) == offset;
    }

    void FollowZone() {
        const char* zone = std::getenv("TZ");
        const bool same = zone == nullptr ? !m_zone : m_zone && *m_zone == zone;
        if (same)
            return;
        m_zone = zone == nullptr ? std::nullopt : std::optional<std::string>(zone);
        m_starts.clear();
    }

    std::optional<std::string> m_zone;
    std::unordered_map<uint32_t, std::optional<int64_t>> m_starts;
};
#endif

std::optional<int64_t> DosTime(uint32_t dateTime) {
    const archive_time time = dos_time_fields(dateTime);
    if (time.month > 11 || time.day < 1 || time.day > 31 || time.hours > 23 || time.minutes > 59 ||
        time.seconds > 59)
        return std::nullopt;
#ifdef _WIN32
    // Windows reads no zone file per call.
    return LocalTime(time, time.minutes, time.seconds);
#else
    // One per thread: each pass runs on one.
    thread_local LocalHours hours;
    return hours.Convert(dateTime, time);
#endif
}

} // namespace

std::optional<int64_t> EntryModificationTime(const archive_entry_info& info,
                                             std::string_view extraField) {
    if (const std::optional<int64_t> extended = ExtendedTimestamp(extraField))
        return extended;
    return DosTime(info.dos_date_time);
}
