// Writes large archives of stored empty entries for the listing benchmarks, streaming, so a
// million entries cost no more memory than one.
#ifndef ORVANE_BENCH_LISTING_LISTING_ARCHIVE_WRITER_H
#define ORVANE_BENCH_LISTING_LISTING_ARCHIVE_WRITER_H

#include <cstdint>
#include <string>

enum class ListingShape {
    // entry i is folderNNNN/fileNNNNNNN.dat in folder i % 1000: folders arrive interleaved
    manyFolders,
    // every entry in one folder, file names in a scrambled order
    oneFolder,
};

// Returns false when the file cannot be written. Counts above 65534 get ZIP64 end records.
bool WriteListingArchive(const std::string& path, ListingShape shape, uint32_t entryCount);

#endif
