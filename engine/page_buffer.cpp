#include "page_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <new>
#include <sys/mman.h>

namespace zevok {

namespace {
    constexpr std::size_t HugePage = std::size_t(2) << 20;
    // Below this a buffer comes from the heap: a huge page would waste more than it saves.
    constexpr std::size_t OwnMappingFrom = std::size_t(1) << 20;

    std::size_t roundUp(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }
} // namespace

PageBuffer::PageBuffer(std::size_t bytes)
    : n(bytes)
{
    if (bytes < OwnMappingFrom) {
        p = std::calloc(bytes ? bytes : 1, 1);
        if (!p)
            throw std::bad_alloc();
        return;
    }
    // A mapping one huge page longer, trimmed to an aligned run of whole huge pages.
    mapped = roundUp(bytes, HugePage);
    void *m = ::mmap(
        nullptr, mapped + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t aligned = roundUp(start, HugePage);
    if (aligned > start)
        ::munmap(m, aligned - start);
    if (const std::size_t tail = start + mapped + HugePage - (aligned + mapped))
        ::munmap(reinterpret_cast<void *>(aligned + mapped), tail);
    p = reinterpret_cast<void *>(aligned);
    // Advice only: without huge pages the buffer works the same on small ones.
    ::madvise(p, mapped, MADV_HUGEPAGE);
}

PageBuffer::PageBuffer(const PageBuffer &other)
    : PageBuffer(other.n)
{
    std::memcpy(p, other.p, n);
}

PageBuffer &PageBuffer::operator=(const PageBuffer &other)
{
    if (this == &other)
        return *this;
    if (other.n != n) {
        PageBuffer copy(other);
        release();
        p = copy.p;
        n = copy.n;
        mapped = copy.mapped;
        copy.p = nullptr;
        copy.mapped = 0;
        return *this;
    }
    std::memcpy(p, other.p, n);
    return *this;
}

PageBuffer::~PageBuffer() { release(); }

void PageBuffer::release()
{
    if (mapped)
        ::munmap(p, mapped);
    else
        std::free(p);
    p = nullptr;
}

namespace {
    struct Kept {
        std::mutex m;
        std::vector<std::unique_ptr<PageBuffer>> buffers;
    };
    Kept &kept()
    {
        // Never destroyed: the process's end unmaps them all at once, cheaper than one by one.
        static Kept *k = new Kept;
        return *k;
    }
} // namespace

ReusedPages::ReusedPages(std::size_t bytes)
{
    {
        Kept &k = kept();
        std::lock_guard lock(k.m);
        // The smallest that holds them.
        auto best = k.buffers.end();
        for (auto i = k.buffers.begin(); i != k.buffers.end(); ++i)
            if ((*i)->size() >= bytes && (best == k.buffers.end() || (*i)->size() < (*best)->size()))
                best = i;
        if (best != k.buffers.end()) {
            buffer = std::move(*best);
            k.buffers.erase(best);
            return;
        }
    }
    buffer = std::make_unique<PageBuffer>(bytes);
}

ReusedPages::~ReusedPages()
{
    if (buffer->size() > KeptBytes)
        return;
    Kept &k = kept();
    std::lock_guard lock(k.m);
    if (int(k.buffers.size()) < KeptBuffers)
        k.buffers.push_back(std::move(buffer));
}

void ReusedPages::dropKept()
{
    Kept &k = kept();
    std::lock_guard lock(k.m);
    k.buffers.clear();
}

} // namespace zevok
