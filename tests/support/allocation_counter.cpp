// Every form of operator new that pairs with the replaced operator delete goes through malloc:
// under AddressSanitizer the forms not replaced here would come from the sanitizer's allocator,
// and a block that the GL driver takes with a nothrow new and gives back with a plain delete
// would then be freed by the wrong allocator. Only the forms taking a size count; the array
// forms go through them.
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
bool counting = false;
long allocations = 0;
long long bytes = 0;
} // namespace

void startCountingAllocations()
{
    allocations = 0;
    bytes = 0;
    counting = true;
}

long long countedBytes()
{
    return bytes;
}

long stopCountingAllocations()
{
    counting = false;
    return allocations;
}

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (counting) {
        ++allocations;
        bytes += static_cast<long long>(size);
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting) {
        ++allocations;
        bytes += static_cast<long long>(size);
    }
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// Kept out of line so the compiler never pairs an inlined free with operator new.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
