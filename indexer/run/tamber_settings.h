// The indexer's settings key and the values the indexing run reads there.
#pragma once

#include <cstdint>
#include <string>

#include "ksd_cmn.h"

// Full path of the indexer's key "Tamber" below HKEY_LOCAL_MACHINE.
inline std::string TamberKeyPath() { return std::string(KSD_ROOT_KEY) + "\\Tamber"; }

// How long one call to the conversion worker may take, in milliseconds
// (32-bit number; 60000 when missing).
inline constexpr const char* TAMBER_TCONV_TIMEOUT = "TConvTimeout";
inline constexpr std::uint32_t TAMBER_DEFAULT_TCONV_TIMEOUT = 60000;
