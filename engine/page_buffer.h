#pragma once

#include <cstddef>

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

} // namespace zevok
