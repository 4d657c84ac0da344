/*
 * Counts the heap a process takes from the moment limitHeapFromNow is called, and ends the process
 * with a chosen exit code once that total passes an allowance. A sanitizer build installs the
 * sanitizer's malloc and free hooks. Any other build defines malloc, free and their kin itself,
 * forwards each call to the C library's __libc_ functions and measures each block with
 * malloc_usable_size. Both paths feed count, which does nothing until counting is set.
 */
#include "tests/import/HeapAllowance.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KV_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_HEAP_FROM_SANITIZER 1
#endif
#endif

namespace {

// Set once, before counting is switched on.
std::int64_t allowance = 0;
int overCode = 0;
std::atomic<bool> counting{false};
std::atomic<std::int64_t> taken{0};

// fetch_add returns the total before this call, so adding bytes gives the new total: with an
// allowance of 100 and 90 taken, a 16-byte block makes 106 and the process ends. _exit skips
// atexit handlers and stream flushing. Frees pass negative sizes.
inline void count(std::int64_t bytes) {
    if (bytes == 0 || !counting.load(std::memory_order_acquire))
        return;
    if (taken.fetch_add(bytes, std::memory_order_relaxed) + bytes > allowance)
        _exit(overCode);
}

} // namespace

#ifdef KV_HEAP_FROM_SANITIZER

// The sanitizer's allocator interface (its header does not come with every
// compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void *, std::size_t),
                                              void (*freed)(const volatile void *));
std::size_t __sanitizer_get_allocated_size(const volatile void *p);
}

namespace {
void allocated(const volatile void *, std::size_t size) {
    count(static_cast<std::int64_t>(size));
}
void freed(const volatile void *p) {
    // The free hook gets only the pointer, so the block's size is asked of the sanitizer before
    // the block is released.
    count(-static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}
} // namespace

void limitHeapFromNow(std::int64_t bytes, int exitCode) {
    // The function-local static installs the hooks on the first call only; a later call just
    // resets the allowance, exit code and total.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(allocated, freed) != 0;
    (void)installed;
    allowance = bytes;
    overCode = exitCode;
    taken = 0;
    // The release store pairs with the acquire load in count, so any hook that sees counting on
    // also sees the allowance and exit code written above.
    counting.store(true, std::memory_order_release);
}

#else

// The C library's allocator under its own names; the functions below take
// the standard names for this program and every library it loads, and count
// each block by the size the allocator gave it.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void __libc_free(void *p);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void *__libc_valloc(std::size_t size);
void *__libc_pvalloc(std::size_t size);
}

namespace {
// A block's size, looked up only while counting: every allocation of the
// program passes here.
inline std::int64_t blockSize(void *p) {
    return p && counting.load(std::memory_order_acquire)
               ? static_cast<std::int64_t>(malloc_usable_size(p))
               : 0;
}
inline void *counted(void *p) {
    count(blockSize(p));
    return p;
}
} // namespace

extern "C" {

void *malloc(std::size_t size) noexcept {
    return counted(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

void *realloc(void *p, std::size_t size) noexcept {
    // The old size is read before the call, since realloc may free p; growing a 24-byte block to
    // 40 counts 16.
    const std::int64_t before = blockSize(p);
    void *moved = __libc_realloc(p, size);
    if (moved)
        count(blockSize(moved) - before);
    else if (p && size == 0)
        count(-before);
    return moved;
}

void *reallocarray(void *p, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    // On overflow the call fails with ENOMEM and p is left as it was.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

void free(void *p) noexcept {
    count(-blockSize(p));
    __libc_free(p);
}

void *memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size) noexcept {
    // The alignment must be a power of two and a multiple of the pointer size: 24 passes the first
    // test but fails the second, because 24 & 23 is 16.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = counted(p);
    return 0;
}

void *valloc(std::size_t size) noexcept {
    return counted(__libc_valloc(size));
}

void *pvalloc(std::size_t size) noexcept {
    return counted(__libc_pvalloc(size));
}

} // extern "C"

void limitHeapFromNow(std::int64_t bytes, int exitCode) {
    allowance = bytes;
    overCode = exitCode;
    taken = 0;
    counting.store(true, std::memory_order_release);
}

#endif
