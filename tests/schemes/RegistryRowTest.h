#pragma once
// A family's registry rows as a table: each row answers every registry query, and the scheme object it
// builds ends with its destructor trace.
#include <gtest/gtest.h>

#include "SchemeRig.h"

namespace regtest {

struct Row {
  u32 id;
  const char* name;
  const char* fileName;
  const char* listingLine;
  const char* dtorTrace;
};

class RegistryRowTest : public rig::SchemeRig, public ::testing::WithParamInterface<Row> {
 protected:
  void ExpectRow() {
    const Row& row = GetParam();
    rig::ExpectRegisteredAs(row.id, row.name, row.fileName, row.listingLine);
    Construct(row.id);
    ose::DebugOutputClear();
    scheme->DeleteObj();
    scheme = nullptr;
    EXPECT_EQ(Debug(), row.dtorTrace);
  }
};

}  // namespace regtest
