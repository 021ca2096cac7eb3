// CRC-32 as ZIP and zlib define it (reflected polynomial 0xEDB88320), for the checks and records
// made of every byte an entry delivers. On processors with carry-less multiplication it folds 64
// bytes at a time, several times faster than zlib's tables; elsewhere it is zlib's crc32_z.
#ifndef ORVANE_ARCHIVE_CRC32_H
#define ORVANE_ARCHIVE_CRC32_H

#include <cstddef>
#include <cstdint>

// The CRC-32 of the bytes that `crc` was the CRC-32 of, followed by `length` more; 0 starts.
uint32_t crc32_update(uint32_t crc, const void* data, size_t length);

// Whether crc32_update folds with carry-less multiplication on this processor.
bool crc32_folding_available();

#endif
