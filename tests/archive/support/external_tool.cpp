#include "tests/archive/support/external_tool.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

std::string hex(const zipfix::Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

zipfix::Bytes unhex(const std::string& text) {
    zipfix::Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

constexpr const char* kZipfileScript = R"(
import sys, zipfile
pwd = bytes.fromhex(sys.argv[2]) if len(sys.argv) > 2 else None
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        name = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
        print(name.hex(), z.read(info, pwd=pwd).hex())
)";

} // namespace

#ifdef _WIN32
// The archivers and Python are the Linux host's, and a Windows test program under Wine has no
// shell that starts them: every tool counts as missing, and the cases that need one skip.
ToolRun run_tool(const std::string&) {
    return {};
}
#else
ToolRun run_tool(const std::string& command) {
    ToolRun run;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
#endif

bool tool_available(const std::string& name) {
    return run_tool("command -v " + name + " >/dev/null").exit_code == 0;
}

TempFile::TempFile(const std::string& name, const zipfix::Bytes& bytes) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = "sequestor-" + std::to_string(getpid()) + "-";
    if (test != nullptr) {
        unique += std::string(test->test_suite_name()) + "-" + test->name() + "-";
    }
    unique += name;
    m_path = ::testing::TempDir();
    for (char c : unique) {
        m_path += (isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    }
    std::ofstream(m_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TempFile::~TempFile() {
    std::remove(m_path.c_str());
}

ZipfileListing read_with_python_zipfile(const std::string& path, const zipfix::Bytes& password) {
    const TempFile script("zipfile_oracle.py", zipfix::bytes_of(kZipfileScript));
    std::string command = "python3 '" + script.path() + "' '" + path + "'";
    if (!password.empty()) {
        command += " " + hex(password);
    }
    const ToolRun run = run_tool(command);
    ZipfileListing listing;
    if (run.exit_code != 0) {
        return listing;
    }
    std::istringstream lines(run.output);
    std::string name, content;
    while (lines >> name) {
        // An empty entry prints no second word; the next token would be a name again.
        std::getline(lines, content);
        const size_t start = content.find_first_not_of(' ');
        listing.names.push_back(unhex(name));
        listing.contents.push_back(start == std::string::npos ? zipfix::Bytes{}
                                                              : unhex(content.substr(start)));
    }
    listing.ok = true;
    return listing;
}

bool test_with_7z(const std::string& path, const std::string& password) {
    return run_tool("7z t -bd -y '-p" + password + "' '" + path + "'").exit_code == 0;
}

ToolRun extract_with_7z(const std::string& path, const std::string& password,
                        const std::string& entry) {
    return run_tool("7z e -so -bd -y '-p" + password + "' '" + path + "' '" + entry + "'");
}
