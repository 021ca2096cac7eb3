// Keeps the archive password where a crash or the system cannot copy it out: no core dumps of
// the process, and the password's bytes in memory that is never swapped or dumped.
#ifndef ORVANE_ARCHIVE_CRYPTO_SECRET_MEMORY_H
#define ORVANE_ARCHIVE_CRYPTO_SECRET_MEMORY_H

#include <cstddef>

// Turns core dumps off for this process: its core size limit becomes 0 and, on Linux, it is no
// longer dumpable (which also keeps other processes of the user from reading its memory). For
// every program that reads the key file, at start. Returns 0, or -1 when the system refused a
// part of it; the program goes on either way.
int disable_core_dumps();

// Memory for secrets: locked into RAM where the system allows it (mlock), left out of core
// dumps, wiped when freed. Null when nothing could be allocated.
unsigned char* allocate_secret(size_t length);
void free_secret(unsigned char* bytes, size_t length);

#endif
