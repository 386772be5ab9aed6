/*
 * Holds the device description that the algorithm is built from: general parameters, pin table,
 * sector table and NAND parameters. The two tables are computed by constexpr functions from the
 * geometry constants and a short list of used pins, so counts, sizes and addresses follow from one
 * set of numbers. The accessors hand out references and pointers to the same mutable static
 * records, so a change made through one caller is seen by the others.
 */
#include "device/DeviceFile.h"

#include <array>

#include "device/ModuleConfig.h"

namespace {

constexpr u32 DEV_BLOCKS = 4096;
constexpr u32 PAGES_PER_BLOCK = 64;
constexpr u32 MAIN_WORDS = 1024;
constexpr u32 SPARE_WORDS = 32;
// Addresses count 16-bit words and include the spare area: 64 x (1,024 + 32) = 67,584 words per
// block.
constexpr u32 BLOCK_WORDS = PAGES_PER_BLOCK * (MAIN_WORDS + SPARE_WORDS);
constexpr u16 NUM_PINS = 130;

constexpr u32 PIN_WE = 10;
constexpr u32 PIN_OE = 187;
constexpr u32 PIN_ALE = 188;
constexpr u32 PIN_CLE = 189;
constexpr u32 PIN_CE = 8;

struct PinEntry {
  u32 index;
  DEVPINS pin;
};

// Only the occupied positions are listed, and each index must stay below NUM_PINS. A record may
// appear at two positions, as {1, 10} does at 4 and 114.
constexpr PinEntry USED_PINS[] = {
    {2, {PIN_OE, 1}},    {3, {PIN_CLE, 1}},   {4, {1, 10}},   {5, {PIN_CE, 1}},  {6, {PIN_WE, 1}},
    {12, {12, 1}},       {13, {PIN_ALE, 1}},  {14, {3, 11}},  {104, {35, 4}},    {105, {37, 4}},
    {106, {102, 4}},     {107, {39, 4}},      {110, {32, 4}}, {111, {33, 4}},    {112, {34, 4}},
    {113, {98, 4}},      {114, {1, 10}},      {115, {38, 4}}, {116, {101, 4}},   {117, {103, 4}},
    {121, {96, 4}},      {122, {97, 4}},      {123, {99, 4}}, {124, {100, 4}},   {125, {3, 11}},
    {126, {36, 4}},
};

constexpr std::array<DEVPINS, NUM_PINS> PinTableMake() {
  std::array<DEVPINS, NUM_PINS> pins{};
  // Marks the whole table unused first; the listed pins then overwrite their own positions, so the
  // two loops cannot change places.
  for (auto& pin : pins) pin = {DEVPIN_NAME_UNUSED, DEVPIN_KIND_UNUSED};
  for (const auto& used : USED_PINS) pins[used.index] = used.pin;
  return pins;
}

constexpr std::array<DEVSECTORS, DEV_BLOCKS> SectorTableMake() {
  std::array<DEVSECTORS, DEV_BLOCKS> sectors{};
  for (u32 block = 0; block < DEV_BLOCKS; ++block) {
    // The second address is inclusive: block 1 runs from 67,584 to 135,167, and block 2 starts at
    // 135,168.
    sectors[block] = {block * BLOCK_WORDS, block * BLOCK_WORDS + BLOCK_WORDS - 1};
  }
  return sectors;
}

// Constant-initialised, so nothing depends on the order of static initialisers.
DEVPARMS s_devParms = {
    1,                         // dwHostOnly1
    ADAPTER_THIS_BUILD,        // dwAdapter
    0x6400,                    // usHostOnly2
    0x00AD,                    // usMakerId
    0x00BC,                    // usDeviceId
    16,                        // ucDataWidth
    0,                         // ucHostOnly3
    DEV_BLOCKS * BLOCK_WORDS,  // dwDevSize
    DEV_BLOCKS,                // dwNumSectors
    NUM_PINS,                  // usNumPins
    185,                       // usSupply1
    800,                       // usSupply2
    185,                       // usSupply3
    0,                         // dwHostOnly4
    30000,                     // dwEraseTimeout
    750,                       // dwProgTimeout
    3,                         // dwHostOnly5
    0x8000,                    // dwBBMarkPos: offset 0
    CMDF_READ_CONFIRM,         // dwCmdFlags
    0,                         // dwResetFlags
    0,                         // dwDevFlags
    {0, 0, 0, 0, 0},           // adwHostOnly6
};

std::array<DEVPINS, NUM_PINS> s_devPins = PinTableMake();

std::array<DEVSECTORS, DEV_BLOCKS> s_devSectors = SectorTableMake();

// The geometry and pin numbers repeat constants used in the tables above; change the constants
// rather than single entries, or the records stop agreeing.
StdNandParamsPins s_nandParams = {
    {
        DEV_BLOCKS,       // dwDevBlocks
        DEV_BLOCKS,       // dwImgBlocks
        PAGES_PER_BLOCK,  // dwPagesPerBlock
        80,               // dwBlkBadMax
        MAIN_WORDS,       // dwMainWords
        SPARE_WORDS,      // dwSpareWords
        3,                // dwAleStyle: 2 column + 3 row bytes
        30,               // dwReadTimeout
        500,              // dwResetTimeout
    },
    PIN_WE,   // dwPinWE
    PIN_OE,   // dwPinOE
    PIN_ALE,  // dwPinALE
    PIN_CLE,  // dwPinCLE
    PIN_CE,   // dwPinCE
    0,        // dwPinSE: none
    nullptr,  // pBBSchemeSFName: the default feature
    0,        // dwBlockSelOffset
    0,        // ucReserved1
    0,        // ucWaitStates
    0,        // usReserved2
};

}  // namespace

DEVPARMS& DeviceFileParms() { return s_devParms; }
DEVPINS* DeviceFilePins() { return s_devPins.data(); }
DEVSECTORS* DeviceFileSectors() { return s_devSectors.data(); }
StdNandParamsPins& DeviceFileNandParams() { return s_nandParams; }
