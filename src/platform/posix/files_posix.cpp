// POSIX side of the file services. A reader opens with O_NONBLOCK, so that opening a FIFO with no
// writer returns at once, then fstat decides on the open descriptor (no race with a rename) and
// refuses everything that is not a regular file before the first read. The lock is flock on a
// lock file beside the settings file, released by the kernel when its holder dies and tried
// without blocking until a bounded wait is over, so a stopped holder cannot hold us forever; new files come
// from mkstemp in the target's folder, are fsynced, renamed, and the folder is fsynced after.
#include "platform/files.h"

#include "platform/printable_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

bool say(std::string* problem, const std::string& reason)
{
    if (problem)
        *problem = reason;
    return false;
}

std::string folderOf(const std::string& path)
{
    size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

} // namespace

FileReadStatus openRegularFile(const std::string& path, uint64_t limit, OpenedFile& file,
                               std::string* problem)
{
    file = OpenedFile{};
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        say(problem, std::string("cannot open: ") + std::strerror(error));
        return (error == ENOENT || error == ENOTDIR) ? FileReadStatus::Missing : FileReadStatus::Failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        say(problem, std::string("cannot read: ") + std::strerror(errno));
        close(fd);
        return FileReadStatus::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        say(problem, "not a regular file");
        close(fd);
        return FileReadStatus::NotRegular;
    }
    if (info.st_size < 0 || static_cast<uintmax_t>(info.st_size) > limit) {
        say(problem, std::to_string(static_cast<long long>(info.st_size)) + " bytes, more than the " +
                         std::to_string(limit) + " allowed");
        close(fd);
        return FileReadStatus::TooLarge;
    }
    file.handle = fd;
    file.size = static_cast<uint64_t>(info.st_size);
    return FileReadStatus::Read;
}

int64_t readFileSome(const OpenedFile& file, uint64_t offset, size_t count, unsigned char* into,
                     std::string* problem)
{
    if (file.handle < 0 || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        say(problem, "cannot read: no such place in the file");
        return -1;
    }
    for (;;) {
        ssize_t n = pread(static_cast<int>(file.handle), into, count, static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            say(problem, std::string("cannot read: ") + std::strerror(errno));
            return -1;
        }
    }
}

void closeFile(OpenedFile& file)
{
    if (file.handle >= 0)
        close(static_cast<int>(file.handle));
    file = OpenedFile{};
}

bool lockFile(const std::string& path, FileLock& lock, int waitMilliseconds, bool& held, std::string* problem)
{
    held = false;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return say(problem, "cannot open the lock file " + printableText(path) + ": " + std::strerror(errno));
    // Tried without blocking until the wait is over: a holder that is stopped (or stuck) keeps
    // the lock for as long as it lives, and a blocking flock would wait with it.
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            close(fd);
            return say(problem, "cannot lock " + printableText(path) + ": " + std::strerror(error));
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= waitMilliseconds) {
            close(fd);
            held = true;
            return say(problem, "another program holds the lock " + printableText(path) +
                                    " and did not let go within " + std::to_string(waitMilliseconds / 1000) +
                                    " s");
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    lock.handle = fd;
    return true;
}

std::string finalLinkTarget(const std::string& path, std::string* problem)
{
    // The kernel follows at most 40 links in one path; a chain longer than that is a loop too.
    std::string current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            if (errno == ELOOP)
                break;
            return current; // nothing there yet: the file is made where the chain ends
        }
        if (!S_ISLNK(info.st_mode))
            return current;
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            say(problem, "cannot read the symbolic link " + printableText(current));
            return std::string();
        }
        std::string next(target.data(), static_cast<size_t>(length));
        current = (!next.empty() && next[0] == '/') ? next : folderOf(current) + "/" + next;
    }
    say(problem, printableText(path) + " is a loop of symbolic links");
    return std::string();
}

void unlockFile(FileLock& lock)
{
    if (lock.handle < 0)
        return;
    close(static_cast<int>(lock.handle)); // releases the flock
    lock.handle = -1;
}

bool writeUniqueFile(const std::string& prefix, const std::vector<unsigned char>& bytes, std::string& created,
                     std::string* problem)
{
    std::vector<char> name(prefix.begin(), prefix.end());
    const char kEnding[] = "XXXXXX";
    name.insert(name.end(), kEnding, kEnding + sizeof kEnding); // with the terminator
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return say(problem, "cannot create " + printableText(prefix) + "XXXXXX: " + std::strerror(errno));
    created = name.data();
    fchmod(fd, 0644); // mkstemp makes 0600; the file is meant to be read like any other settings file
    bool written = writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    int error = errno;
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(created.c_str());
        return say(problem,
                   "cannot write " + printableText(created) + ": " + std::strerror(error ? error : EIO));
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* problem)
{
    if (rename(from.c_str(), to.c_str()) != 0)
        return say(problem, "cannot replace " + printableText(to) + ": " + std::strerror(errno));
    // The rename is durable only once the folder's entry is on the disk.
    int folder = open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}
