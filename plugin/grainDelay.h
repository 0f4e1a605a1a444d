// +plinrak: a stereo granular delay. Each input feeds a long delay line
// through a filtered, saturated feedback path; up to eight grains read the
// lines at chosen speeds and directions and are mixed with the dry input.
//
// grainDelay is the effect the host sees: identity, parameters, programs
// and MIDI. The sound is the engine's (plinrak::GrainEngine); this class
// hands it the host's calls.
#ifndef PLINRAK_GRAINDELAY_H
#define PLINRAK_GRAINDELAY_H

#include <atomic>
#include <mutex>

#include "AudioEffectX.h"
#include "GrainEngine.h"
#include "grainDelayParameters.h"

struct grainDelayProgram
{
   grainDelayProgram();
   // Any thread may set a parameter, and every set writes the current program.
   std::atomic<float> values[kProgramSlots];
   char name[kProgramNameSize];
};

// How the effect reaches its editor without knowing the editor's classes:
// the module fills this in; an effect without it has no editor.
struct grainDelayEditorLink
{
   AEffEditor* (*create)(AudioEffect* effect);
   // Tells the open editor a parameter changed. It may run on the audio
   // thread (MIDI), so it must neither lock, wait, draw nor allocate. The
   // editor lives as long as the effect, so the echo may still reach it
   // while another thread closes it.
   void (*echo)(AEffEditor* editor, int32_t index, float value);
};

class grainDelay : public AudioEffectX
{
public:
   explicit grainDelay(HostCallback host, const grainDelayEditorLink* editorLink = nullptr);
   ~grainDelay() override;

   // False when the delay lines or programs could not be allocated.
   bool isReady() const { return _engine.IsReady() && _programs != nullptr; }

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
   bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput, VstSpeakerArrangement* pluginOutput) override;
   bool getEffectName(char* name) override;
   bool getVendorString(char* text) override;
   bool getProductString(char* text) override;
   int32_t getVendorVersion() override { return 1000; }
   int32_t canDo(char* text) override;
   int32_t getPlugCategory() override { return 1; }

   uint32_t randomULong() { return _engine.NextRandom(); }
   float getMIDIClockPeriod();

   // The engine, to look at (tests); the effect alone drives it.
   const plinrak::GrainEngine& getEngine() const { return _engine; }

private:
   void echoToEditor(int32_t index, float value);
   void storeInProgram(int32_t index, float value);

   plinrak::GrainEngine _engine;
   grainDelayProgram* _programs;
   const grainDelayEditorLink* _editorLink;
   // Host threads may rename programs while others read the names; the audio
   // thread never touches them, so a plain lock will do.
   std::mutex _namesLock;
};

// The effect with no editor, for tests, tools and benchmarks; null when out of memory.
grainDelay* createGrainDelay(HostCallback host, const grainDelayEditorLink* editorLink = nullptr);

// The module's factory: the effect with its editor.
AudioEffect* createEffectInstance(HostCallback host);

#endif
