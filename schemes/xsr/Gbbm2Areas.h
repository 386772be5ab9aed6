#pragma once
#include "bbm/BadBlockMgr.h"

// The GBBM2 areas: the image in the user block area; each socket's bad blocks replaced from the reserved
// block area at the device end, locked-area ones from its top down, unlocked-area ones from its bottom up.
// The structure blocks a member keeps there are its own.
class Gbbm2Areas : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  u32 NumBlocksReadGet() override;
  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override;
  u32 NumWordsReadPerPageGet(u32 blk, u32 page) override;

 protected:
  // The source file errors name.
  virtual const char* SrcFile() const = 0;

  // The unlocked-area start and the reserved-area size, which bounds the bad blocks after the structure blocks.
  void ReadLimitSettings(u32 structureBlocks);
  // The reserved- and user-area starts, each posted.
  void ReadAreaStarts();
  void PostUnlockedStart();
  // The areas checked, then the user blocks the image leaves.
  void UserBlocksCount();
  void BlocksEnable(u32 first, u32 end);
  u32 NextGood(int dut, u32 blk, int step) const;
  // Every listed bad block's replacement, the locked ones from down, the unlocked ones from up; those below the
  // locked area and those in the reserved area keep their own block.
  void ReplacementsAssign(int dut, u32 down, u32 up);
  void UserBlockTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]);

  u32 m_usRBAStartNo = 0;
  u32 m_usRBABlkAmount = 0;
  u32 m_usUBAStartNo = 0;
  u32 m_usUBABlkAmount = 0;
  u32 m_UnlockedAreaStartBlk = 0;
  u32 m_LockedAreaStartBlk = 0;

 private:
  bool ListedBad(int dut, u32 blk) const;
};
