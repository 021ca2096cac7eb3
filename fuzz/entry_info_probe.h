// archive_get_entry_info called with every shape of caller buffer: null, null with a size, empty,
// tiny, exact, one short, one long, and the program's own (a 65536-byte name buffer only). Each
// buffer is followed by guard bytes that must stay untouched; the name and comment must end in
// a NUL when they are shorter than their buffer; whatever the buffers, a call that succeeds
// yields the same info record and the same leading bytes as the reference call with buffers
// large enough for everything, and a call that fails leaves the record unwritten. The extra
// field read alone (archive_get_entry_extra_field) is held to the same bytes.
#ifndef ORVANE_FUZZ_ENTRY_INFO_PROBE_H
#define ORVANE_FUZZ_ENTRY_INFO_PROBE_H

#include "archive/archive.h"
#include "tests/archive/support/memory_source.h"

#include <cstdint>
#include <vector>

// The current entry as read with buffers large enough for every name, extra field and comment.
struct EntryInfoReference {
    bool usable = false; // the call succeeded with no injected fault
    archive_entry_info info{};
    std::vector<uint8_t> name;
    std::vector<uint8_t> extra;
    std::vector<uint8_t> comment;
};

class EntryInfoProbe {
public:
    EntryInfoProbe(archive_handle* archive, const MemorySource& source);

    // Reads the current entry's reference, then the info again with every buffer shape.
    EntryInfoReference probe(uint64_t entry);

    // One call with the next buffer shape in turn, as made while an entry is open. Its results
    // are compared with `reference` when given (the handle still stands on that entry).
    void call_again(uint64_t entry, const EntryInfoReference* reference);

private:
    struct Buffer {
        bool given;
        uint32_t size;
    };
    struct Shape {
        Buffer name;
        Buffer extra;
        Buffer comment;
    };

    std::vector<Shape> shapes_for(const EntryInfoReference& reference) const;
    // archive_get_entry_extra_field with large, exact, short and empty buffers: within the
    // buffer, and the reference's bytes whenever it succeeds.
    void probe_extra_field(uint64_t entry, const EntryInfoReference& reference);
    void call_with(const Shape& shape, uint64_t entry, const EntryInfoReference* reference);

    archive_handle* m_archive;
    const MemorySource& m_source;
    std::vector<uint8_t> m_name_storage;
    std::vector<uint8_t> m_extra_storage;
    std::vector<uint8_t> m_comment_storage;
    std::vector<Shape> m_shapes; // for the entry last probed
    size_t m_next_shape = 0;
};

#endif
