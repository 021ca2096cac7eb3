#include "browse/entry_name_reader.h"

#include <algorithm>
#include <cstddef>

namespace {

// Holds any ZIP name (at most 65535 bytes) with its terminating NUL.
constexpr uint32_t kNameBufferSize = 65536;

} // namespace

EntryNameReader::EntryNameReader()
    : m_name(kNameBufferSize, '\0'), m_extra(kExtraFieldBufferSize) {}

EntryNameReader::EntryNameReader(const EntryNameReader& other)
    : info(other.info), name(other.name),
      m_name(other.m_name.begin(),
             other.m_name.begin() + static_cast<std::ptrdiff_t>(other.m_usedBytes)),
      m_extra(other.extra.begin(), other.extra.end()), m_usedBytes(other.m_usedBytes) {
    // Only the bytes the entry took are copied: the buffers grow again when it reads on.
    if (other.storedName.data() != nullptr)
        storedName = std::string_view(m_name.data(), other.storedName.size());
    if (!other.extra.empty())
        extra = std::string_view(m_extra.data(), m_extra.size());
}

int EntryNameReader::Read(archive_handle* archive) {
    m_name.resize(kNameBufferSize, '\0');
    m_extra.resize(kExtraFieldBufferSize);
    // Only the bytes the last entry's name took are cleared again: the buffer is all zeros
    // before every entry without clearing 64 KiB each time.
    std::fill_n(m_name.begin(), m_usedBytes, '\0');
    info = archive_entry_info{};
    const int result = archive_get_entry_info(archive, &info, m_name.data(), kNameBufferSize,
                                              nullptr, 0, nullptr, 0);
    m_usedBytes = std::min<size_t>(size_t(info.name_length) + 1, kNameBufferSize);
    storedName = {};
    extra = {};
    if (result == ARCHIVE_OK) {
        storedName = std::string_view(m_name.data(), m_usedBytes - 1);
        extra = ExtraField(archive);
        DecodeEntryName(storedName, extra, name);
    }
    return result;
}

std::string_view EntryNameReader::ExtraField(archive_handle* archive) {
    if (info.extra_length == 0)
        return {};
    // Read apart from the info, so that an extra field that cannot be read costs the entry only
    // its Unicode Path field, never the entry itself.
    const int length =
        archive_get_entry_extra_field(archive, m_extra.data(), kExtraFieldBufferSize);
    return length > 0 ? std::string_view(m_extra.data(), static_cast<size_t>(length))
                      : std::string_view();
}

int WalkEntries(archive_handle* archive, uint64_t entryCount,
                const std::function<bool(const EntryNameReader& entry)>& visit) {
    EntryNameReader entry;
    for (uint64_t i = 0; i < entryCount; ++i) {
        const int result = entry.Read(archive);
        if (result != ARCHIVE_OK)
            return result;
        if (!visit(entry))
            return ARCHIVE_OK;
        // Moving on only while an entry is due: the count, not the end of the list, ends the walk.
        if (i + 1 < entryCount) {
            const int moved = archive_next_entry(archive);
            if (moved != ARCHIVE_OK)
                return moved;
        }
    }
    return ARCHIVE_OK;
}

EntryTotals CountEntries(archive_handle* archive, uint64_t entryCount,
                         const std::function<bool(const EntryName&)>& counted) {
    EntryTotals totals;
    WalkEntries(archive, entryCount, [&](const EntryNameReader& entry) {
        if (counted(entry.name)) {
            ++totals.entries;
            totals.bytes += entry.info.uncompressed_size;
        }
        return true;
    });
    archive_first_entry(archive);
    return totals;
}
