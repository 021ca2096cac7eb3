// Writes the fixture archives (sound samples and one-defect cases) into a directory, one file
// each, as the fuzzer's seed corpus. Generated rather than committed, so the seeds follow the
// fixture writer.
#include "support/defect_catalogue.h"
#include "support/sample_archives.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool write_file(const std::string& path, const zipfix::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    int written = 0;
    bool ok = true;
    for (const auto& sample : sample_archives()) {
        ok = write_file(directory + "/sample_" + sample.name + ".zip", sample.archive) && ok;
        ++written;
    }
    for (const auto& defect : defect_catalogue()) {
        ok = write_file(directory + "/" + defect.name + ".zip", defect.archive) && ok;
        ++written;
    }
    std::printf("%d seeds written to %s\n", written, directory.c_str());
    return ok ? 0 : 1;
}
