/*
 * Checks archive_get_entry_info on the entry the handle stands on. probe makes one call with
 * 65536-byte buffers as the reference, then one call with each of eleven buffer shapes, then reads
 * the extra field alone at five sizes; call_again replays the shapes one at a time while the entry
 * is read. Every call lays GuardedBuffers over three long-lived storages, and its results are
 * compared only when the fault count did not change during it.
 */
#include "fuzz/entry_info_probe.h"

#include "fuzz/fuzz_finding.h"
#include "tests/archive/support/archive_walk.h"

// The sanitizer's header makes these no-ops outside an ASan build; a toolchain without it (MinGW)
// gets the same no-ops here.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include <algorithm>
#include <cstring>

namespace {

// The bytes after each buffer are set to kFill; any other value there after a call means a write
// past the given size.
constexpr size_t kGuardLength = 16;
constexpr uint8_t kFill = 0xA5;
// Room for every name, extra field and comment (each at most 65535 bytes) and a NUL.
constexpr uint32_t kLargest = 65536;

// A caller buffer of the given size, or null, followed by guard bytes; laid over storage that
// lives as long as the probe, as fresh 64 KiB allocations for every call cost more than the
// reader's work. Under AddressSanitizer the storage past the guard is poisoned meanwhile, so a
// write that skips the guard is caught as well.
class GuardedBuffer {
public:
    // When the buffer is not given, m_end equals m_bytes, so nothing is filled and the whole
    // storage is poisoned; a given buffer of size 3 gets kFill in bytes 0 to 18 and poison after
    // them.
    GuardedBuffer(std::vector<uint8_t>& storage, bool given, uint32_t size)
        : m_given(given), m_size(size), m_bytes(storage.data()),
          m_end(given ? m_bytes + size + kGuardLength : m_bytes),
          m_storage_end(m_bytes + storage.size()) {
        std::fill(m_bytes, m_end, kFill);
        ASAN_POISON_MEMORY_REGION(m_end, m_storage_end - m_end);
    }
    // Unpoisons the storage so that the next buffer laid over it can be filled.
    ~GuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(m_end, m_storage_end - m_end); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() { return m_given ? m_bytes : nullptr; }
    char* text() { return reinterpret_cast<char*>(data()); }
    uint32_t size() const { return m_size; }

    bool guard_intact() const {
        // The range is empty for a buffer not given; otherwise only the 16 bytes past the size are
        // checked, as the reader may write anywhere within it.
        return std::all_of(m_given ? m_bytes + m_size : m_end, m_end,
                           [](uint8_t byte) { return byte == kFill; });
    }

    // The stored bytes as far as the buffer holds them, and a NUL after them when there is room.
    bool holds(const std::vector<uint8_t>& stored, bool terminated) const {
        if (!m_given) {
            return true;
        }
        const size_t copied = std::min<size_t>(stored.size(), m_size);
        if (!std::equal(stored.begin(), stored.begin() + copied, m_bytes)) {
            return false;
        }
        // Example: a 5-byte stored name in a 3-byte buffer compares 3 bytes and needs no NUL; in a
        // 6-byte buffer all 5 bytes compare and byte 5 must be 0.
        return !terminated || stored.size() >= m_size || m_bytes[stored.size()] == 0;
    }

    std::vector<uint8_t> first(uint32_t length) const {
        return {m_bytes, m_bytes + std::min(length, m_size)};
    }

private:
    bool m_given;
    uint32_t m_size;
    uint8_t* m_bytes;
    uint8_t* m_end;
    uint8_t* m_storage_end;
};

archive_entry_info filled_info() {
    archive_entry_info info;
    // Every byte is set to kFill, so same_info catches a failed call that writes any part of the
    // record.
    std::memset(&info, kFill, sizeof info);
    return info;
}

bool same_info(const archive_entry_info& a, const archive_entry_info& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

uint32_t one_short(uint32_t length) {
    // Zero stays zero instead of wrapping round.
    return length > 0 ? length - 1 : 0;
}

} // namespace

EntryInfoProbe::EntryInfoProbe(archive_handle* archive, const MemorySource& source)
    : m_archive(archive), m_source(source), m_name_storage(kLargest + kGuardLength),
      m_extra_storage(kLargest + kGuardLength), m_comment_storage(kLargest + kGuardLength) {}

EntryInfoReference EntryInfoProbe::probe(uint64_t entry) {
    GuardedBuffer name(m_name_storage, true, kLargest);
    GuardedBuffer extra(m_extra_storage, true, kLargest);
    GuardedBuffer comment(m_comment_storage, true, kLargest);
    archive_entry_info info = filled_info();
    // A fault injected during the call may change its result, which then cannot serve as the
    // reference.
    const uint64_t faults = m_source.faults();
    const int result =
        archive_get_entry_info(m_archive, &info, name.text(), name.size(), extra.data(),
                               extra.size(), comment.text(), comment.size());
    require(is_known_result(result), "entry info gives an unknown result", entry);
    require(name.guard_intact() && extra.guard_intact() && comment.guard_intact(),
            "entry info writes beyond a buffer", entry);

    EntryInfoReference reference;
    reference.usable = result == ARCHIVE_OK && m_source.faults() == faults;
    if (result != ARCHIVE_OK) {
        require(same_info(info, filled_info()), "failed entry info writes the record", entry);
    }
    if (reference.usable) {
        reference.info = info;
        reference.name = name.first(info.name_length);
        reference.extra = extra.first(info.extra_length);
        reference.comment = comment.first(info.comment_length);
        // With 65536 bytes of room and lengths of at most 65535, a NUL always fits, so it must be
        // there.
        require(name.holds(reference.name, true) && comment.holds(reference.comment, true),
                "name or comment not NUL-terminated in a large buffer", entry);
    }
    // reference.info stays zeroed when the reference is not usable, so the exact, one-short and
    // one-long shapes then use sizes 0, 0 and 1, and only the guards and the failure rule are
    // checked.
    m_shapes = shapes_for(reference);
    for (const Shape& shape : m_shapes) {
        call_with(shape, entry, &reference);
    }
    probe_extra_field(entry, reference);
    return reference;
}

void EntryInfoProbe::probe_extra_field(uint64_t entry, const EntryInfoReference& reference) {
    const uint32_t length = reference.info.extra_length;
    // For a 10-byte extra field the sizes are 65536, 10, 9, 1 and 0; a success at size 9 must
    // return 9 and the reference's first 9 bytes.
    for (const uint32_t size : {kLargest, length, one_short(length), 1u, 0u}) {
        GuardedBuffer extra(m_extra_storage, true, size);
        const uint64_t faults = m_source.faults();
        const int result = archive_get_entry_extra_field(m_archive, extra.data(), size);
        // A non-negative result is a byte count that must fit the buffer; a negative one must be a
        // known code.
        require(result >= 0 ? uint32_t(result) <= size : is_known_result(result),
                "extra field read gives an unknown result", entry);
        require(extra.guard_intact(), "extra field read writes beyond the buffer", entry);
        if (result >= 0 && reference.usable && m_source.faults() == faults) {
            require(uint32_t(result) == std::min(size, length) &&
                        extra.holds(reference.extra, false),
                    "extra field read alone differs from the entry info's", entry);
        }
    }
}

void EntryInfoProbe::call_again(uint64_t entry, const EntryInfoReference* reference) {
    // Empty only before the first probe; shapes_for always gives eleven shapes, so the index,
    // which is never reset between entries, stays in range.
    if (m_shapes.empty()) {
        return;
    }
    call_with(m_shapes[m_next_shape], entry, reference);
    m_next_shape = (m_next_shape + 1) % m_shapes.size();
}

std::vector<EntryInfoProbe::Shape>
EntryInfoProbe::shapes_for(const EntryInfoReference& reference) const {
    const uint32_t name = reference.info.name_length;
    const uint32_t extra = reference.info.extra_length;
    const uint32_t comment = reference.info.comment_length;
    const Buffer none{false, 0};
    // Null buffers with a 65536 size, tiny sizes, and sizes around each exact length test the
    // cut-off and the NUL; the last three shapes mix given and null buffers.
    return {
        {none, none, none},
        {{false, kLargest}, {false, kLargest}, {false, kLargest}},
        {{true, 0}, {true, 0}, {true, 0}},
        {{true, 1}, {true, 1}, {true, 1}},
        {{true, 3}, {true, 2}, {true, 3}},
        {{true, name}, {true, extra}, {true, comment}},
        {{true, one_short(name)}, {true, one_short(extra)}, {true, one_short(comment)}},
        {{true, name + 1}, {true, extra + 1}, {true, comment + 1}},
        {{true, kLargest}, none, none},
        {none, {true, extra}, {true, one_short(comment)}},
        {{true, one_short(name)}, none, {true, comment + 1}},
    };
}

void EntryInfoProbe::call_with(const Shape& shape, uint64_t entry,
                               const EntryInfoReference* reference) {
    GuardedBuffer name(m_name_storage, shape.name.given, shape.name.size);
    GuardedBuffer extra(m_extra_storage, shape.extra.given, shape.extra.size);
    GuardedBuffer comment(m_comment_storage, shape.comment.given, shape.comment.size);
    archive_entry_info info = filled_info();
    const uint64_t faults = m_source.faults();
    const int result =
        archive_get_entry_info(m_archive, &info, name.text(), shape.name.size, extra.data(),
                               shape.extra.size, comment.text(), shape.comment.size);
    require(is_known_result(result), "entry info gives an unknown result", entry);
    require(name.guard_intact() && extra.guard_intact() && comment.guard_intact(),
            "entry info writes beyond a buffer", entry);
    if (result != ARCHIVE_OK) {
        require(same_info(info, filled_info()), "failed entry info writes the record", entry);
        return;
    }
    // After a move the caller passes no reference, and a faulted call or an unusable reference
    // leaves nothing to compare with.
    if (reference == nullptr || !reference->usable || m_source.faults() != faults) {
        return;
    }
    // The record must be bitwise equal whatever the buffers, so the lengths it reports are the
    // full ones, not what fitted.
    require(same_info(info, reference->info), "entry info record depends on the buffers", entry);
    require(name.holds(reference->name, true), "name differs in a smaller buffer", entry);
    require(extra.holds(reference->extra, false), "extra field differs in a smaller buffer", entry);
    require(comment.holds(reference->comment, true), "comment differs in a smaller buffer", entry);
}
