// The file services both platforms share, made of each platform's opening and reading.
#include "platform/files.h"

#include <algorithm>

bool readFileAt(const OpenedFile& file, uint64_t offset, size_t count, unsigned char* into)
{
    while (count > 0) {
        // readFileSome may return fewer bytes than asked, so the loop advances by each partial
        // count until all count bytes are in; 0 means the file ended early, as when it shrank
        // after opening.
        int64_t n = readFileSome(file, offset, count, into);
        if (n <= 0)
            return false;
        into += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

FileReadStatus readRegularFile(const std::string& path, size_t limit, std::vector<unsigned char>& bytes,
                               std::string* problem)
{
    bytes.clear();
    OpenedFile file;
    FileReadStatus status = openRegularFile(path, limit, file, problem);
    if (status != FileReadStatus::Read)
        return status;
    // The file may grow while it is read: read at most one byte past the limit to notice.
    std::vector<unsigned char> buffer(static_cast<size_t>(file.size) + 1);
    size_t got = 0;
    for (;;) {
        // When the buffer is full, it grows by up to 64 KiB but never past limit + 1. For example,
        // with size 100 and limit 150, the buffer starts at 101, grows to 151, then breaks, and
        // got 151 gives TooLarge.
        if (got == buffer.size()) {
            if (buffer.size() > limit)
                break;
            buffer.resize(std::min(limit + 1, buffer.size() + 65536));
        }
        // Each read names its offset, got, so no shared file position is relied on.
        int64_t n = readFileSome(file, got, buffer.size() - got, buffer.data() + got, problem);
        if (n < 0) {
            closeFile(file);
            return FileReadStatus::Failed;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    closeFile(file);
    if (got > limit) {
        if (problem)
            *problem = "more than the " + std::to_string(limit) + " bytes allowed";
        return FileReadStatus::TooLarge;
    }
    // The buffer is trimmed to what was read, since the file may have shrunk since opening.
    buffer.resize(got);
    bytes.swap(buffer);
    return FileReadStatus::Read;
}
