#include "platform/shim/html/ChunkPool.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tesvara::shim {

namespace {

struct Waiting {
    std::mutex mutex;
    // Last given first: its pages are likeliest in the processor's caches
    // (first given first under the sanitizer).
    std::vector<ChunkPool::Chunk> small;
    std::vector<ChunkPool::Chunk> huge;
    size_t smallBytes = 0;
};

#if defined(__SANITIZE_ADDRESS__)
const bool kOldestFirst = true;
#else
const bool kOldestFirst = false;
#endif

// The chunk of the list to hand out next, taken off it.
ChunkPool::Chunk takeNext(std::vector<ChunkPool::Chunk>& chunks)
{
    ChunkPool::Chunk chunk;
    if (kOldestFirst) {
        chunk = chunks.front();
        chunks.erase(chunks.begin());
    } else {
        chunk = chunks.back();
        chunks.pop_back();
    }
    return chunk;
}

Waiting& waiting()
{
    // Never destroyed: parses may end on threads that outlive the statics.
    static Waiting* const chunks = new Waiting;
    return *chunks;
}

std::atomic<size_t> systemCalls{0};

char* mapAligned(size_t bytes)
{
    // Mapped with room to spare, then cut to a multiple of the chunk's size.
    const size_t reserved = bytes + ChunkPool::kChunkBytes;
    ++systemCalls;
    void* mapping = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    char* raw = static_cast<char*>(mapping);
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    char* aligned = raw + ((ChunkPool::kChunkBytes - start % ChunkPool::kChunkBytes) % ChunkPool::kChunkBytes);
    if (aligned > raw) {
        ++systemCalls;
        munmap(raw, static_cast<size_t>(aligned - raw));
    }
    if (raw + reserved > aligned + bytes) {
        ++systemCalls;
        munmap(aligned + bytes, static_cast<size_t>(raw + reserved - aligned - bytes));
    }
    return aligned;
}

} // namespace

ChunkPool::Chunk ChunkPool::take(bool huge)
{
    Waiting& pool = waiting();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        std::vector<Chunk>& kind = huge ? pool.huge : pool.small;
        if (!kind.empty()) {
            const Chunk chunk = takeNext(kind);
            if (!huge)
                pool.smallBytes -= chunk.touched;
            return chunk;
        }
    }
    Chunk chunk;
    chunk.memory = mapAligned(kChunkBytes);
    chunk.huge = huge;
    // Asked for either way, so that how a chunk is counted holds whatever
    // the system does with memory nobody asked about.
    if (chunk.memory) {
        ++systemCalls;
        madvise(chunk.memory, kChunkBytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        ASAN_POISON_MEMORY_REGION(chunk.memory, kChunkBytes);
    }
    return chunk;
}

void ChunkPool::give(Chunk chunk)
{
    if (!chunk.memory)
        return;
    Waiting& pool = waiting();
    Chunk unmapped;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (chunk.huge) {
            if (pool.huge.size() < kMostWaitingHugeChunks) {
                ASAN_POISON_MEMORY_REGION(chunk.memory, kChunkBytes);
                pool.huge.push_back(chunk);
                return;
            }
            unmapped = chunk;
        } else {
            const bool full = pool.small.size() >= kMostWaitingSmallChunks
                              || pool.smallBytes + chunk.touched > kMostWaitingSmallBytes;
            if (!full) {
                ASAN_POISON_MEMORY_REGION(chunk.memory, kChunkBytes);
                pool.small.push_back(chunk);
                pool.smallBytes += chunk.touched;
                return;
            }
            // Room is made by the chunk that has touched the most, this one
            // or one that waits.
            const auto most = std::max_element(pool.small.begin(), pool.small.end(), [](const Chunk& a, const Chunk& b) {
                return a.touched < b.touched;
            });
            if (most == pool.small.end() || most->touched <= chunk.touched
                || pool.smallBytes - most->touched + chunk.touched > kMostWaitingSmallBytes)
                unmapped = chunk;
            else {
                unmapped = *most;
                pool.smallBytes -= most->touched;
                *most = pool.small.back();
                pool.small.back() = chunk;
                pool.smallBytes += chunk.touched;
                ASAN_POISON_MEMORY_REGION(chunk.memory, kChunkBytes);
            }
        }
    }
    unmap(unmapped.memory, kChunkBytes);
}

char* ChunkPool::map(size_t bytes)
{
    char* memory = mapAligned(bytes);
    if (memory) {
        ++systemCalls;
        madvise(memory, bytes, bytes >= kChunkBytes ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
    return memory;
}

void ChunkPool::unmap(char* memory, size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
    ++systemCalls;
    munmap(memory, bytes);
}

size_t ChunkPool::systemCallsForTesting()
{
    return systemCalls;
}

ChunkPool::Reserve::~Reserve()
{
    for (const Waiting& waiting : waiting_)
        ChunkPool::give(waiting.chunk);
}

ChunkPool::Chunk ChunkPool::Reserve::take(bool huge, size_t* counted)
{
    if (waiting_.empty()) {
        *counted = 0;
        return ChunkPool::take(huge);
    }
    // The last given (the first under the sanitizer) that still holds its
    // pages, of the kind asked for if any such waits: a chunk in use again
    // touches no page afresh while others wait counted. Else the same among
    // the bare ones.
    size_t at = waiting_.size();
    int best = -1;
    for (size_t n = 0; n < waiting_.size(); ++n) {
        const size_t k = kOldestFirst ? n : waiting_.size() - 1 - n;
        const int rank = (waiting_[k].counted > 0 ? 2 : 0) + (waiting_[k].chunk.huge == huge ? 1 : 0);
        if (rank > best) {
            best = rank;
            at = k;
        }
    }
    const Waiting taken = waiting_[at];
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(at));
    counted_ -= taken.counted;
    *counted = taken.counted;
    return taken.chunk;
}

void ChunkPool::Reserve::give(const Chunk& chunk, size_t counted)
{
    if (!chunk.memory)
        return;
    ASAN_POISON_MEMORY_REGION(chunk.memory, kChunkBytes);
    Waiting waiting{chunk, counted};
    if (counted_ + counted > kMostCountedBytes) {
        ++systemCalls;
        madvise(chunk.memory, kChunkBytes, MADV_DONTNEED);
        waiting.chunk.touched = 0;
        waiting.counted = 0;
    }
    waiting_.push_back(waiting);
    counted_ += waiting.counted;
}

} // namespace tesvara::shim
