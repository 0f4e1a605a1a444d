// What the tests of the engine and of the effect around it share: a
// deterministic test signal, measures of a render, and the pieces of the
// hashed scenarios (their generator, random parameters, input and hash).
#ifndef PLINRAK_TESTS_DSP_ENGINETESTSUPPORT_H
#define PLINRAK_TESTS_DSP_ENGINETESTSUPPORT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plinrak_test {

// Noise bursts over a slow sine.
inline std::vector<float> signal(size_t n, uint32_t seed)
{
   std::vector<float> s(n);
   uint32_t r = seed;
   for (size_t i = 0; i < n; ++i)
   {
      r           = r * 1664525u + 1013904223u;
      float noise = (static_cast<float>(r >> 8) / 16777216.0f - 0.5f) * ((i / 2000) % 3 == 0 ? 0.8f : 0.0f);
      s[i]        = noise + 0.3f * std::sin(static_cast<float>(i) * 0.013f);
   }
   return s;
}

struct Render
{
   std::vector<float> left, right;
};

inline bool allFinite(const std::vector<float>& v)
{
   for (float x : v)
      if (!std::isfinite(x)) return false;
   return true;
}

inline double energy(const std::vector<float>& v, size_t from, size_t to)
{
   double e = 0;
   for (size_t i = from; i < to && i < v.size(); ++i) e += static_cast<double>(v[i]) * v[i];
   return e;
}

// The scenarios' own generator, apart from the engine's.
struct Rng
{
   uint32_t s;
   uint32_t next()
   {
      s = s * 1664525u + 1013904223u;
      return s;
   }
   float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
};

// FNV-1a over the bits of the floats.
const uint64_t kHashStart = 1469598103934665603ull;
inline uint64_t hashWords(uint64_t h, const float* p, size_t n)
{
   for (size_t i = 0; i < n; ++i)
   {
      uint32_t w;
      std::memcpy(&w, p + i, sizeof(w));
      h ^= w;
      h *= 1099511628211ull;
   }
   return h;
}

// A scenario's start: count random settings of the parameters with a value,
// one in eight of them a plain 0 or 1, handed to set(index, value). The
// indices are drawn from the 27 there were when the hashes were recorded.
template <class Set> void setRandomParameters(Rng& r, int count, Set set)
{
   const uint32_t recordedParameters = 27;
   for (int i = 0; i < count; ++i)
   {
      const int32_t p = static_cast<int32_t>(r.next() % recordedParameters);
      float v         = r.unit();
      if (r.next() % 8 == 0) v = (r.next() % 2) ? 1.0f : 0.0f;
      set(p, v);
   }
}

// A scenario's input: noise, loud in one stretch of four, over a sine per channel.
inline void scenarioInput(Rng& r, std::vector<float>& inL, std::vector<float>& inR)
{
   for (size_t i = 0; i < inL.size(); ++i)
   {
      const float n = (r.unit() - 0.5f) * ((i / 3000) % 4 == 0 ? 0.8f : 0.05f);
      inL[i]        = n + 0.3f * std::sin(static_cast<float>(i) * 0.021f);
      inR[i]        = -n + 0.25f * std::sin(static_cast<float>(i) * 0.033f);
   }
}

}  // namespace plinrak_test

#endif
