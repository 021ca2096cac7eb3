// The local reading of entries' DOS times, in zones with summer time: known instants on both sides
// of the changes, and every DOS time of the days of change the same as the C library's own
// conversion of that one time.
#include "extract/entry_time.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                 minute << 5 | second / 2);
}

std::optional<int64_t> ModificationTime(uint32_t dosDateTime) {
    archive_entry_info info{};
    info.dos_date_time = dosDateTime;
    return EntryModificationTime(info, {});
}

// The zone for as long as this lives.
class Zone {
public:
    explicit Zone(const char* zone) {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        SetEnvironment("TZ", zone);
        tzset();
    }
    ~Zone() {
        if (m_previous)
            SetEnvironment("TZ", *m_previous);
        else
            UnsetEnvironment("TZ");
        tzset();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Central European rules, with no zone file needed.
const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(EntryTime, DosTimesAreLocalOnEitherSideOfSummerTime) {
    struct Case {
        const char* name;
        uint32_t dos;
        int64_t utc;
    };
    const Case cases[] = {
        {"winter", DosDateTime(2015, 1, 15, 12, 0, 0), 1421319600},
        {"summer", DosDateTime(2015, 6, 1, 12, 34, 56), 1433154896},
        {"last winter time in March", DosDateTime(2015, 3, 29, 1, 59, 58), 1427590798},
        {"first summer hour", DosDateTime(2015, 3, 29, 3, 0, 0), 1427590800},
        {"within the first summer hour", DosDateTime(2015, 3, 29, 3, 30, 0), 1427592600},
        {"last summer time before the repeated hour", DosDateTime(2015, 10, 25, 1, 59, 58),
         1445731198},
        {"after the repeated hour", DosDateTime(2015, 10, 25, 3, 0, 0), 1445738400},
        {"end of the hour after", DosDateTime(2015, 10, 25, 3, 59, 58), 1445741998},
    };
    // Twice, so that a second reading of the same hours is as right as the first.
    const Zone zone(kCentralEurope);
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ModificationTime(c.dos), c.utc);
        }
    }
}

// A time read under one zone is read again under the next.
TEST(EntryTime, AChangeOfZoneIsFollowed) {
    const uint32_t noon = DosDateTime(2015, 6, 1, 12, 0, 0);
    {
        const Zone zone("EST5");
        EXPECT_EQ(ModificationTime(noon), 1433178000);
    }
    {
        const Zone zone(kCentralEurope);
        EXPECT_EQ(ModificationTime(noon), 1433152800);
    }
}

std::optional<int64_t> LibraryLocalTime(int year, int month, int day, int hour, int minute,
                                        int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t converted = std::mktime(&local);
    if (converted == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<int64_t>(converted);
}

// Every DOS time of the days around each change, in zones that change at the hour, at the half
// hour, and by half an hour.
TEST(EntryTime, EveryTimeOfTheDaysOfChangeAsTheLibraryReadsIt) {
    struct Day {
        int year, month, day;
    };
    struct Case {
        const char* zone;
        Day days[2];
    };
    const Case cases[] = {
        {kCentralEurope, {{2015, 3, 29}, {2015, 10, 25}}},
        {"XST-1XDT,M3.5.0/2:30,M10.5.0/2:30", {{2015, 3, 29}, {2015, 10, 25}}},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", {{2015, 10, 4}, {2015, 4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const Zone zone(c.zone);
        for (const Day& d : c.days) {
            for (int day = d.day - 1; day <= d.day + 1; ++day) {
                for (int second = 0; second < 24 * 3600; second += 2) {
                    const int hour = second / 3600;
                    const int minute = second / 60 % 60;
                    const int secondOfMinute = second % 60;
                    ASSERT_EQ(ModificationTime(
                                  DosDateTime(d.year, d.month, day, hour, minute, secondOfMinute)),
                              LibraryLocalTime(d.year, d.month, day, hour, minute, secondOfMinute))
                        << d.year << "-" << d.month << "-" << day << " " << hour << ":" << minute
                        << ":" << secondOfMinute;
                }
            }
        }
    }
}

} // namespace
