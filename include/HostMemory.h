#pragma once
// Host memory (FlashProgAPI::MemAlloc) with one owner: given back on every way out, handed on by moving,
// never copied. An empty holder, or one the host gave nothing, holds null.
#include <cstddef>
#include <limits>
#include <utility>

#include "ProgAPI.h"
#include "Types.h"

template <class T>
class HostMem {
 public:
  HostMem() = default;
  // `count` elements; a size the host's u32 cannot express gets nothing, as an exhausted host would.
  HostMem(FlashProgAPI* host, u32 count) : m_host(host) {
    if (count <= std::numeric_limits<u32>::max() / sizeof(T))
      m_p = static_cast<T*>(host->MemAlloc(count * static_cast<u32>(sizeof(T))));
  }
  HostMem(HostMem&& other) noexcept : m_host(other.m_host), m_p(std::exchange(other.m_p, nullptr)) {}
  HostMem& operator=(HostMem&& other) noexcept {
    if (this != &other) {
      Reset();
      m_host = other.m_host;
      m_p = std::exchange(other.m_p, nullptr);
    }
    return *this;
  }
  HostMem(const HostMem&) = delete;
  HostMem& operator=(const HostMem&) = delete;
  ~HostMem() { Reset(); }

  T* Get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  T& operator[](std::size_t i) const { return m_p[i]; }
  void Reset() {
    if (m_p != nullptr) m_host->MemFree(m_p);
    m_p = nullptr;
  }

 private:
  FlashProgAPI* m_host = nullptr;
  T* m_p = nullptr;
};
