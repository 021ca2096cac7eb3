#include "support/sample_archives.h"

#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"

using namespace zipfix;

namespace {

EntrySpec encrypted(std::string_view name, Encryption encryption, uint16_t method, Bytes content) {
    EntrySpec entry = plain_entry(name, std::move(content), method);
    entry.encryption = encryption;
    entry.password = binary_password();
    return entry;
}

SampleArchive sample(std::string name, ArchiveSpec spec) {
    SampleArchive out{std::move(name), build_zip(spec), {}};
    for (const auto& entry : spec.entries) {
        out.contents.push_back(entry.content);
    }
    return out;
}

} // namespace

std::vector<SampleArchive> sample_archives() {
    std::vector<SampleArchive> out;
    {
        ArchiveSpec spec;
        spec.entries = {plain_entry("docs/readme.txt", sample_content(3000, 1), kStored),
                        plain_entry("docs/report.bin", sample_content(40000, 2)),
                        plain_entry("empty", {}, kStored)};
        spec.comment = bytes_of("plain archive");
        out.push_back(sample("plain", spec));
    }
    {
        ArchiveSpec spec;
        spec.entries = {
            encrypted("stored.bin", Encryption::traditional, kStored, sample_content(5000, 3)),
            encrypted("deflated.bin", Encryption::traditional, kDeflated,
                      sample_content(20000, 4))};
        out.push_back(sample("traditional", spec));
    }
    {
        ArchiveSpec spec;
        for (uint8_t strength = 1; strength <= 3; ++strength) {
            for (uint16_t version = 1; version <= 2; ++version) {
                EntrySpec entry =
                    encrypted("aes-" + std::to_string(strength) + "-ae" + std::to_string(version),
                              Encryption::winzip_aes, version == 1 ? kStored : kDeflated,
                              sample_content(6000 + strength * 100, strength * 10 + version));
                entry.aes.strength = strength;
                entry.aes.vendor_version = version;
                spec.entries.push_back(entry);
            }
        }
        out.push_back(sample("winzip_aes", spec));
    }
    {
        ArchiveSpec spec;
        EntrySpec entry = plain_entry("zip64.bin", sample_content(7000, 5));
        entry.zip64 = {true, true, true, true, true};
        spec.entries = {plain_entry("first.txt", sample_content(100, 6), kStored), entry};
        spec.zip64_end = true;
        out.push_back(sample("zip64", spec));
    }
    {
        ArchiveSpec spec;
        spec.stub = bytes_of("MZ self-extractor stub PK\x03\x04 not an entry");
        EntrySpec entry = encrypted("descriptor.bin", Encryption::traditional, kDeflated,
                                    sample_content(9000, 7));
        entry.data_descriptor = true;
        spec.entries = {entry, plain_entry("after.txt", sample_content(500, 8))};
        out.push_back(sample("stub_and_descriptor", spec));
    }
    return out;
}
