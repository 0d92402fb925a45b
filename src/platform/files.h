// Files that untrusted hands may have made or may be racing us for. Every reader of a pack, a
// settings file, a registry value or a preview picture goes through readRegularFile: it opens
// without waiting (a FIFO or a device never stalls the program), takes only a regular file, and
// checks the size before it reads, so no file makes a reader wait or allocate past its limit.
// Writers that replace a shared file take a lock beside it, write a uniquely named new file,
// push it to the disk and rename it over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileReadStatus {
    Read,       // bytes hold the whole file
    Missing,    // no such file (or folder)
    NotRegular, // a FIFO, device, folder or socket: not opened for reading
    TooLarge,   // more than the limit: nothing read
    Failed,     // could not be opened or read for another reason
};

// Reads the regular file at path whole, if it holds at most limit bytes. Anything else leaves
// bytes empty and, when problem is given, says why in a few words.
FileReadStatus readRegularFile(const std::string& path, size_t limit, std::vector<unsigned char>& bytes,
                               std::string* problem = nullptr);

// A regular file held open so that pieces of it can be read later, as a pack's entries are when
// they are first asked for. It is opened as readRegularFile opens: without waiting, only when it
// is a regular file, and only when it holds at most limit bytes.
struct OpenedFile {
    intptr_t handle = -1; // -1: not open
    uint64_t size = 0;    // bytes when it was opened
};
FileReadStatus openRegularFile(const std::string& path, uint64_t limit, OpenedFile& file,
                               std::string* problem = nullptr);
// Reads up to count bytes from offset on: how many were read, 0 at the end of the file, -1 when
// the read fails (then problem, when given, says why). Each platform has its own.
int64_t readFileSome(const OpenedFile& file, uint64_t offset, size_t count, unsigned char* into,
                     std::string* problem = nullptr);
// Reads exactly count bytes from offset on; false when the file no longer holds them (it has
// shrunk since it was opened) or the read fails.
bool readFileAt(const OpenedFile& file, uint64_t offset, size_t count, unsigned char* into);
void closeFile(OpenedFile& file);

// An exclusive lock on the file at path (created if missing), held until unlockFile or the end
// of the process; lockFile waits up to waitMilliseconds while another process holds it. False,
// with the reason, when the lock file cannot be opened or the holder keeps it past the wait
// (then held is set, and problem names the lock file and the wait).
struct FileLock {
    intptr_t handle = -1; // -1: not held
};
bool lockFile(const std::string& path, FileLock& lock, int waitMilliseconds, bool& held,
              std::string* problem);
void unlockFile(FileLock& lock);

// Writes bytes to a new file named prefix + a unique ending (prefix includes the folder), and
// pushes it to the disk. created is its path. On failure nothing is left behind.
bool writeUniqueFile(const std::string& prefix, const std::vector<unsigned char>& bytes, std::string& created,
                     std::string* problem);
// The file a path finally names: a symbolic link (or a chain of them) is followed to its target,
// relative targets taken from the link's folder, so that a replacement lands at the target and
// the links stay. A path that is no link, or names nothing yet, is its own answer. Empty, with
// the reason, for a loop of links. Windows: the path unchanged.
std::string finalLinkTarget(const std::string& path, std::string* problem);
// Renames from over to in one step, then pushes the folder's entry to the disk.
bool replaceFile(const std::string& from, const std::string& to, std::string* problem);
