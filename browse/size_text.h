// The texts of the size and ratio columns.
#ifndef ORVANE_BROWSE_SIZE_TEXT_H
#define ORVANE_BROWSE_SIZE_TEXT_H

#include <wx/string.h>

#include <cstdint>
#include <string>

// Whole units, truncated: bytes below 1K, then K, M and G (no larger unit).
wxString FormatSize(uint64_t bytes);

// The percentage saved, rounded up: 100 - floor(compressed * 100 / uncompressed), negative when
// the stored data is larger; 0 for an empty entry.
int64_t CompressionRatio(uint64_t compressedSize, uint64_t uncompressedSize);

wxString FormatRatio(int64_t ratio);

// The same texts in ASCII, for plain-text output that must not pay for wide strings.
std::string SizeText(uint64_t bytes);
std::string RatioText(int64_t ratio);

// The compressed, uncompressed and ratio columns of an entry, as the window shows them, or with
// the sizes as exact byte counts.
struct SizeColumns {
    enum class Sizes { wholeUnits, exactBytes };

    SizeColumns(uint64_t compressedSize, uint64_t uncompressedSize,
                Sizes sizes = Sizes::wholeUnits);
    // The three, each after a tab.
    void AppendTo(std::string& row) const;

    std::string compressed;
    std::string uncompressed;
    std::string ratio;
};

#endif
