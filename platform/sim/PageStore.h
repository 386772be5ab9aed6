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
  PageData(std::vector<u8> bytes, std::size_t hash)
      : m_bytes(std::move(bytes)), m_view(m_bytes.data()), m_size(m_bytes.size()), m_hash(hash) {}
  // Bytes that live in a backing buffer, which owner keeps alive.
  PageData(std::shared_ptr<const void> owner, const u8* bytes, std::size_t size, std::size_t hash)
      : m_owner(std::move(owner)), m_view(bytes), m_size(size), m_hash(hash) {}
  const u8* Bytes() const { return m_view; }
  std::size_t Size() const { return m_size; }
  std::size_t Hash() const { return m_hash; }

 private:
  std::vector<u8> m_bytes;
  std::shared_ptr<const void> m_owner;
  const u8* m_view;
  std::size_t m_size;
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
  // Content equal to one of the pageBytes-sized pages of bytes is stored as a view of them, not a copy, for
  // as long as bytes lives (an image that is programmed into the devices is then held once).
  void AddBacking(const std::shared_ptr<const std::vector<u8>>& bytes, std::size_t pageBytes);

  std::size_t LiveBuffers() const;
  std::size_t LiveBytes() const;

 private:
  PagePool() = default;
  void Forget(const PageData* page);

  struct Entry {
    const PageData* page;
    std::weak_ptr<const PageData> ref;
  };
  struct BackingPage {
    std::weak_ptr<const std::vector<u8>> owner;
    const u8* bytes;
  };
  PageRef Store(PageData* data);
  PageRef Find(const u8* bytes, std::size_t size, std::vector<PageRef>& others);
  PageRef FromBacking(const u8* bytes, std::size_t size, std::size_t hash);

  mutable std::mutex m_mutex;
  std::unordered_multimap<std::size_t, Entry> m_pages;
  std::unordered_multimap<std::size_t, BackingPage> m_backing;  // by hash of the page's bytes
  std::size_t m_liveBytes = 0;
  std::weak_ptr<const PageData> m_last;
};

bool AllErased(const u8* bytes, std::size_t size);

}  // namespace sim
