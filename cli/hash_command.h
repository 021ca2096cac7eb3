// sequestor hash: the digests of the entries that PATHs name (all without one), decrypted and
// checked but written nowhere, in the form sha256sum prints and checks, or as JSON.
#ifndef ORVANE_CLI_HASH_COMMAND_H
#define ORVANE_CLI_HASH_COMMAND_H

#include "archive/crypto/digest.h"

#include <string>
#include <vector>

struct HashOptions {
    std::string archive;
    std::vector<std::string> paths; // as for extract
    bool literalPaths = false;
    DigestAlgorithm algorithm = DigestAlgorithm::sha256;
    bool json = false;
    bool quiet = false;
};

// Returns the exit status.
int RunHash(const HashOptions& options);

#endif
