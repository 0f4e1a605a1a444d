#include "grainDelayParameters.h"

#include <climits>
#include <cstdio>

namespace {

const char* const kJustTexts[kNumPitches] = {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3",
                                             "7/5", "3/2",   "8/5", "5/3", "7/4", "15/8"};
const char* const kCentTexts[kNumPitches] = {"0",   "100", "200", "300", "400",  "500",
                                             "600", "700", "800", "900", "1000", "1100"};

void copyText(char* text, size_t size, const char* from)
{
   if (size > 0) std::snprintf(text, size, "%s", from);
}

void writeValue(char* text, size_t size, const char* format, double value)
{
   if (size > 0) std::snprintf(text, size, format, value);
}

// Whole part toward zero, saturated so a huge value still has a defined integer.
int32_t saturatingTrunc(float v)
{
   if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
   if (v >= 2147483648.0f) return INT32_MAX;
   return static_cast<int32_t>(v);
}

}  // namespace

constexpr int32_t kProgramLoadOrder[kNumUsedParams] = {
   kTime,       kFeedback,   kTimeVari,   kGrainSize,   kGSizeVari,   kGStartVari, kDensity,
   kOctave,     kOctVari,    kGReversal,  kTimeLock,    kFilterFreq,  kResonance,  kMix,
   kPitch1 + 0, kPitch1 + 1, kPitch1 + 2, kPitch1 + 3,  kPitch1 + 4,  kPitch1 + 5, kPitch1 + 6,
   kPitch1 + 7, kPitch1 + 8, kPitch1 + 9, kPitch1 + 10, kPitch1 + 11, kTuning};

namespace {

// A program change must reach every parameter, and each once.
constexpr bool loadsEachParameterOnce()
{
   for (int32_t index = 0; index < kNumUsedParams; ++index)
   {
      int32_t seen = 0;
      for (int32_t loaded : kProgramLoadOrder) seen += loaded == index ? 1 : 0;
      if (seen != 1) return false;
   }
   return true;
}
static_assert(loadsEachParameterOnce(), "the program load order names every parameter once");

}  // namespace

int32_t programSlotOf(int32_t index)
{
   return isUsedParameter(index) ? kParameterRows[index].slot : -1;
}

float programDefault(int32_t slot)
{
   for (const ParameterRow& row : kParameterRows)
      if (row.slot == slot) return row.programDefault;
   return 0.0f;
}

float initialValue(int32_t index)
{
   return isUsedParameter(index) ? kParameterRows[index].initial : 0.0f;
}

void parameterName(int32_t index, char* text, size_t size)
{
   if (!text || !isUsedParameter(index)) return;
   if (isPitchParameter(index))
   {
      if (size > 0) std::snprintf(text, size, "pitch %d", static_cast<int>(index - kPitch1 + 1));
   }
   else
   {
      copyText(text, size, kParameterRows[index].name);
   }
}

void parameterLabel(int32_t index, char* text, size_t size)
{
   if (!text || !isUsedParameter(index)) return;
   copyText(text, size, kParameterRows[index].label);
}

void parameterDisplay(int32_t index, float v, float tuning, char* text, size_t size)
{
   if (!text || !isUsedParameter(index)) return;
   const ParameterRow& row = kParameterRows[index];
   switch (row.text)
   {
   case ValueText::kDelayMs: writeValue(text, size, "%3.1f", static_cast<float>(1000.0 * delayTimeSeconds(v))); break;
   case ValueText::kScaled: writeValue(text, size, "%3.1f", row.scale * v); break;
   case ValueText::kOctave:
      if (size > 0) std::snprintf(text, size, "%d", static_cast<int>(saturatingTrunc(octaveOf(v))));
      break;
   case ValueText::kCutoff: {
      const float f = cutoffHz(v);
      if (f >= 1000.0f) writeValue(text, size, "%3.1f kHz", f * 0.001f);
      else writeValue(text, size, "%3.1f Hz", f);
      break;
   }
   case ValueText::kWords: copyText(text, size, v >= 0.5f ? row.on : row.off); break;
   case ValueText::kInterval: {
      const int32_t k = index - kPitch1;
      copyText(text, size, tuning > 0.5f ? kJustTexts[k] : kCentTexts[k]);
      break;
   }
   }
}
