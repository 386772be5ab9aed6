/*
 * Keeps the two 64-bit record pointers exactly as the constructor got them and returns them
 * through virtual getters; it frees neither record.
 */
#pragma once
struct DEVSECTORGROUPS;
struct DEVPARMS_64;

// The 64-bit device records.
class Alg64 {
 public:
  Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64) : m_DevSectorGroups_p(groups), m_DevParms64_p(parms64) {}
  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_DevSectorGroups_p; }
  virtual DEVPARMS_64* GetDevParms64() { return m_DevParms64_p; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* m_DevSectorGroups_p;
  DEVPARMS_64* m_DevParms64_p;
};
