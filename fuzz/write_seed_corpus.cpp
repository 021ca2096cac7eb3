// Writes the fuzzer's seed corpus into a directory, one input file each (setup bytes, then the
// archive): the fixture writer's sound samples and one-defect archives, some samples again under
// a hostile I/O table, a ZIP64 archive whose offsets pass 4 GiB, archives whose entries overlap,
// and the archives of the
// independent writers found in a second directory. Generated at build time rather than
// committed, so the seeds follow the fixture writer and the installed tools.
#include "fuzz/fuzz_setup.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/defect_catalogue.h"
#include "tests/archive/support/sample_archives.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace zipfix;

namespace {

class SeedWriter {
public:
    explicit SeedWriter(std::filesystem::path directory) : m_directory(std::move(directory)) {
        std::filesystem::create_directories(m_directory);
    }

    void write(const std::string& name, const FuzzSetup& setup, const Bytes& archive) {
        std::ofstream out(m_directory / (name + ".seed"), std::ios::binary);
        const Bytes input = fuzz_input(setup, archive);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size()));
        m_ok = m_ok && static_cast<bool>(out);
        ++m_written;
    }

    bool ok() const { return m_ok; }
    int written() const { return m_written; }

private:
    std::filesystem::path m_directory;
    bool m_ok = true;
    int m_written = 0;
};

// The same archive under each kind of hostile table, so the fuzzer starts with those paths
// reached.
void write_hostile_variants(SeedWriter& seeds, const std::string& name, const Bytes& archive) {
    FuzzSetup narrow;
    narrow.slots = IoSlots::narrow_only;
    seeds.write(name + "_narrow_slots", narrow, archive);

    FuzzSetup behind_hole;
    behind_hole.hole = 80 * kHoleStep; // 5 GiB of zeros in front: a stub the offsets skip
    seeds.write(name + "_behind_5_gib", behind_hole, archive);

    const struct {
        const char* name;
        bool only_that_call;
        bool seeks_only;
        ShortRead short_read;
        uint64_t call;
    } faults[] = {
        {"_read_fails_once", true, false, ShortRead::nothing, 60},
        {"_read_half_with_error", false, false, ShortRead::half, 90},
        {"_read_half_as_end", true, false, ShortRead::half_as_end, 120},
        {"_seeks_fail", false, true, ShortRead::nothing, 150},
    };
    for (const auto& fault : faults) {
        FuzzSetup setup;
        setup.faulty = true;
        setup.faults = {fault.call, fault.only_that_call, fault.seeks_only, fault.short_read};
        seeds.write(name + fault.name, setup, archive);
    }
}

// Entries past 4 GiB, their offsets counting 5 GiB of zeros that the setup presents as a hole.
void write_far_zip64(SeedWriter& seeds) {
    ArchivePlan plan;
    plan.hole = 80 * kHoleStep;
    plan.zip64_end = true;
    for (Encryption encryption :
         {Encryption::none, Encryption::traditional, Encryption::winzip_aes}) {
        EntryPlan entry = plain_entry("far", sample_content(3000, 1 + plan.entries.size()));
        entry.encryption = encryption;
        entry.password = binary_password();
        entry.zip64 = {true, true, true, false, true};
        plan.entries.push_back(entry);
    }
    FuzzSetup setup;
    setup.hole = plan.hole;
    seeds.write("zip64_beyond_4_gib", setup, build_zip(plan));
}

// Entries whose data overlap, each archive ending in a sound entry: central records sharing one
// local header, and a stored entry whose sizes reach over the next entry's local record.
void write_overlapping_entries(SeedWriter& seeds) {
    const FuzzSetup plain;
    ArchivePlan shared;
    for (size_t i = 0; i < 4; ++i) {
        // Names of one length, so the local header check passes and only the overlap refuses.
        shared.entries.push_back(
            plain_entry("f10" + std::to_string(i), sample_content(2000, 1), kBzip2));
        if (i > 0) {
            shared.entries.back().local_header_of = 0;
        }
    }
    shared.entries.push_back(plain_entry("after", sample_content(500, 2)));
    seeds.write("overlap_shared_local_header", plain, build_zip(shared));

    ArchivePlan nested;
    nested.entries = {plain_entry("a", sample_content(100, 3), kStored),
                      plain_entry("b", sample_content(100, 4), kStored),
                      plain_entry("z", sample_content(200, 5), kStored)};
    // Entry a's data, 100 bytes, then b's 31-byte local header and its data.
    constexpr uint32_t reach = 100 + 31 + 100;
    nested.entries[0].edit_local = [](LocalRecord& r) {
        r.header.compressed_size = r.header.uncompressed_size = reach;
    };
    nested.entries[0].edit_central = [](CentralHeader& h) {
        h.compressed_size = h.uncompressed_size = reach;
    };
    seeds.write("overlap_nested_range", plain, build_zip(nested));
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY [TOOL_ARCHIVES_DIRECTORY]\n", argv[0]);
        return 2;
    }
    SeedWriter seeds(argv[1]);
    const FuzzSetup plain;
    for (const auto& sample : sample_archives()) {
        seeds.write("sample_" + sample.name, plain, sample.archive);
        write_hostile_variants(seeds, "sample_" + sample.name, sample.archive);
    }
    for (const auto& defect : defect_catalogue()) {
        seeds.write(defect.name, plain, defect.archive);
    }
    write_far_zip64(seeds);
    write_overlapping_entries(seeds);
    if (argc == 3 && std::filesystem::is_directory(argv[2])) {
        FuzzSetup tool;
        tool.last_key = FuzzKey::printable;
        for (const auto& file : std::filesystem::directory_iterator(argv[2])) {
            seeds.write(file.path().stem().string(), tool, read_file(file.path()));
        }
    }
    std::printf("%d seeds written to %s\n", seeds.written(), argv[1]);
    return seeds.ok() ? 0 : 1;
}
