// Entries whose data overlap, the shape of zip bombs that make a small archive extract to many
// times its size: an entry whose extent (local header to the end of its data) shares bytes with
// another's, or reaches into the central directory, fails to open with ARCHIVE_BAD_ZIP, while
// the listing still enumerates it and the handle serves the other entries. Python's zipfile,
// where it checks for overlaps, must agree.
#include "tests/archive/fixtures/raw_deflate.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/external_tool.h"
#include "tests/archive/support/memory_archive.h"
#include "tests/archive/support/memory_source.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace zipfix;

namespace {

constexpr int kOpens = ARCHIVE_OK;
constexpr int kRefused = ARCHIVE_BAD_ZIP;

struct OverlapCase {
    std::string name;
    Bytes bytes;
    std::vector<int> opens;  // the open result of each entry the listing reaches, in its order
    uint64_t hole = 0;       // zeros in front of the bytes, for offsets beyond 4 GiB
    bool for_zipfile = true; // false where zipfile cannot list the archive
};

void PrintTo(const OverlapCase& c, std::ostream* out) {
    *out << c.name;
}

EntryPlan stored(std::string_view name, Bytes content) {
    return plain_entry(name, std::move(content), kStored);
}

// Names of one length, so that a central record pointing at another entry's local header
// passes the local header check and only the overlap can refuse it.
std::string numbered(size_t i) {
    return "f" + std::to_string(100 + i);
}

OverlapCase twenty_records_one_local_header() {
    ArchivePlan plan;
    for (size_t i = 0; i < 20; ++i) {
        plan.entries.push_back(plain_entry(numbered(i), sample_content(5000, 1)));
        if (i > 0) {
            plan.entries.back().local_header_of = 0;
        }
    }
    plan.entries.push_back(plain_entry("after", sample_content(500, 2)));
    std::vector<int> opens(20, kRefused);
    opens.push_back(kOpens);
    return {"twenty_records_one_local_header", build_zip(plan), opens};
}

// Each outer entry's data quotes the next entry's local header and data, down to a kernel, as in
// the better zip bomb; stored data shows the same bytes that deflate's quoting would.
OverlapCase nested_ranges_sharing_a_kernel() {
    ArchivePlan plan;
    plan.entries = {stored("a", sample_content(100, 3)), stored("b", sample_content(100, 4)),
                    stored("k", sample_content(3000, 5)), stored("z", sample_content(200, 6))};
    // Without a stub or extra fields, entry i's data starts 31 bytes after its local header.
    std::vector<size_t> starts = {0};
    for (const auto& entry : plan.entries) {
        starts.push_back(starts.back() + 31 + entry.content.size());
    }
    const size_t kernel_end = starts[3];
    // Inner first, since the outer entry's CRC covers the inner one's edited header; the edits
    // keep the layout as it is.
    for (size_t outer : {1, 0}) {
        const Bytes now = build_zip(plan);
        const Bytes covered(now.begin() + static_cast<ptrdiff_t>(starts[outer] + 31),
                            now.begin() + static_cast<ptrdiff_t>(kernel_end));
        const auto size = static_cast<uint32_t>(covered.size());
        const uint32_t crc = crc32_of(covered);
        plan.entries[outer].edit_local = [size, crc](LocalRecord& r) {
            r.header.compressed_size = r.header.uncompressed_size = size;
            r.header.crc32 = crc;
        };
        plan.entries[outer].edit_central = [size, crc](CentralHeader& h) {
            h.compressed_size = h.uncompressed_size = size;
            h.crc32 = crc;
        };
    }
    return {
        "nested_ranges_sharing_a_kernel", build_zip(plan), {kRefused, kRefused, kRefused, kOpens}};
}

// Both headers of entry `index` of two agree on a size `extra` bytes beyond its data: it runs
// into whatever follows it. Into the next local header both entries are refused, the first for
// where its data ends, the second because the first reaches into it.
OverlapCase too_long(const char* name, size_t index, uint32_t extra) {
    ArchivePlan plan;
    plan.entries = {stored("first", sample_content(300, 7)),
                    stored("last", sample_content(300, 8))};
    plan.entries[index].edit_local = [extra](LocalRecord& r) {
        r.header.compressed_size = r.header.uncompressed_size = 300 + extra;
    };
    plan.entries[index].edit_central = [extra](CentralHeader& h) {
        h.compressed_size = h.uncompressed_size = 300 + extra;
    };
    return {name, build_zip(plan),
            index == 0 ? std::vector<int>{kRefused, kRefused} : std::vector<int>{kOpens, kRefused}};
}

// The central sizes fit; only the local header's extra length, which the central directory does
// not know, moves the data 20 bytes into the central directory.
OverlapCase local_extra_pushes_data_into_central_directory() {
    ArchivePlan plan;
    plan.entries = {stored("first", sample_content(300, 9)),
                    stored("last", sample_content(300, 10))};
    plan.entries[1].edit_local = [](LocalRecord& r) { r.header.extra_length = 20; };
    return {"local_extra_pushes_data_into_central_directory", build_zip(plan), {kOpens, kRefused}};
}

// A complete local record hidden in the entry's own central comment, and the central header
// pointing at it.
OverlapCase local_header_inside_central_directory() {
    ArchivePlan plan;
    plan.entries = {stored("x", sample_content(300, 11))};
    const Bytes plain = build_zip(plan);
    const size_t record_length = 31 + 300;
    plan.entries[0].comment = Bytes(plain.begin(), plain.begin() + record_length);
    const auto hidden = static_cast<uint32_t>(record_length + 46 + 1);
    plan.entries[0].edit_central = [hidden](CentralHeader& h) { h.local_header_offset = hidden; };
    return {"local_header_inside_central_directory", build_zip(plan), {kRefused}};
}

// Every kind of entry packed tight, behind a stub: all open. Empty entries end where the next
// local header starts; descriptors follow their data without counting.
OverlapCase many_entries_behind_a_stub() {
    ArchivePlan plan;
    plan.stub = noise(3000, 12);
    for (size_t i = 0; i < 300; ++i) {
        const uint16_t methods[] = {kStored, kDeflated, kBzip2};
        EntryPlan entry = plain_entry(
            numbered(i), i % 7 == 0 ? Bytes{} : sample_content(100 + i, 13), methods[i % 3]);
        entry.encryption = i % 5 == 1   ? Encryption::traditional
                           : i % 5 == 2 ? Encryption::winzip_aes
                                        : Encryption::none;
        entry.password = binary_password();
        entry.data_descriptor = i % 4 == 3;
        plan.entries.push_back(entry);
    }
    return {"many_entries_behind_a_stub", build_zip(plan), std::vector<int>(300, kOpens)};
}

ArchivePlan beyond_4_gib() {
    ArchivePlan plan;
    plan.hole = 5ull << 30;
    plan.zip64_end = true;
    for (Encryption encryption :
         {Encryption::none, Encryption::traditional, Encryption::winzip_aes}) {
        for (uint16_t method : {kStored, kDeflated, kBzip2}) {
            EntryPlan entry = plain_entry(numbered(plan.entries.size()),
                                          sample_content(20000, 14 + plan.entries.size()), method);
            entry.encryption = encryption;
            entry.password = binary_password();
            entry.zip64 = {true, true, true, false, true};
            plan.entries.push_back(entry);
        }
    }
    return plan;
}

OverlapCase zip64_offsets_beyond_4_gib() {
    const ArchivePlan plan = beyond_4_gib();
    return {"zip64_offsets_beyond_4_gib", build_zip(plan), std::vector<int>(9, kOpens), plan.hole,
            false};
}

OverlapCase zip64_records_sharing_a_header_beyond_4_gib() {
    ArchivePlan plan = beyond_4_gib();
    plan.entries.resize(3);
    plan.entries[2] = plan.entries[0];
    plan.entries[2].local_header_of = 0;
    return {"zip64_records_sharing_a_header_beyond_4_gib",
            build_zip(plan),
            {kRefused, kOpens, kRefused},
            plan.hole,
            false};
}

// The third central record is damaged: the scan keeps the two before it, which share a header.
OverlapCase scan_stopped_by_a_damaged_record() {
    ArchivePlan plan;
    plan.entries = {plain_entry(numbered(0), sample_content(2000, 15)),
                    plain_entry(numbered(1), sample_content(2000, 15)),
                    plain_entry(numbered(2), sample_content(2000, 16))};
    plan.entries[1].local_header_of = 0;
    plan.entries[2].edit_central = [](CentralHeader& h) { h.signature ^= 1; };
    return {"scan_stopped_by_a_damaged_record", build_zip(plan), {kRefused, kRefused}, 0, false};
}

std::vector<OverlapCase> overlap_cases() {
    return {twenty_records_one_local_header(),
            nested_ranges_sharing_a_kernel(),
            too_long("data_reaches_into_central_directory", 1, 20),
            too_long("data_runs_one_byte_into_the_next_local_header", 0, 1),
            too_long("data_runs_one_byte_into_the_central_directory", 1, 1),
            local_extra_pushes_data_into_central_directory(),
            local_header_inside_central_directory(),
            many_entries_behind_a_stub(),
            zip64_offsets_beyond_4_gib(),
            zip64_records_sharing_a_header_beyond_4_gib(),
            scan_stopped_by_a_damaged_record()};
}

int open_current(archive_handle* archive) {
    archive_entry_info info{};
    EXPECT_EQ(archive_get_entry_info(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_OK);
    if ((info.flags & kFlagEncrypted) == 0) {
        return archive_open_entry(archive, nullptr, 0);
    }
    const Bytes password = binary_password();
    return archive_open_entry(archive, password.data(), static_cast<int>(password.size()));
}

class Overlap : public ::testing::TestWithParam<OverlapCase> {};

// Every entry is listed; each opens or is refused as the case says, and one that opens reads
// to its end and passes its check, so a refusal never leaves the handle unusable.
TEST_P(Overlap, ListedAllAndOpenedAsTheCaseSays) {
    const OverlapCase& c = GetParam();
    MemorySource source(c.bytes, c.hole);
    const archive_io_table table = source.table();
    archive_handle* archive = archive_open_io("overlap.zip", &table);
    ASSERT_NE(archive, nullptr);
    std::vector<int> opens;
    do {
        SCOPED_TRACE("entry " + std::to_string(opens.size()));
        opens.push_back(open_current(archive));
        if (opens.back() == ARCHIVE_OK) {
            EXPECT_EQ(read_to_end(archive, 8192).last, 0);
            EXPECT_EQ(archive_close_entry(archive), ARCHIVE_OK);
        }
    } while (archive_next_entry(archive) == ARCHIVE_OK);
    EXPECT_EQ(opens, c.opens);
    // Opening again answers the same: the scan is made once and kept.
    ASSERT_EQ(archive_first_entry(archive), ARCHIVE_OK);
    EXPECT_EQ(open_current(archive), c.opens.front());
    archive_close(archive);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Overlap, ::testing::ValuesIn(overlap_cases()),
                         [](const auto& info) { return info.param.name; });

// For each entry: "ok", "overlap" when zipfile refuses it as overlapped, "unsupported" for
// WinZip AES, else "error".
constexpr const char* kZipfileVerdicts = R"(
import sys, zipfile
pwd = bytes.fromhex(sys.argv[2])
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        try:
            z.read(info, pwd=pwd)
            print('ok')
        except NotImplementedError:
            print('unsupported')
        except zipfile.BadZipFile as error:
            print('overlap' if 'Overlapped' in str(error) else 'error')
        except Exception:
            print('error')
)";

// The interpreter whose zipfile refuses overlapped entries (newer releases and patched ones),
// or an empty string.
std::string overlap_aware_python() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string probe =
            std::string(python) + " -c \"import zipfile; zipfile.ZipInfo()._end_offset\"";
        if (run_tool(probe).exit_code == 0) {
            return python;
        }
    }
    return "";
}

std::string hex(const Bytes& bytes) {
    std::string out;
    for (uint8_t byte : bytes) {
        static const char digits[] = "0123456789abcdef";
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

std::vector<OverlapCase> cases_for_zipfile() {
    std::vector<OverlapCase> cases;
    for (auto& c : overlap_cases()) {
        if (c.for_zipfile) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

class OverlapZipfile : public ::testing::TestWithParam<OverlapCase> {};

// What zipfile calls overlapped is refused here too, and what opens here zipfile reads as well
// (it knows no AES). zipfile does not look back at earlier entries, so it reads a kernel that
// an earlier entry quotes, and the first of records sharing one header.
TEST_P(OverlapZipfile, AgreesWhereItChecks) {
    const OverlapCase& c = GetParam();
    const std::string python = overlap_aware_python();
    if (python.empty()) {
        GTEST_SKIP() << "no Python whose zipfile checks for overlapped entries";
    }
    const TempFile archive(c.name + ".zip", c.bytes);
    const TempFile script("verdicts.py", bytes_of(kZipfileVerdicts));
    const ToolRun run = run_tool(python + " '" + script.path() + "' '" + archive.path() + "' " +
                                 hex(binary_password()));
    ASSERT_EQ(run.exit_code, 0);
    std::istringstream lines(run.output);
    std::vector<std::string> verdicts;
    for (std::string verdict; lines >> verdict;) {
        verdicts.push_back(verdict);
    }
    ASSERT_EQ(verdicts.size(), c.opens.size());
    for (size_t i = 0; i < c.opens.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i) + ": " + verdicts[i]);
        if (verdicts[i] == "overlap") {
            EXPECT_EQ(c.opens[i], kRefused);
        }
        if (c.opens[i] == kOpens) {
            EXPECT_TRUE(verdicts[i] == "ok" || verdicts[i] == "unsupported");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, OverlapZipfile, ::testing::ValuesIn(cases_for_zipfile()),
                         [](const auto& info) { return info.param.name; });

// With a count of 0xFFFF the scan goes on as the walk does, past the count, until a record fails
// to read: the record past it that shares the first entry's header is seen.
TEST(OverlapScan, GoesOnPastAnUntrustedCount) {
    ArchivePlan plan;
    for (size_t i = 0; i < 0x10001; ++i) {
        plan.entries.push_back(plain_entry(std::to_string(100000 + i), {}, kStored));
    }
    plan.entries.back().local_header_of = 0;
    plan.entries.back().name = plan.entries.front().name;
    plan.edit_tail = [](Tail& t) { t.end.entries_on_disk = t.end.entries_total = 0xFFFF; };
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    EXPECT_EQ(archive.open_entry({}, false), kRefused);
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    EXPECT_EQ(archive.open_entry({}, false), kOpens) << "the neighbours are sound";
    archive_close_entry(archive.handle());
}

} // namespace
