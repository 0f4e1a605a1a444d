// grainDelay: identity, parameters, programs and MIDI.
#include "grainDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "AEffEditor.h"
// The editor layer joins when it is built; without it the effect has no editor.
#if __has_include("AEffGUIEditor.h")
#include "AEffGUIEditor.h"
#include "grainDelayEditor.h"
#define PLINRAK_HAVE_GUI 1
#else
#define PLINRAK_HAVE_GUI 0
#endif

namespace {

}  // namespace

grainDelayProgram::grainDelayProgram() {
  for (int32_t slot = 0; slot < kProgramSlots; ++slot) values[slot] = programDefault(slot);
  std::memset(name, 0, sizeof(name));
  std::strcpy(name, "User");
}

AudioEffect* createEffectInstance(HostCallback host) {
  grainDelay* effect = new (std::nothrow) grainDelay(host);
  if (effect && !effect->isReady()) {
    delete effect;
    return nullptr;
  }
  return effect;
}

grainDelay::grainDelay(HostCallback host)
    : AudioEffectX(host, kNumPrograms, kNumParams),
      glideStep(0.0f),
      stereoMode(1),
      layoutFixed(false),
      engineRate(44100.0f),
      lineL(nullptr),
      lineR(nullptr),
      randomState(0),
      spawnInterval(0.0f),
      lastSpawnTime(0),
      writeIndex(0),
      delayLength(1 << 21),
      indexMask((1 << 21) - 1),
      sampleCounter(0),
      activePitchCount(0),
      twoPi(6.2831855f),
      pi(3.1415927f),
      lastDelay(0.0f),
      programs(nullptr) {
  std::memset(grains, 0, sizeof(grains));
  std::memset(activePitches, 0, sizeof(activePitches));
  std::memset(filterL, 0, sizeof(filterL));
  std::memset(filterR, 0, sizeof(filterR));
  std::memset(dcL, 0, sizeof(dcL));
  std::memset(dcR, 0, sizeof(dcR));
  // Key 0 is x = 0, whose window value 0 is right from the start.
  std::memset(windowCache, 0, sizeof(windowCache));

  lineL = new (std::nothrow) float[static_cast<size_t>(delayLength)]();
  lineR = new (std::nothrow) float[static_cast<size_t>(delayLength)]();
  programs = new (std::nothrow) grainDelayProgram[kNumPrograms];

  for (int32_t i = 0; i < kNumUsedParams; ++i) target[i] = initialValue(i);
  for (int32_t i = 0; i <= kMix; ++i) current[i] = initialValue(i);
  static const double just[13] = {1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 7.0 / 5,
                                  3.0 / 2.0, 8.0 / 5,   5.0 / 3, 7.0 / 4, 15.0 / 8, 2.0};
  for (int i = 0; i <= 12; ++i) {
    ratio12[i] = static_cast<float>(std::pow(2.0, i / 12.0));
    ratioJust[i] = static_cast<float>(just[i]);
  }
  if (!isReady()) return;  // the factory discards us

  resume();
  setProgram(0);
  setNumInputs(2);
  setNumOutputs(2);
  setUniqueID(vstFourCC('+', 'p', 'l', 'n'));
  // The editor is created and attached here (setEditor).
#if PLINRAK_HAVE_GUI
  setEditor(createEditor(this));
#endif
}

grainDelay::~grainDelay() {
  delete[] lineL;
  delete[] lineR;
  delete[] programs;
}

// Every parameter change reaches the editor through here; it shows the
// stored value while it is open.
void grainDelay::echoToEditor(int32_t index, float value) {
#if PLINRAK_HAVE_GUI
  if (editor) static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
#else
  (void)index;
  (void)value;
#endif
}

void grainDelay::setParameter(int32_t index, float value) {
  if (index >= 0 && index < kNumUsedParams) {
    // A host's NaN or infinity would poison the engine for good: keep the old value.
    if (!std::isfinite(value)) return;
    // Outside 0..1 the low-pass can turn unstable (resonance) or degenerate (cutoff).
    if (index == kFilterFreq || index == kResonance)
      value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (index >= kPitch1 && index < kPitch1 + kNumPitches) {
      setPitch(index - kPitch1, value);
    } else {
      programs[curProgram].values[programSlotOf(index)] = value;
      if (index == kTime) {
        glideStep = static_cast<float>(static_cast<double>(value - current[kTime]) /
                                       (0.1 * static_cast<double>(engineRate)));
      }
      target[index] = value;
    }
  }
  echoToEditor(index, value);
}

void grainDelay::setPitch(int32_t k, float value) {
  float& flag = target[kPitch1 + k];
  float& slot = programs[curProgram].values[kPitch1 + k];
  if (flag == 0.0f && value > 0.5f) {
    flag = 1.0f;
    slot = 1.0f;
    if (activePitchCount < 24) activePitches[activePitchCount++] = k;
  } else if (flag == 1.0f && value < 0.5f) {
    flag = 0.0f;
    slot = 0.0f;
    int32_t w = 0;
    for (int32_t r = 0; r < activePitchCount; ++r)
      if (activePitches[r] != k) activePitches[w++] = activePitches[r];
    activePitchCount = w;
  }
}

float grainDelay::getParameter(int32_t index) {
  if (index < 0 || index >= kNumUsedParams) return 0.0f;
  return target[index];
}

void grainDelay::setProgram(int32_t program) {
  if (program < 0 || program >= kNumPrograms) return;
  curProgram = program;
  for (int32_t index : kProgramLoadOrder) setParameter(index, programs[program].values[programSlotOf(index)]);
}

void grainDelay::setProgramName(char* name) {
  if (!name) return;
  vstCopyText(programs[curProgram].name, name, kVstProgramNameCapacity - 1);
}

void grainDelay::getProgramName(char* name) {
  if (!name) return;
  const char* stored = programs[curProgram].name;
  char numbered[48];
  if (std::strcmp(stored, "Init") == 0) {
    std::snprintf(numbered, sizeof(numbered), "%s %d", stored, static_cast<int>(curProgram + 1));
    stored = numbered;
  }
  vstCopyText(name, stored, kVstProgramNameCapacity - 1);
}

bool grainDelay::getProgramNameIndexed(int32_t /*category*/, int32_t index, char* text) {
  if (index < 0 || index >= kNumPrograms || !text) return false;
  vstCopyText(text, programs[index].name, kVstProgramNameCapacity - 1);
  return true;
}

void grainDelay::getParameterName(int32_t index, char* text) {
  parameterName(index, text, kVstParamTextCapacity);
}

void grainDelay::getParameterLabel(int32_t index, char* label) {
  parameterLabel(index, label, kVstParamTextCapacity);
}

void grainDelay::getParameterDisplay(int32_t index, char* text) {
  if (!isUsedParameter(index)) return;
  parameterDisplay(index, target[index], target[kTuning], text, kVstParamTextCapacity);
}

int32_t grainDelay::processEvents(VstEvents* events) {
  if (!events || events->numEvents <= 0) return 1;
  VstEvent** list = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const unsigned char status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
    const unsigned char data1 = static_cast<unsigned char>(midi->midiData[1]);
    const unsigned char data2 = static_cast<unsigned char>(midi->midiData[2]);
    if (status == 0x80 || status == 0x90) {
      const int note = data1 & 0x7F;
      const int velocity = data2 & 0x7F;
      int octave = note / 12 - 5;
      if (octave < -4) octave = -4;
      if (octave > 4) octave = 4;
      const bool on = status == 0x90 && velocity > 0;
      setParameter(kPitch1 + note % 12, on ? 1.0f : 0.0f);
      const double sign = octave >= 0 ? 1.0 : -1.0;
      setParameter(kOctave, static_cast<float>((octave + 0.1 * sign) * 0.125 + 0.5));
    } else if (status == 0xB0 && (data1 == 123 || data1 == 126)) {
      for (int32_t p = kPitch1; p < kPitch1 + kNumPitches; ++p) setParameter(p, 0.0f);
    }
  }
  return 1;
}

bool grainDelay::getEffectName(char* name) {
  if (!name) return false;
  vstCopyText(name, "+plinrak", kVstEffectNameCapacity - 1);
  return true;
}

bool grainDelay::getVendorString(char* text) {
  if (!text) return false;
  vstCopyText(text, "Quarnoxel", kVstVendorStringCapacity - 1);
  return true;
}

bool grainDelay::getProductString(char* text) {
  if (!text) return false;
  vstCopyText(text, "+plinrak", kVstProductStringCapacity - 1);
  return true;
}

int32_t grainDelay::canDo(char* text) {
  if (!text) return -1;
  if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0)
    return 1;
  return -1;
}
