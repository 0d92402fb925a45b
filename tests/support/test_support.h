// Shared helpers for the three test layers.
#pragma once

#include <string>
#include <vector>

// A fresh temporary folder, removed with its contents when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
void writeFileText(const std::string& path, const std::string& text);
std::vector<unsigned char> readFileBytes(const std::string& path);
std::string readFileText(const std::string& path); // "" when the file cannot be read
bool fileExists(const std::string& path);
void makeFolders(const std::string& path);
std::string executablePath(); // this program's own file (/proc/self/exe); "" when unreadable
// True under continuous integration: CI is set and is neither empty, "0" nor "false". A check that
// misses a real part it needs (a tool, a library, a display) fails there instead of skipping.
bool underCi();
// The build's installation tree as seen from a program one folder below the build folder:
// build*/bench/bench_frame -> build*/sylvara.
std::string builtInstallTree();
