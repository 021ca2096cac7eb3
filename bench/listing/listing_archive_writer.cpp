/*
 * Writes a ZIP archive in one pass. Each local header and its name are written at once while its
 * offset is kept; then comes one central-directory record per entry pointing at those offsets,
 * then the end records. Only the offsets vector grows with the entry count. Each record is built
 * in one reused string and written with one fwrite. Entries are stored, empty and have a zero CRC,
 * so nothing follows a local header but its name.
 */
#include "bench/listing/listing_archive_writer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Low byte first, as ZIP requires; Put32 and Put64 build on this, low half first.
void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Put64(std::string& out, uint64_t value) {
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

std::string EntryName(ListingShape shape, uint32_t index, uint32_t count) {
    char name[64];
    if (shape == ListingShape::manyFolders) {
        std::snprintf(name, sizeof name, "folder%04u/file%07u.dat", index % 1000, index);
    } else {
        // 7919 is prime, so this permutes 0..count-1 unless count is a multiple of it.
        const auto scrambled = static_cast<uint32_t>((uint64_t{index} * 7919) % count);
        std::snprintf(name, sizeof name, "folder/file%07u.dat", scrambled);
    }
    return name;
}

constexpr uint32_t kDosDateTime = 0x5A210000; // 2025-01-01 00:00

} // namespace

bool WriteListingArchive(const std::string& path, ListingShape shape, uint32_t entryCount) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         std::fclose);
    if (!file) {
        return false;
    }
    std::vector<uint64_t> offsets;
    offsets.reserve(entryCount);
    uint64_t position = 0;
    std::string record;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const std::string name = EntryName(shape, i, entryCount);
        record.clear();
        Put32(record, 0x04034B50);
        // Version needed 10, then flags 0 and method 0, stored.
        Put16(record, 10);
        Put16(record, 0);
        Put16(record, 0);
        Put32(record, kDosDateTime);
        // The CRC and the compressed and uncompressed sizes are all 0 for an empty entry.
        Put32(record, 0);
        Put32(record, 0);
        Put32(record, 0);
        Put16(record, static_cast<uint32_t>(name.size()));
        Put16(record, 0);
        record += name;
        if (std::fwrite(record.data(), 1, record.size(), file.get()) != record.size()) {
            return false;
        }
        // The offset kept is where this header began, taken before position advances past it.
        offsets.push_back(position);
        position += record.size();
    }
    const uint64_t centralOffset = position;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const std::string name = EntryName(shape, i, entryCount);
        record.clear();
        Put32(record, 0x02014B50);
        Put16(record, 0x031E); // made by Unix, 3.0
        Put16(record, 10);
        Put16(record, 0);
        Put16(record, 0);
        Put32(record, kDosDateTime);
        Put32(record, 0);
        Put32(record, 0);
        Put32(record, 0);
        Put16(record, static_cast<uint32_t>(name.size()));
        Put16(record, 0);
        Put16(record, 0);
        Put16(record, 0);
        Put16(record, 0);
        // The Unix mode goes in the high 16 bits of the external attributes, matching the Unix
        // host in version made by.
        Put32(record, 0100644u << 16);
        Put32(record, static_cast<uint32_t>(offsets[i]));
        record += name;
        if (std::fwrite(record.data(), 1, record.size(), file.get()) != record.size()) {
            return false;
        }
        position += record.size();
    }
    const uint64_t centralSize = position - centralOffset;
    // From 65535 entries the 16-bit counts cannot hold the value, so they carry 0xFFFF and the
    // ZIP64 end record and locator come first. For 100000 entries, the classic counts read 0xFFFF
    // and the ZIP64 record holds 100000.
    const bool zip64 = entryCount >= 0xFFFF;
    record.clear();
    if (zip64) {
        Put32(record, 0x06064B50);
        // The size of the rest of the ZIP64 end record: its 56 fixed bytes minus the 12 of
        // signature and this field.
        Put64(record, 44);
        Put16(record, 45);
        Put16(record, 45);
        Put32(record, 0);
        Put32(record, 0);
        Put64(record, entryCount);
        Put64(record, entryCount);
        Put64(record, centralSize);
        Put64(record, centralOffset);
        // The locator: disk 0, the ZIP64 end record's offset (which is position, as nothing has
        // been written since the central directory), and one disk in total.
        Put32(record, 0x07064B50);
        Put32(record, 0);
        Put64(record, position);
        Put32(record, 1);
    }
    const uint32_t classicCount = zip64 ? 0xFFFF : entryCount;
    Put32(record, 0x06054B50);
    Put16(record, 0);
    Put16(record, 0);
    Put16(record, classicCount);
    Put16(record, classicCount);
    Put32(record, static_cast<uint32_t>(centralSize));
    Put32(record, static_cast<uint32_t>(centralOffset));
    Put16(record, 0);
    // The flush makes a failure of a buffered write show in the result.
    return std::fwrite(record.data(), 1, record.size(), file.get()) == record.size() &&
           std::fflush(file.get()) == 0;
}
