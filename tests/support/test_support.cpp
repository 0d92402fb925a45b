/*
 * Implements the shared test helpers: a temporary folder made with mkdtemp and removed with all
 * its contents by the destructor, whole-file reads and writes through standard streams, and
 * lookups of this program's own path and of the installation tree beside its build folder. A read
 * of a file that cannot be opened yields no bytes, so the text read is then empty.
 */
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sylvara-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern goes into a writable,
    // NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    path = buffer.data();
}

TempDir::~TempDir()
{
    // The error-code overload of remove_all keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<unsigned char> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readFileText(const std::string& path)
{
    std::vector<unsigned char> bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

void makeFolders(const std::string& path)
{
    std::filesystem::create_directories(path);
}

std::string executablePath()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string builtInstallTree()
{
    std::string self = executablePath();
    // Two folders up from the program: /b/bench/bench_frame gives /b/bench, then /b, and the
    // result is /b/sylvara.
    std::string dir = self.substr(0, self.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/sylvara";
}

bool underCi()
{
    const char* ci = std::getenv("CI");
    // Any other non-empty value, such as 1 or true, counts as CI.
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}
