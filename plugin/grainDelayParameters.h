// The parameters of +plinrak, written down once: indices, counts, names,
// labels, value texts, program slots, how the engine moves each value, and
// the value mappings. The effect, the engine, the editor, the tools, the
// tests and the benchmark all read this table, so no other file numbers a
// parameter: a new one is a row here and its use in the engine.
#ifndef PLINRAK_GRAINDELAYPARAMETERS_H
#define PLINRAK_GRAINDELAYPARAMETERS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

enum grainDelayParameters : int32_t {
   kTime = 0,
   kTimeVari,
   kFeedback,
   kGrainSize,
   kGSizeVari,
   kDensity,
   kGStartVari,
   kOctave,
   kOctVari,
   kGReversal,
   kTimeLock,
   kFilterFreq,
   kResonance,
   kMix,
   kPitch1,  // pitch 1 .. pitch 12 are 14 .. 25
   kPitch12       = kPitch1 + 11,
   kTuning        = 26,
   kNumUsedParams = 27,  // parameters that carry a value: 0 .. 26
   kNumParams     = 29,  // declared to the host; 27 and 28 carry nothing
};

enum {
   kNumPrograms     = 10,
   kNumPitches      = 12,
   kProgramNameSize = 24,
};

// How the engine's current value follows a parameter's target.
enum class Motion : uint8_t {
   kTargetOnly,  // no current value: the target is read as it is
   kGlide,       // glides to a new target over 0.1 s
   kRamp,        // ramps to the target over a block, landing on it at the end
   kBlock,       // takes the target at the start of each block
};

// How a value v reads for the host and the editor.
enum class ValueText : uint8_t {
   kDelayMs,   // the delay time in ms, "%3.1f"
   kScaled,    // v times the row's scale, "%3.1f"
   kOctave,    // the whole octave, "%d"
   kCutoff,    // the low-pass cutoff, "%3.1f Hz" or "%3.1f kHz"
   kWords,     // the row's off word below 0.5, its on word from 0.5
   kInterval,  // the pitch's interval, as a ratio when the tuning is above 0.5, else in cents
};

struct ParameterRow
{
   int32_t index;
   const char* name;  // the pitches' names are numbered instead
   const char* label;
   int32_t slot;          // where a program keeps the value
   float programDefault;  // a fresh program's value
   float initial;         // the engine's value before a program is loaded
   Motion motion;
   ValueText text;
   float scale     = 0.0f;     // kScaled
   const char* off = nullptr;  // kWords
   const char* on  = nullptr;
};

// The pitches all read alike; pitch k + 1 sits in slot 14 + k, and a fresh
// program plays pitch 1 alone.
constexpr ParameterRow pitchRow(int32_t k)
{
   return {kPitch1 + k, "", "", 14 + k, k == 0 ? 1.0f : 0.0f, 0.0f, Motion::kTargetOnly, ValueText::kInterval};
}

// Index, name, label, program slot and default, initial value, motion, value text (with its scale or words).
inline constexpr ParameterRow kParameterRows[kNumUsedParams] = {
   {kTime, "time", "ms", 0, 0.6f, 0.3f, Motion::kGlide, ValueText::kDelayMs},
   {kTimeVari, "time vari", "%", 1, 0.5f, 0.5f, Motion::kRamp, ValueText::kScaled, 100.0f},
   {kFeedback, "feedback", "%", 2, 0.0f, 0.0f, Motion::kRamp, ValueText::kScaled, 200.0f},
   {kGrainSize, "grain size", "%", 3, 0.2f, 0.2f, Motion::kRamp, ValueText::kScaled, 50.0f},
   {kGSizeVari, "g size vari", "%", 4, 0.0f, 0.0f, Motion::kRamp, ValueText::kScaled, 100.0f},
   {kDensity, "density", "%", 6, 0.4f, 0.4f, Motion::kRamp, ValueText::kScaled, 200.0f},
   {kGStartVari, "g start vari", "%", 5, 0.0f, 0.0f, Motion::kRamp, ValueText::kScaled, 100.0f},
   {kOctave, "octave", "", 7, 0.5f, 0.0f, Motion::kRamp, ValueText::kOctave},
   {kOctVari, "oct vari", "", 8, 0.0f, 0.0f, Motion::kRamp, ValueText::kScaled, 2.0f},
   {kGReversal, "g reversal", "%", 9, 0.0f, 1.0f, Motion::kRamp, ValueText::kScaled, 100.0f},
   {kTimeLock, "time lock", "", 10, 0.0f, 0.0f, Motion::kTargetOnly, ValueText::kWords, 0.0f, "Off", "On"},
   {kFilterFreq, "filter freq", "", 11, 1.0f, 1.0f, Motion::kBlock, ValueText::kCutoff},
   {kResonance, "resonance", "%", 12, 0.5f, 0.5f, Motion::kBlock, ValueText::kScaled, 100.0f},
   {kMix, "mix", "%", 13, 1.0f, 1.0f, Motion::kRamp, ValueText::kScaled, 100.0f},
   pitchRow(0),
   pitchRow(1),
   pitchRow(2),
   pitchRow(3),
   pitchRow(4),
   pitchRow(5),
   pitchRow(6),
   pitchRow(7),
   pitchRow(8),
   pitchRow(9),
   pitchRow(10),
   pitchRow(11),
   {kTuning, "tuning", "", 27, 1.0f, 1.0f, Motion::kTargetOnly, ValueText::kWords, 0.0f, "12tet", "just"},
};

constexpr bool rowsAreWellFormed()
{
   for (int32_t i = 0; i < kNumUsedParams; ++i)
   {
      if (kParameterRows[i].index != i || kParameterRows[i].slot < 0) return false;
      for (int32_t j = 0; j < i; ++j)
         if (kParameterRows[j].slot == kParameterRows[i].slot) return false;
   }
   return true;
}
static_assert(rowsAreWellFormed(), "one row per parameter, in index order, each in a program slot of its own");

// The slots a program keeps (28: slot 26 has no parameter and holds 0).
constexpr int32_t programSlotCount()
{
   int32_t count = 0;
   for (const ParameterRow& row : kParameterRows)
      if (row.slot >= count) count = row.slot + 1;
   return count;
}
inline constexpr int32_t kProgramSlots = programSlotCount();

constexpr Motion motionOf(int32_t index)
{
   return kParameterRows[index].motion;
}

// The engine keeps a current value for each index below this one.
constexpr int32_t movingParameterCount()
{
   int32_t count = 0;
   for (int32_t i = 0; i < kNumUsedParams; ++i)
      if (kParameterRows[i].motion != Motion::kTargetOnly) count = i + 1;
   return count;
}
inline constexpr int32_t kNumMovingParams = movingParameterCount();

// True for the indices that hold a value (0 .. 26).
inline bool isUsedParameter(int32_t index)
{
   return index >= 0 && index < kNumUsedParams;
}
inline bool isPitchParameter(int32_t index)
{
   return index >= kPitch1 && index < kPitch1 + kNumPitches;
}

// A value as a parameter takes it: limited to 0..1, since further out the
// low-pass turns unstable and the mix unbounded. False for a NaN or an
// infinity, which would poison the engine for good: the old value stays.
inline bool limitParameterValue(float& value)
{
   if (!std::isfinite(value)) return false;
   value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
   return true;
}

// Where a parameter lives in a stored program: density and g start vari sit crossed.
int32_t programSlotOf(int32_t index);
// A fresh program's value of each slot.
float programDefault(int32_t slot);
// The engine's values before any program is loaded.
float initialValue(int32_t index);
// The order a program change pushes its values in (27 entries).
extern const int32_t kProgramLoadOrder[kNumUsedParams];

// The texts the host sees; each writes at most size bytes including the zero
// and leaves text untouched for an index without a value.
void parameterName(int32_t index, char* text, size_t size);
void parameterLabel(int32_t index, char* text, size_t size);
// value is the parameter's own value; the pitch texts follow the tuning.
void parameterDisplay(int32_t index, float value, float tuning, char* text, size_t size);

// Value mappings. The exponent is worked out in double and rounded to
// float before it is raised, so the engine and the texts agree to the bit.
inline float delayTimeExponent(float v)
{
   return static_cast<float>(static_cast<double>(v) * 8.965784 - 5.643856);
}
// Delay time in seconds, 0.02 .. 10 over 0 .. 1.
inline double delayTimeSeconds(float v)
{
   return std::pow(2.0, static_cast<double>(delayTimeExponent(v)));
}
// The octave a value stands for, -4 .. 4 over 0 .. 1; grains and the text
// take its whole part toward zero.
inline float octaveOf(float v)
{
   return v * 8.0f - 4.0f;
}
// The value of a whole octave (limited to -4 .. 4), a tenth of an octave
// further from 0 so that octaveOf reads it back whole.
inline float octaveValue(int32_t octave)
{
   if (octave < -4) octave = -4;
   if (octave > 4) octave = 4;
   const double sign = octave >= 0 ? 1.0 : -1.0;
   return static_cast<float>((octave + 0.1 * sign) * 0.125 + 0.5);
}
// Low-pass cutoff in Hz, 20 .. 20000 over 0 .. 1.
inline float cutoffHz(float v)
{
   const float e = static_cast<float>(static_cast<double>(v) * 9.965784 + 4.321928);
   return static_cast<float>(std::pow(2.0, static_cast<double>(e)));
}

#endif
