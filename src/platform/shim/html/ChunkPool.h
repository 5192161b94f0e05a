#pragma once

#include <cstddef>
#include <vector>

namespace tesvara::shim {

// The memory the parses of pages are carved from: chunks mapped at multiples
// of their size, so that a block's chunk is found from its address. A chunk
// let go of waits here for the next parse, on whatever thread, rather than
// going back to the system: a page then maps, touches and unmaps nothing
// that the pages before it did (an unmap interrupts every other thread of
// the process to flush its view of the memory). What waits is bounded, in
// chunks and in the pages they have touched: past that the chunk that has
// touched the most is unmapped, so that the chunks an ordinary page needs
// keep waiting after a long page.
//
// A small chunk's pages are the system's small ones, each resident once
// touched, so a user counts the pages its blocks reach. A huge chunk asks
// for the processor's large pages, which take a large chunk's memory in a
// few faults rather than hundreds; touching any byte of it may make all of
// it resident, so a user counts it whole from its first block.
//
// A chunk handed out is poisoned for AddressSanitizer but for what its user
// unpoisons. Under the sanitizer the chunk given back first is handed out
// first, so that one given back waits behind all the others and a stale
// pointer into a parse's memory reads poison rather than the next parse's.
class ChunkPool {
public:
    static constexpr size_t kChunkBytes = size_t(2) << 20;
    // What may wait between parses, at the most: small chunks, and the bytes
    // they have touched; huge chunks.
    static constexpr size_t kMostWaitingSmallChunks = 64;
    static constexpr size_t kMostWaitingSmallBytes = size_t(16) << 20;
    static constexpr size_t kMostWaitingHugeChunks = 8;

    struct Chunk {
        // kChunkBytes at a multiple of kChunkBytes; null for none.
        char* memory = nullptr;
        bool huge = false;
        // How far from its start any user has touched it.
        size_t touched = 0;
    };

    // A chunk of the kind, from those waiting or newly mapped; one with no
    // memory when none can be mapped.
    static Chunk take(bool huge);
    // The chunk, with how far its user touched it, is done with.
    static void give(Chunk chunk);

    // A mapping of its own, of `bytes` (a multiple of the page size) at a
    // multiple of kChunkBytes, in large pages from a chunk's size on (its
    // user counts it whole); null when none can be made.
    static char* map(size_t bytes);
    static void unmap(char* memory, size_t bytes);

    // The calls that mapped or unmapped memory so far.
    static size_t systemCallsForTesting();

    // The chunks one parse lets go of while it runs: they wait here, still
    // counted as the parse's (they stay resident), for its next blocks and
    // those of its copy, rather than in the pool, where nothing would count
    // them; and a chunk let go of and taken again within the parse maps
    // nothing. Past what may wait in the pool, a chunk let go of gives its
    // pages back to the system and waits as a bare mapping, counted as
    // nothing. All of them go to the pool with the reserve.
    class Reserve {
    public:
        static constexpr size_t kMostCountedBytes = kMostWaitingSmallBytes + kMostWaitingHugeChunks * kChunkBytes;

        Reserve() = default;
        ~Reserve();
        Reserve(const Reserve&) = delete;
        Reserve& operator=(const Reserve&) = delete;

        // A chunk that waits here, one that holds its pages first and of
        // the kind asked for first, with the bytes counted for it while it
        // waited (its pages that its last user reached, or all of a huge
        // chunk; none for a bare mapping); one from the pool, with none
        // counted, when none waits here.
        Chunk take(bool huge, size_t* counted);
        // The chunk waits here, with the bytes its user counted for it.
        void give(const Chunk& chunk, size_t counted);
        // The bytes counted for the chunks that wait here.
        size_t countedBytes() const { return counted_; }

    private:
        struct Waiting {
            Chunk chunk;
            size_t counted;
        };
        std::vector<Waiting> waiting_;
        size_t counted_ = 0;
    };
};

} // namespace tesvara::shim
