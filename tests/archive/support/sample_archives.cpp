/*
 * Builds named sample archives with the fixture zip writer, one per layout the reader must handle.
 * sample pairs each built archive with its entry contents in plan order, so a test can compare
 * what it extracts with what went in. encrypted marks a plain entry as encrypted under the binary
 * password that every encrypted sample shares.
 */
#include "tests/archive/support/sample_archives.h"

#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"

using namespace zipfix;

namespace {

// The entry starts as a plain one with the chosen method, then gets the encryption kind and the
// shared password.
EntryPlan encrypted(std::string_view name, Encryption encryption, uint16_t method, Bytes content) {
    EntryPlan entry = plain_entry(name, std::move(content), method);
    entry.encryption = encryption;
    entry.password = binary_password();
    return entry;
}

// The contents are copied from plan.entries in plan order. The third field starts empty and is
// filled by the loop.
SampleArchive sample(std::string name, ArchivePlan plan) {
    SampleArchive out{std::move(name), build_zip(plan), {}};
    for (const auto& entry : plan.entries) {
        out.contents.push_back(entry.content);
    }
    return out;
}

} // namespace

std::vector<SampleArchive> sample_archives() {
    std::vector<SampleArchive> out;
    {
        ArchivePlan plan;
        // The scan spans three of the reader's 16 KiB blocks, stored as they are.
        plan.entries = {plain_entry("docs/readme.txt", sample_content(3000, 1), kStored),
                        plain_entry("docs/report.bin", sample_content(40000, 2)),
                        plain_entry("docs/scan.bin", sample_content(40000, 9), kStored),
                        plain_entry("empty", {}, kStored)};
        // The archive comment is only in this sample.
        plan.comment = bytes_of("plain archive");
        out.push_back(sample("plain", plan));
    }
    {
        ArchivePlan plan;
        // The same traditional encryption over a stored and a deflated entry.
        plan.entries = {
            encrypted("stored.bin", Encryption::traditional, kStored, sample_content(5000, 3)),
            encrypted("deflated.bin", Encryption::traditional, kDeflated,
                      sample_content(20000, 4))};
        out.push_back(sample("traditional", plan));
    }
    {
        ArchivePlan plan;
        // Three strengths by two vendor versions make six entries. AE-1 entries are stored and
        // AE-2 entries deflated. Sizes run from 6100 to 6300 bytes, and the seed is
        // strength*10+version: for example "aes-2-ae1" gets 6200 bytes from seed 21.
        for (uint8_t strength = 1; strength <= 3; ++strength) {
            for (uint16_t version = 1; version <= 2; ++version) {
                EntryPlan entry =
                    encrypted("aes-" + std::to_string(strength) + "-ae" + std::to_string(version),
                              Encryption::winzip_aes, version == 1 ? kStored : kDeflated,
                              sample_content(6000 + strength * 100, strength * 10 + version));
                entry.aes.strength = strength;
                entry.aes.vendor_version = version;
                plan.entries.push_back(entry);
            }
        }
        out.push_back(sample("winzip_aes", plan));
    }
    {
        ArchivePlan plan;
        // bzip2 both without and with traditional encryption.
        plan.entries = {
            plain_entry("plain.bz2", sample_content(30000, 9), kBzip2),
            encrypted("locked.bz2", Encryption::traditional, kBzip2, sample_content(20000, 10))};
        out.push_back(sample("bzip2", plan));
    }
    {
        ArchivePlan plan;
        EntryPlan entry = plain_entry("zip64.bin", sample_content(7000, 5));
        // All five fields of the entry's zip64 settings are on. The small stored entry ahead of it
        // means the ZIP64 entry is not the first.
        entry.zip64 = {true, true, true, true, true};
        plan.entries = {plain_entry("first.txt", sample_content(100, 6), kStored), entry};
        plan.zip64_end = true;
        out.push_back(sample("zip64", plan));
    }
    {
        ArchivePlan plan;
        // These bytes come before the first entry. That entry is encrypted, deflated and followed
        // by a data descriptor, with a plain entry after it.
        plan.stub = bytes_of("MZ self-extractor stub PK\x03\x04 not an entry");
        EntryPlan entry = encrypted("descriptor.bin", Encryption::traditional, kDeflated,
                                    sample_content(9000, 7));
        entry.data_descriptor = true;
        plan.entries = {entry, plain_entry("after.txt", sample_content(500, 8))};
        out.push_back(sample("stub_and_descriptor", plan));
    }
    return out;
}
