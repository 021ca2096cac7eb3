// The current entry's info and decoded name, read with buffers that serve a whole walk over the
// archive's entries.
#ifndef ORVANE_EXTRACT_ENTRY_NAME_READER_H
#define ORVANE_EXTRACT_ENTRY_NAME_READER_H

#include "archive/archive.h"
#include "browse/entry_path.h"

#include <cstdint>
#include <vector>

class EntryNameReader {
public:
    EntryNameReader();

    // archive_get_entry_info for the current entry; on ARCHIVE_OK `info` and `name` hold it.
    int Read(archive_handle* archive);

    archive_entry_info info{};
    EntryName name;

private:
    std::vector<char> m_name;
    std::vector<char> m_extra;
    size_t m_usedBytes = 0;
};

// The method the entry's data is compressed with, under WinZip AES the inner one.
uint32_t DataMethodOf(const archive_entry_info& info);

#endif
