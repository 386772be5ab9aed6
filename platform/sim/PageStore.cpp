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

PageRef PagePool::Intern(const u8* bytes, std::size_t size) {
  if (AllErased(bytes, size)) return nullptr;
  const std::size_t hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), size));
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
  const PageData* data = new PageData(std::vector<u8>(bytes, bytes + size), hash);
  const std::weak_ptr<PagePool> owner = weak_from_this();
  found = PageRef(data, [owner](const PageData* page) {
    if (const auto pool = owner.lock()) pool->Forget(page);
    delete page;
  });
  m_pages.emplace(hash, Entry{data, found});
  m_liveBytes += size;
  return found;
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
