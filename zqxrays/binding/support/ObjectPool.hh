// A free-list pool for objects allocated and released in great numbers, such as
// the tracks and dynamic particles of secondary photons: memory is taken from
// the system in blocks and recycled, never returned before the program ends.
// Single-threaded, as the host. The sanitizer build bypasses the pool so that
// use-after-free and leaks of pooled objects are still detected.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

template <std::size_t Size, std::size_t Align> class ZqObjectPool {
public:
  static void* Allocate() {
#ifdef ZQ_SANITIZE
    return ::operator new(Size);
#else
    ZqObjectPool& pool = Instance();
    if (pool.fFree == nullptr) {
      pool.Grow();
    }
    Node* node = pool.fFree;
    pool.fFree = node->next;
    return node;
#endif
  }

  static void Release(void* p) {
#ifdef ZQ_SANITIZE
    ::operator delete(p);
#else
    if (p != nullptr) {
      ZqObjectPool& pool = Instance();
      Node* node = static_cast<Node*>(p);
      node->next = pool.fFree;
      pool.fFree = node;
    }
#endif
  }

private:
  union Node {
    Node* next;
    alignas(Align) unsigned char storage[Size];
  };
  static constexpr std::size_t kNodesPerBlock = 1024;

  static ZqObjectPool& Instance() {
    static ZqObjectPool pool;
    return pool;
  }

  void Grow() {
    fBlocks.push_back(std::make_unique<Node[]>(kNodesPerBlock));
    Node* block = fBlocks.back().get();
    for (std::size_t i = 0; i < kNodesPerBlock; ++i) {
      block[i].next = fFree;
      fFree = &block[i];
    }
  }

  std::vector<std::unique_ptr<Node[]>> fBlocks;
  Node* fFree = nullptr;
};
