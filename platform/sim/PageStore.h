#pragma once
// Page contents shared by every simulated device: a programmed page is an immutable buffer interned by its
// bytes, so the same page programmed into four sockets is stored once; a device that changes a page gets a
// new buffer (copy on write). An erased page is no buffer at all.
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Types.h"

namespace sim {

class PagePool;

class PageData {
 public:
  PageData(std::vector<u8> bytes, std::size_t hash) : m_bytes(std::move(bytes)), m_hash(hash) {}
  const u8* Bytes() const { return m_bytes.data(); }
  std::size_t Size() const { return m_bytes.size(); }
  std::size_t Hash() const { return m_hash; }

 private:
  std::vector<u8> m_bytes;
  std::size_t m_hash;
};

// Null means erased: every byte 0xFF.
using PageRef = std::shared_ptr<const PageData>;

class PagePool : public std::enable_shared_from_this<PagePool> {
 public:
  // The pool of the process, shared by every package that is not given its own.
  static std::shared_ptr<PagePool> Shared();
  static std::shared_ptr<PagePool> Create();

  // The stored buffer holding these bytes; null when they are all 0xFF.
  PageRef Intern(const u8* bytes, std::size_t size);

  std::size_t LiveBuffers() const;
  std::size_t LiveBytes() const;

 private:
  PagePool() = default;
  void Forget(const PageData* page);

  struct Entry {
    const PageData* page;
    std::weak_ptr<const PageData> ref;
  };
  mutable std::mutex m_mutex;
  std::unordered_multimap<std::size_t, Entry> m_pages;
  std::size_t m_liveBytes = 0;
};

bool AllErased(const u8* bytes, std::size_t size);

}  // namespace sim
