/*
 * Abstract interface for handling the image window by window; the window travels by reference, so
 * an implementation can alter the caller's copy.
 */
#pragma once
#include "AlgorithmTypes.h"
#include "ImagePageInfo.h"

// Operations on one window of the image.
class AlgImagePaging : public AlgorithmTypes {
 public:
  virtual ~AlgImagePaging() = default;
  virtual u32 Program(ImagePageInfo& window) = 0;
  virtual u32 Verify(ImagePageInfo& window) = 0;
  virtual u32 VerifySecProt() = 0;
  virtual u32 Read(ImagePageInfo& window) = 0;
  virtual bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out);
};
