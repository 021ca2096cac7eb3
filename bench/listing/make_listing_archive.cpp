// make-listing-archive OUT.zip many-folders|one-folder COUNT
#include "bench/listing/listing_archive_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // Anything other than exactly three arguments, or a shape other than one of the two spellings,
    // prints usage and exits with status 2; a failed write exits with status 1.
    if (argc != 4 ||
        (std::strcmp(argv[2], "many-folders") != 0 && std::strcmp(argv[2], "one-folder") != 0)) {
        std::fprintf(stderr, "usage: make-listing-archive OUT.zip many-folders|one-folder COUNT\n");
        return 2;
    }
    const ListingShape shape = std::strcmp(argv[2], "many-folders") == 0 ? ListingShape::manyFolders
                                                                         : ListingShape::oneFolder;
    // COUNT is parsed in base 10 and narrowed to uint32_t; text with no leading digits parses as
    // 0.
    if (!WriteListingArchive(argv[1], shape,
                             static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)))) {
        std::fprintf(stderr, "make-listing-archive: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
