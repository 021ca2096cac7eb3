// Where the bytes of an entry go while it is read: a file being written, or nowhere when an
// entry is only checked.
#ifndef ORVANE_EXTRACT_ENTRY_DATA_SINK_H
#define ORVANE_EXTRACT_ENTRY_DATA_SINK_H

#include <cstddef>

class EntryDataSink {
public:
    virtual ~EntryDataSink() = default;
    // Takes all bytes, or returns false (errno then tells why). The bytes stay as they are until
    // the next Write returns (or the entry ends), so a sink may go on reading them until then.
    virtual bool Write(const void* data, size_t length) = 0;
};

#endif
