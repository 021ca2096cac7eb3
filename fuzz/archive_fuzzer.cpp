// libFuzzer entry point for the archive reader.
#include "fuzz/fuzz_archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_archive_input(data, size);
    return 0;
}
