#pragma once
// The two blocks at the start of the module file that only the host's loader reads: the load-module
// header with its configuration text, and the algorithm signature block.
#include <string>
#include <vector>

#include "Types.h"

constexpr u32 LM_HEADER_SIZE = 4164;
constexpr u32 LM_HEADER_MAGIC = 0x2BAD4ADAu;
constexpr u32 LM_CONFIG_AREA_SIZE = 0x1000;
constexpr u32 ALG_SIGNATURE_BLOCK_SIZE = 1052;

// The configuration text, each line ended by a line feed.
std::string LoadModuleConfigText();

// loadAddress: where the header itself is loaded (the loader relocates it).
std::vector<u8> LoadModuleHeaderBuild(u32 loadAddress);

// compiler: the build tool's name and version; buildDate: "March 5, 2024 14:03:22" style.
std::vector<u8> AlgSignatureBlockBuild(const std::string& compiler, const std::string& buildDate);

// This build's tool, e.g. "GCC 12.2.0".
std::string CompilerTextGet();

// date and time in the compiler's __DATE__ ("Mar  5 2024") and __TIME__ ("14:03:22") forms.
std::string BuildDateTextMake(const std::string& date, const std::string& time);

// The signature block of this very build.
std::vector<u8> AlgSignatureBlockOfBuild();
