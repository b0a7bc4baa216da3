#pragma once

#include <cstddef>
#include <memory>

namespace zevok {

// Zeroed memory for the large surfaces: the maps, the pictures and the render's ring. A large
// buffer is placed on huge pages where the system offers them, so that touching it first costs
// one page fault where it would cost about 500 (a few milliseconds on a virtual machine). A
// copy is a deep copy.
class PageBuffer {
public:
    explicit PageBuffer(std::size_t bytes);
    PageBuffer(const PageBuffer &other);
    PageBuffer &operator=(const PageBuffer &other);
    ~PageBuffer();

    void *data() { return p; }
    const void *data() const { return p; }
    std::size_t size() const { return n; }

private:
    void release();
    void *p = nullptr;
    std::size_t n = 0;
    std::size_t mapped = 0; // the bytes mapped on their own, 0 for a block from the heap
};

// Scratch memory kept from one user to the next: the render's row slots. A fresh buffer costs
// the kernel's zeroing of every page it touches, more than a render of cheap rows costs, and the
// window renders the same sizes over and over. Its contents are whatever the last user left:
// a user writes before it reads. Given back when it goes, unless it is large (more than
// KeptBytes) or KeptBuffers are kept already.
class ReusedPages {
public:
    static constexpr std::size_t KeptBytes = std::size_t(8) << 20;
    static constexpr int KeptBuffers = 6;

    explicit ReusedPages(std::size_t bytes);
    ~ReusedPages();
    ReusedPages(const ReusedPages &) = delete;
    ReusedPages &operator=(const ReusedPages &) = delete;

    void *data() { return buffer->data(); }
    std::size_t size() const { return buffer->size(); }

    // Drops the buffers kept, for a test to see fresh ones.
    static void dropKept();

private:
    std::unique_ptr<PageBuffer> buffer;
};

} // namespace zevok
