// Test archives written at test time by Python's zipfile (make_zip.py), stored names given byte
// for byte.
#ifndef ORVANE_TESTS_BROWSE_PYTHON_ZIP_H
#define ORVANE_TESTS_BROWSE_PYTHON_ZIP_H

#include <string>
#include <vector>

struct StoredEntry {
    std::string name; // stored bytes
    size_t size;      // of stored data
};

struct PythonZipOptions {
    int brokenCentral = -1; // index of a central header whose signature is spoilt
    bool stub = false;      // bytes before the archive, as a self-extractor has
};

// A path in the temp directory, named per process since several builds may run the tests at
// once; whatever is there is removed when the test program ends.
std::string ScratchPath(const std::string& name);

// Writes the archive to ScratchPath(label + ".zip") and returns that path; a failure to write
// fails the current test.
std::string WritePythonZip(const std::string& label, const std::vector<StoredEntry>& entries,
                           const PythonZipOptions& options = {});

#endif
