// Windows side of the file services. A reader takes only what GetFileType calls a disk file (no
// pipe, console or device can stall it) and checks its size before reading. The lock is
// LockFileEx on a lock file beside the settings file, released by the system when its holder
// ends; new files are created with CREATE_NEW under a name made unique by the process id and a
// counter, flushed, and moved over the old file with MOVEFILE_WRITE_THROUGH.
#include "platform/files.h"
#include "platform/printable_text.h"

#include <windows.h>

namespace {

// Stores the reason only when the caller asked for one and always returns false, so a failing
// branch can end with return say(...).
bool say(std::string* problem, const std::string& reason)
{
    if (problem)
        *problem = reason;
    return false;
}

// Appends the thread's last Windows error code, so it must run before any other call that could
// set that code.
std::string lastError(const char* what)
{
    return std::string(what) + " (error " + std::to_string(static_cast<unsigned long>(GetLastError())) + ")";
}

} // namespace

FileReadStatus openRegularFile(const std::string& path, uint64_t limit, OpenedFile& opened,
                               std::string* problem)
{
    opened = OpenedFile{};
    // Other programs may keep writing, renaming or deleting the file while it is read; only an
    // existing file opens.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Kept before the message is built: only these two codes mean Missing, and any other means
        // Failed.
        DWORD error = GetLastError();
        say(problem, lastError("cannot open"));
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileReadStatus::Missing
                                                                                : FileReadStatus::Failed;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        say(problem, "not a regular file");
        return FileReadStatus::NotRegular;
    }
    LARGE_INTEGER size;
    // A size above limit, or one that cannot be queried, closes the handle and reports TooLarge.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > limit) {
        CloseHandle(file);
        say(problem, "more than the " + std::to_string(limit) + " bytes allowed");
        return FileReadStatus::TooLarge;
    }
    opened.handle = reinterpret_cast<intptr_t>(file);
    opened.size = static_cast<uint64_t>(size.QuadPart);
    return FileReadStatus::Read;
}

int64_t readFileSome(const OpenedFile& opened, uint64_t offset, size_t count, unsigned char* into,
                     std::string* problem)
{
    if (opened.handle == -1) {
        say(problem, "cannot read: the file is not open");
        return -1;
    }
    // A synchronous handle reads at the offset the OVERLAPPED record gives.
    OVERLAPPED at = {};
    // The 64-bit offset splits into halves: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // One call reads at most 0x40000000 bytes; for a larger count the returned number tells how
    // much was read.
    DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(opened.handle), into, chunk, &read, &at)) {
        // Reading at or past the end reports 0 bytes, not a failure.
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        say(problem, lastError("cannot read"));
        return -1;
    }
    return read;
}

void closeFile(OpenedFile& opened)
{
    if (opened.handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(opened.handle));
    opened = OpenedFile{};
}

bool lockFile(const std::string& path, FileLock& lock, int waitMilliseconds, bool& held, std::string* problem)
{
    held = false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return say(problem, lastError(("cannot open the lock file " + printableText(path)).c_str()));
    // Tried without waiting until the wait is over: a holder that hangs keeps its lock.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitMilliseconds);
    for (;;) {
        OVERLAPPED whole = {};
        // One byte at offset 0 is locked exclusively; that byte need not exist in the file.
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            break;
        // Only a lock held elsewhere is waited out; any other error ends the attempt at once.
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            std::string reason = lastError(("cannot lock " + printableText(path)).c_str());
            CloseHandle(file);
            return say(problem, reason);
        }
        if (GetTickCount64() >= deadline) {
            CloseHandle(file);
            // held tells the caller that another holder, not an error, made the lock fail.
            held = true;
            return say(problem, "another program holds the lock " + printableText(path) +
                                    " and did not let go within " + std::to_string(waitMilliseconds / 1000) +
                                    " s");
        }
        // Polls every 20 ms until the deadline; a wait of 0 gives a single try.
        Sleep(20);
    }
    lock.handle = reinterpret_cast<intptr_t>(file);
    return true;
}

std::string finalLinkTarget(const std::string& path, std::string*)
{
    // Returns path unchanged; no link is followed here.
    return path;
}

void unlockFile(FileLock& lock)
{
    if (lock.handle == -1)
        return;
    HANDLE file = reinterpret_cast<HANDLE>(lock.handle);
    OVERLAPPED whole = {};
    // Releases the same one-byte range lockFile took, then marks the lock -1 so a second unlock
    // does nothing.
    UnlockFileEx(file, 0, 1, 0, &whole);
    CloseHandle(file);
    lock.handle = -1;
}

bool writeUniqueFile(const std::string& prefix, const std::vector<unsigned char>& bytes, std::string& created,
                     std::string* problem)
{
    // Shared by every call in the process, so two files made within one tick still get different
    // names.
    static unsigned long counter = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        // For prefix set.tmp-, process 812, third call and tick 5000, the name is
        // set.tmp-812-3-5000.
        created = prefix + std::to_string(static_cast<unsigned long>(GetCurrentProcessId())) + "-" +
                  std::to_string(++counter) + "-" +
                  std::to_string(static_cast<unsigned long>(GetTickCount()));
        file = CreateFileA(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        // Only a name already taken is retried, at most 100 times; any other error stops at once.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return say(problem, lastError(("cannot create " + prefix + "...").c_str()));
    bool written = true;
    size_t done = 0;
    while (written && done < bytes.size()) {
        size_t want = bytes.size() - done;
        DWORD chunk = want > 0x40000000u ? 0x40000000u : static_cast<DWORD>(want);
        DWORD put = 0;
        // A write that puts no bytes counts as a failure, so the loop cannot spin forever.
        written = WriteFile(file, bytes.data() + done, chunk, &put, nullptr) && put > 0;
        done += put;
    }
    // Flush and close run even after a failed write, so the handle is always closed; a failure in
    // any step fails the whole.
    written = FlushFileBuffers(file) && written;
    written = CloseHandle(file) && written;
    if (!written) {
        // The partial file is removed so that no half-written copy stays behind.
        DeleteFileA(created.c_str());
        return say(problem, "cannot write " + created);
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* problem)
{
    // Overwrites to if it exists, and returns only once the move has reached the disk.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return say(problem, lastError(("cannot replace " + to).c_str()));
    return true;
}
