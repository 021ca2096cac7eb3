// An open archive handle with one owner, closed when the owner goes, whichever way a pass ends.
#ifndef ORVANE_BROWSE_OWNED_ARCHIVE_H
#define ORVANE_BROWSE_OWNED_ARCHIVE_H

#include "archive/archive.h"

#include <memory>

struct ArchiveCloser {
    void operator()(archive_handle* archive) const { archive_close(archive); }
};

using OwnedArchive = std::unique_ptr<archive_handle, ArchiveCloser>;

#endif
