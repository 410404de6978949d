// A free-list pool for objects allocated and released in great numbers, such as
// the tracks and dynamic particles of secondary photons: memory is taken from
// the system in blocks and recycled, never returned before the program ends.
//
// Threads: every thread allocates from and releases to a free list of its own,
// without a lock, so an object may be released on another thread than the one
// that allocated it. The blocks belong to the pool as a whole (a lock guards
// only their list, taken when a thread's free list runs dry); when a thread
// ends, its free nodes go to a shared reserve from which the next thread that
// runs dry takes them, so that threads started run after run do not grow the
// memory. The sanitizer builds bypass the pool so that use-after-free and
// leaks of pooled objects are still detected.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <std::size_t Size, std::size_t Align> class ZqObjectPool {
public:
  static void* Allocate() {
#ifdef ZQ_SANITIZE
    return ::operator new(Size);
#else
    Node*& free = tFree;
    if (free == nullptr) {
      free = Refill();
    }
    Node* node = free;
    free = node->next;
    return node;
#endif
  }

  static void Release(void* p) {
#ifdef ZQ_SANITIZE
    ::operator delete(p);
#else
    if (p != nullptr) {
      if (tFree == nullptr) {
        WatchThreadExit(); // a thread that only releases keeps nodes too
      }
      Node* node = static_cast<Node*>(p);
      node->next = tFree;
      tFree = node;
    }
#endif
  }

private:
  union Node {
    Node* next;
    alignas(Align) unsigned char storage[Size];
  };
  static constexpr std::size_t kNodesPerBlock = 1024;

  // What the threads share: every block, and the free nodes of ended threads.
  struct Shared {
    std::mutex mutex;
    std::vector<std::unique_ptr<Node[]>> blocks;
    Node* reserve = nullptr;
  };
  static Shared& Blocks() {
    static Shared shared;
    return shared;
  }

  // Hands the thread's free nodes to the reserve when the thread ends.
  struct ThreadExit {
    ThreadExit() { Blocks(); } // so that the blocks outlive every thread's list
    ~ThreadExit() {
      Node* free = tFree;
      tFree = nullptr;
      if (free == nullptr) {
        return;
      }
      Node* last = free;
      while (last->next != nullptr) {
        last = last->next;
      }
      Shared& shared = Blocks();
      const std::lock_guard<std::mutex> lock(shared.mutex);
      last->next = shared.reserve;
      shared.reserve = free;
    }
  };

  // Makes the thread hand its free nodes to the reserve when it ends.
  static void WatchThreadExit() {
    static thread_local ThreadExit onExit;
  }

  // A free list for a thread that has none: the reserve, or a new block.
  static Node* Refill() {
    WatchThreadExit();
    Shared& shared = Blocks();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.reserve != nullptr) {
      Node* free = shared.reserve;
      shared.reserve = nullptr;
      return free;
    }
    shared.blocks.push_back(std::make_unique<Node[]>(kNodesPerBlock));
    Node* block = shared.blocks.back().get();
    for (std::size_t i = 0; i + 1 < kNodesPerBlock; ++i) {
      block[i].next = &block[i + 1];
    }
    block[kNodesPerBlock - 1].next = nullptr;
    return block;
  }

  // The calling thread's free nodes; trivially destructible, so it can be
  // used at any time of the thread's life. Initial-exec TLS: no call to find it.
  __attribute__((tls_model("initial-exec"))) static inline thread_local Node* tFree = nullptr;
};
