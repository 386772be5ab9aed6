#pragma once
// This module's own choices: identity, adapter numbers and the loader signature.
// The adapter numbers and the signature are placeholders of this build, not values of any real programmer;
// the signature in particular is a fixed dummy pattern, not a key.
#include <array>

#include "Types.h"

// Eight hexadecimal digits; the configuration text's length depends on it staying eight.
constexpr char MODULE_IDENTITY[] = "4E414E44";

// dwAdapter of this build's device file: a plain adapter, in none of the sets below.
constexpr u32 ADAPTER_THIS_BUILD = 1000;

// The adapter whose SE line must be pin A9.
constexpr u32 ADAPTER_SE_A9 = 2000;

// The adapter on which pin A19 is left alone at power-up.
constexpr u32 ADAPTER_A19_UNDRIVEN = 2001;

// Adapters with one chip-enable line per socket.
constexpr std::array<u32, 24> ADAPTERS_PER_SOCKET_CE = {
    3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010, 3011,
    3012, 3013, 3014, 3015, 3016, 3017, 3018, 3019, 3020, 3021, 3022, 3023,
};

constexpr std::array<u8, 22> ALG_SIGNATURE_PLACEHOLDER = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
    0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55,
};
