// The library's byte-range hashes (MurmurHash2 and MurmurHash64A) and the checksums built on them.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_HASHING_H
#define PLOVEX_SUPPORT_HASHING_H

namespace plovex {

// MurmurHash2 of the bytes; the result does not depend on the alignment of (key).
uint32 CalculateHashCode(const void* key, uint32 numBytes, uint32 seed);
// MurmurHash64A of the bytes.
uint64 CalculateHashCode64(const void* key, uint32 numBytes, uint32 seed);

// Hash of a value's bytes as they lie in memory.
template <typename T> inline uint32 CalculateHashCode(const T& value)
{
   return CalculateHashCode(&value, static_cast<uint32>(sizeof(value)), 0);
}

inline uint32 CalculateChecksum(const void* data, uint32 numBytes)
{
   return CalculateHashCode(data, numBytes, 0);
}

// The seed that hash tables mix into their keys' hashes: chosen at random once per process, so
// keys read from outside cannot be picked to pile up in one bucket.  Hashes that are stored,
// compared or checked keep seed 0.  A table takes the seed when it is made and keeps it.
uint32 GetHashtableSeed();

// For tests that need a known placement: tables made from now on take (seed).
void SetHashtableSeedForTesting(uint32 seed);

// +0.0 and -0.0 give the same checksum, as they compare equal.
uint32 CalculateChecksumForFloat(float f);
uint32 CalculateChecksumForDouble(double d);
uint32 CalculateChecksumForUint64(uint64 v);

}  // namespace plovex

#endif
