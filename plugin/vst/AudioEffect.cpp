#include "AudioEffect.h"

#include <cmath>
#include <cstring>

#include "AEffEditor.h"

void vstCopyText(char* text, const char* source, int32_t maxLen)
{
   if (!text || maxLen < 0) return;
   int32_t i = 0;
   if (source)
      for (; i < maxLen && source[i]; ++i) text[i] = source[i];
   text[i]      = '\0';
   text[maxLen] = '\0';
}

AudioEffect::AudioEffect(HostCallback host, int32_t programs, int32_t params)
   : hostCallback(host)
   , editor(nullptr)
   , sampleRate(44100.0f)
   , blockSize(1024)
   , numPrograms(programs)
   , numParams(params)
   , curProgram(0)
{
   std::memset(&cEffect, 0, sizeof(cEffect));
   cEffect.magic                  = kEffectMagic;
   cEffect.dispatcher             = dispatchEffectClass;
   cEffect.processDeprecated      = __processClassDeprecated;
   cEffect.setParameter           = setParameterClass;
   cEffect.getParameter           = getParameterClass;
   cEffect.numPrograms            = programs;
   cEffect.numParams              = params;
   cEffect.numInputs              = 1;
   cEffect.numOutputs             = 2;
   cEffect.flags                  = effFlagsCanReplacing;
   cEffect.ioRatio                = 1.0f;
   cEffect.object                 = this;
   cEffect.uniqueID               = vstFourCC('N', 'o', 'E', 'f');
   cEffect.version                = 1;
   cEffect.processReplacing       = processClassReplacing;
   cEffect.processDoubleReplacing = processClassDoubleReplacing;
}

AudioEffect::~AudioEffect()
{
   delete editor;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
   editor = newEditor;
   setFlag(effFlagsHasEditor, newEditor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
   if (!hostCallback) return 0;
   return hostCallback(&cEffect, opcode, index, value, ptr, opt);
}

// ---- class functions -------------------------------------------------------

static AudioEffect* objectOf(AEffect* e)
{
   return static_cast<AudioEffect*>(e->object);
}

intptr_t AudioEffect::dispatchEffectClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt)
{
   AudioEffect* effect = objectOf(e);
   if (opcode == effClose)
   {
      effect->dispatcher(opcode, index, value, ptr, opt);
      delete effect;
      return 1;
   }
   return effect->dispatcher(opcode, index, value, ptr, opt);
}

float AudioEffect::getParameterClass(AEffect* e, int32_t index)
{
   return objectOf(e)->getParameter(index);
}

void AudioEffect::setParameterClass(AEffect* e, int32_t index, float value)
{
   objectOf(e)->setParameter(index, value);
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames)
{
   objectOf(e)->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int32_t sampleFrames)
{
   objectOf(e)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::__processClassDeprecated(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames)
{
   objectOf(e)->__processDeprecated(inputs, outputs, sampleFrames);
}

// ---- dispatcher ------------------------------------------------------------

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
   char* text = static_cast<char*>(ptr);
   switch (opcode)
   {
   case effOpen: open(); return 0;
   case effClose: close(); return 0;
   case effSetProgram:
      // Compared before narrowing, so a 64-bit value never wraps into range.
      if (value < numPrograms) setProgram(value < -1 ? -1 : static_cast<int32_t>(value));
      return 0;
   case effGetProgram: return getProgram();
   case effSetProgramName:
      if (text) setProgramName(text);
      return 0;
   case effGetProgramName:
      if (text) getProgramName(text);
      return 0;
   case effGetParamLabel:
      if (text) getParameterLabel(index, text);
      return 0;
   case effGetParamDisplay:
      if (text) getParameterDisplay(index, text);
      return 0;
   case effGetParamName:
      if (text) getParameterName(index, text);
      return 0;
   case effSetSampleRate: setSampleRate(opt); return 0;
   case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
   case effMainsChanged:
      if (value) resume();
      else suspend();
      return 0;
   case effEditGetRect:
      if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
      return 0;
   case effEditOpen:
      if (editor) return editor->open(ptr) ? 1 : 0;
      return 0;
   case effEditClose:
      if (editor) editor->close();
      return 0;
   case effEditIdle:
      if (editor) editor->idle();
      return 0;
   case effIdentify: return vstFourCC('N', 'v', 'E', 'f');
   case effGetChunk: return getChunk(static_cast<void**>(ptr), index != 0);
   case effSetChunk: return setChunk(ptr, static_cast<int32_t>(value), index != 0);
   default: return 0;
   }
}

// ---- defaults --------------------------------------------------------------

void AudioEffect::setParameterAutomated(int32_t index, float value)
{
   setParameter(index, value);
   callHost(hostOpAutomate, index, 0, nullptr, value);
}

void AudioEffect::getProgramName(char* name)
{
   if (name) *name = '\0';
}
void AudioEffect::getParameterLabel(int32_t, char* label)
{
   if (label) *label = '\0';
}
void AudioEffect::getParameterDisplay(int32_t, char* text)
{
   if (text) *text = '\0';
}
void AudioEffect::getParameterName(int32_t, char* text)
{
   if (text) *text = '\0';
}

int32_t AudioEffect::getMasterVersion()
{
   if (!hostCallback) return 1;
   intptr_t answer = callHost(hostOpVersion);
   return answer == 0 ? 1 : static_cast<int32_t>(answer);
}

int32_t AudioEffect::getCurrentUniqueId()
{
   return static_cast<int32_t>(callHost(hostOpCurrentId));
}

int32_t AudioEffect::masterIdle()
{
   return static_cast<int32_t>(callHost(hostOpIdle));
}

bool AudioEffect::isInputConnected(int32_t input)
{
   if (!hostCallback) return true;
   return callHost(hostOpPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(int32_t output)
{
   if (!hostCallback) return true;
   return callHost(hostOpPinConnected, output, 1) == 0;
}

// ---- text helpers ----------------------------------------------------------

void AudioEffect::dB2string(float value, char* text, int32_t maxLen)
{
   if (value > 0.0f) float2string(static_cast<float>(20.0 * std::log10(value)), text, maxLen);
   else vstCopyText(text, "-oo", maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, int32_t maxLen)
{
   float2string(samples == 0.0f ? 0.0f : sampleRate / samples, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, int32_t maxLen)
{
   float2string(static_cast<float>(samples * 1000.0 / sampleRate), text, maxLen);
}

// Eight significant characters, no rounding: the integer digits first, then as
// many fraction digits as still fit.
void AudioEffect::float2string(float value, char* text, int32_t maxLen)
{
   double magnitude = value;
   bool negative    = magnitude < 0.0;
   if (negative) magnitude = -magnitude;
   // "Does not compare" (NaN) falls through to Huge! as well: nothing fits.
   if (!(magnitude <= (negative ? 9999999.0 : 99999999.0)))
   {
      vstCopyText(text, "Huge!", maxLen);
      return;
   }
   char digits[16];
   int used       = (negative ? 1 : 0) + 1;  // the sign and the decimal point
   char* p        = digits + 15;
   *p             = '\0';
   *--p           = '.';
   double integer = std::floor(magnitude);
   do {
      double next = std::floor(integer / 10.0);
      *--p        = static_cast<char>('0' + static_cast<int>(integer - next * 10.0));
      integer     = next;
      ++used;
   } while (integer >= 1.0);  // every integer digit, even when the point makes it nine characters
   if (negative) *--p = '-';
   char out[24];
   std::strcpy(out, p);
   int remaining = 8 - used;
   if (remaining > 0)
   {
      size_t len      = std::strlen(out);
      double fraction = std::fmod(magnitude, 1.0) * std::pow(10.0, remaining);
      for (int i = remaining - 1; i >= 0; --i)
      {
         int digit = 0;
         if (fraction > 0.0)
         {
            digit    = static_cast<int>(std::fmod(std::floor(fraction), 10.0));
            fraction = std::floor(fraction / 10.0);
         }
         out[len + static_cast<size_t>(i)] = static_cast<char>('0' + digit);
      }
      out[len + static_cast<size_t>(remaining)] = '\0';
   }
   vstCopyText(text, out, maxLen);
}

void AudioEffect::int2string(int32_t value, char* text, int32_t maxLen)
{
   int64_t magnitude = value;
   // Positive values stop at eight digits; negative ones may use all nine digit places.
   if (magnitude > 99999999 || magnitude < -999999999)
   {
      vstCopyText(text, "Huge!", maxLen);
      return;
   }
   char out[16];
   int n = 0;
   if (magnitude < 0)
   {
      out[n++]  = '-';
      magnitude = -magnitude;
   }
   bool started = false;
   for (int64_t div = 100000000; div >= 1; div /= 10)
   {
      int digit = static_cast<int>(magnitude / div);
      magnitude -= digit * div;
      if (digit || started || div == 1)
      {
         out[n++] = static_cast<char>('0' + digit);
         started  = true;
      }
   }
   out[n] = '\0';
   vstCopyText(text, out, maxLen);
}
