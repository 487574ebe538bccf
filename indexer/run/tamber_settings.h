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

// How many conversion workers a run converts with at once (32-bit number,
// 1 to TAMBER_MAX_TCONV_WORKERS). Missing or out of range: one per core
// beside the run's own, at most TAMBER_DEFAULT_TCONV_WORKERS_MAX.
inline constexpr const char* TAMBER_TCONV_WORKERS = "TConvWorkers";
inline constexpr std::uint32_t TAMBER_MAX_TCONV_WORKERS = 16;
inline constexpr std::uint32_t TAMBER_DEFAULT_TCONV_WORKERS_MAX = 3;
