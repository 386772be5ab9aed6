#include "sim/PageStore.h"

#include <cstring>
#include <functional>
#include <string_view>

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
std::size_t HashOf(const u8* bytes, std::size_t size) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), size));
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

PageRef PagePool::Intern(const u8* bytes, std::size_t size) {
  if (AllErased(bytes, size)) return nullptr;
  const std::size_t hash = HashOf(bytes, size);
  // Declared before the lock: a reference dropped here may run the deleter, which takes the lock.
  PageRef found;
  std::vector<PageRef> others;
  std::lock_guard<std::mutex> lock(m_mutex);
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
