#pragma once
// Error reports name their source as the target's build did ("..\\name.cpp"); each reporting file defines
// its own kSrcFile with that name.
#define SRC_POS static_cast<u16>(__LINE__), kSrcFile
