// +plinrak: a stereo granular delay. Each input feeds a long delay line
// through a filtered, saturated feedback path; up to eight grains read the
// lines at chosen speeds and directions and are mixed with the dry input.
#ifndef PLINRAK_GRAINDELAY_H
#define PLINRAK_GRAINDELAY_H

#include "AudioEffectX.h"
#include "grainDelayParameters.h"

enum { kNumGrains = 8 };

struct grainDelayProgram {
  grainDelayProgram();
  float values[kProgramSlots];
  char name[kVstProgramNameCapacity];
};

struct grainDelayGrain {
  float start;
  float duration;
  float end;
  float fadeInEnd;
  float fadeOutStart;
  float invLength;
  float offset;
  float readPos;
  float rate;
  bool active;
};

class grainDelay : public AudioEffectX {
 public:
  explicit grainDelay(HostCallback host);
  ~grainDelay() override;

  // False when the delay lines or programs could not be allocated.
  bool isReady() const { return lineL != nullptr && lineR != nullptr && programs != nullptr; }

  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
  void resume() override;
  void suspend() override;

  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void setProgram(int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  int32_t processEvents(VstEvents* events) override;
  bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput,
                             VstSpeakerArrangement* pluginOutput) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return 1000; }
  int32_t canDo(char* text) override;
  int32_t getPlugCategory() override { return 1; }

  uint32_t randomULong();
  float getMIDIClockPeriod();

  // Read-only views of the engine, for tests and tools.
  const float* delayLine(int channel) const { return channel == 0 ? lineL : lineR; }
  int32_t getWriteIndex() const { return writeIndex; }
  int32_t getSampleCounter() const { return sampleCounter; }
  float getEngineSampleRate() const { return engineRate; }
  float getLastDelaySamples() const { return lastDelay; }
  bool isStereo() const { return stereoMode == 1; }
  int32_t getActivePitchCount() const { return activePitchCount; }
  int32_t getActivePitch(int32_t i) const { return activePitches[i]; }
  int32_t getActiveGrainCount() const;
  const grainDelayGrain& getGrain(int32_t i) const { return grains[i]; }
  // Moves the sample clock (and every time on its scale) to n, as if n
  // samples of silence had passed; lets tests reach hours without rendering them.
  void jumpSampleCounter(int32_t n);

 private:
  void echoToEditor(int32_t index, float value);
  void setPitch(int32_t pitchClass, float value);
  void spawnGrain(grainDelayGrain& g, float n, float interval, float w);
  void rebaseClock(int32_t by);

  // Parameter targets (pitch entries hold the on/off flags) and smoothed currents.
  float target[kNumUsedParams];
  float current[kMix + 1];
  float glideStep;

  int32_t stereoMode;
  bool layoutFixed;
  float engineRate;
  float* lineL;
  float* lineR;
  uint32_t randomState;
  grainDelayGrain grains[kNumGrains];
  float spawnInterval;
  int32_t lastSpawnTime;
  int32_t writeIndex;
  int32_t delayLength;
  int32_t indexMask;
  int32_t sampleCounter;
  int32_t activePitchCount;
  int32_t activePitches[24];
  float ratio12[13];
  float ratioJust[13];
  float twoPi;
  float pi;
  float filterL[4], filterR[4];  // x1, x2, y1, y2
  float dcL[2], dcR[2];          // previous output, previous input
  float lastDelay;

  // 0.5 - 0.5 cos(x) remembered by the bits of x, in the slot of sample step
  // `step` of the window. Grains of equal length step through the same window
  // phases, so most lookups skip the cosine.
  float windowAt(float x, float step);
  // Key and value side by side: a lookup touches one cache line, not two.
  enum { kWindowCacheBits = 14 };
  struct WindowEntry {
    uint32_t key;
    float value;
  };
  WindowEntry windowCache[1 << kWindowCacheBits];

  grainDelayProgram* programs;
};

AudioEffect* createEffectInstance(HostCallback host);

#endif
