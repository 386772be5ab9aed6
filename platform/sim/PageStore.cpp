#include "sim/PageStore.h"

#include <cstring>

namespace sim {

bool AllErased(const u8* bytes, std::size_t size) {
  u8 all = 0xFF;
  for (std::size_t i = 0; i < size; ++i) all &= bytes[i];
  return all == 0xFF;
}

std::shared_ptr<PagePool> PagePool::Shared() {
  static const std::shared_ptr<PagePool> pool = Create();
  return pool;
}

std::shared_ptr<PagePool> PagePool::Create() { return std::shared_ptr<PagePool>(new PagePool()); }

namespace {
// Four independent multiply-rotate lanes over 8-byte words: pages are hashed whole, so speed is what counts.
u64 MixWord(u64 lane, u64 word) {
  lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
  return lane << 29 | lane >> 35;
}

std::size_t HashOf(const u8* bytes, std::size_t size) {
  u64 lanes[4] = {size, 0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull};
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32)
    for (int k = 0; k < 4; ++k) {
      u64 word;
      std::memcpy(&word, bytes + at + 8 * k, sizeof word);
      lanes[k] = MixWord(lanes[k], word);
    }
  for (; at < size; ++at) lanes[0] = MixWord(lanes[0], bytes[at]);
  u64 hash = lanes[0];
  for (int k = 1; k < 4; ++k) hash = MixWord(hash, lanes[k]);
  return static_cast<std::size_t>(hash ^ hash >> 31);
}
}  // namespace

void PagePool::AddBacking(const std::shared_ptr<const std::vector<u8>>& bytes, std::size_t pageBytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_backing.begin(); it != m_backing.end();) it = it->second.owner.expired() ? m_backing.erase(it) : ++it;
  if (pageBytes == 0) return;
  for (std::size_t at = 0; at + pageBytes <= bytes->size(); at += pageBytes) {
    const u8* page = bytes->data() + at;
    if (!AllErased(page, pageBytes)) m_backing.emplace(HashOf(page, pageBytes), BackingPage{bytes, page});
  }
}

// Called with the lock held.
PageRef PagePool::FromBacking(const u8* bytes, std::size_t size, std::size_t hash) {
  const auto range = m_backing.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    std::shared_ptr<const std::vector<u8>> owner = it->second.owner.lock();
    if (!owner) continue;
    const u8* page = it->second.bytes;
    if (page + size <= owner->data() + owner->size() && std::memcmp(page, bytes, size) == 0)
      return Store(new PageData(std::move(owner), page, size, hash));
  }
  return nullptr;
}

// Called with the lock held.
PageRef PagePool::Store(PageData* data) {
  const std::weak_ptr<PagePool> owner = weak_from_this();
  PageRef page(data, [owner](const PageData* p) {
    if (const auto pool = owner.lock()) pool->Forget(p);
    delete p;
  });
  m_pages.emplace(data->Hash(), Entry{data, page});
  m_liveBytes += data->Size();
  return page;
}

// The sockets of a gang program take the same page one after another: all but the first find it as the page
// interned last, with one compare and no hash.
PageRef PagePool::Intern(const u8* bytes, std::size_t size) {
  if (AllErased(bytes, size)) return nullptr;
  // Declared before the lock: a reference dropped here may run the deleter, which takes the lock.
  std::vector<PageRef> others;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (PageRef last = m_last.lock()) {
    if (last->Size() == size && std::memcmp(last->Bytes(), bytes, size) == 0) return last;
    others.push_back(std::move(last));
  }
  PageRef page = Find(bytes, size, others);
  m_last = page;
  return page;
}

// Called with the lock held; references dropped on the way go to others, to be let go after the lock.
PageRef PagePool::Find(const u8* bytes, std::size_t size, std::vector<PageRef>& others) {
  const std::size_t hash = HashOf(bytes, size);
  PageRef found;
  const auto range = m_pages.equal_range(hash);
  for (auto it = range.first; it != range.second && !found; ++it) {
    PageRef page = it->second.ref.lock();
    if (!page) continue;
    if (page->Size() == size && std::memcmp(page->Bytes(), bytes, size) == 0)
      found = std::move(page);
    else
      others.push_back(std::move(page));
  }
  if (found) return found;
  if (PageRef view = FromBacking(bytes, size, hash)) return view;
  return Store(new PageData(std::vector<u8>(bytes, bytes + size), hash));
}

void PagePool::Forget(const PageData* page) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto range = m_pages.equal_range(page->Hash());
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.page == page) {
      m_liveBytes -= page->Size();
      m_pages.erase(it);
      return;
    }
  }
}

std::size_t PagePool::LiveBuffers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pages.size();
}

std::size_t PagePool::LiveBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_liveBytes;
}

}  // namespace sim
