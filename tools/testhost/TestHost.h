// The one small VST 2.4 host that tests, tools and benchmarks share: a fake
// host callback that answers like a plain host and records what it is
// asked, a loader that opens a plug-in module the way a host does, and the
// few dispatcher steps every host takes.
#ifndef PLINRAK_TESTHOST_TESTHOST_H
#define PLINRAK_TESTHOST_TESTHOST_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "VstInterface.h"

namespace plinrak {

// One call a plug-in made to its host.
struct HostCall
{
   int32_t opcode;
   int32_t index;
   intptr_t value;
   float option;
};

// The host side every effect of a process talks to: a plug-in's callback
// carries no context, so there is one. Safe to call from any thread.
class FakeHost
{
public:
   static FakeHost& Get();
   // The callback to hand to VSTPluginMain or to an effect's constructor.
   static intptr_t Callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float option);

   // Back to a host at version 2400 with no tempo and nothing recorded.
   void Reset();
   void SetVersionAnswer(intptr_t answer);
   // Time requests get a record with this tempo and these flags.
   void SetTempo(double bpm, int32_t flags = kVstTempoValid);
   void ClearTempo();
   // Whether calls are kept (a long render need not keep its time requests).
   void SetRecording(bool on);

   std::vector<HostCall> Calls() const;
   size_t CountOf(int32_t opcode) const;
   // The value of the last call with this opcode, or -1 when there was none.
   intptr_t LastValueOf(int32_t opcode) const;

private:
   FakeHost();
   intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, float option);

   mutable std::mutex _lock;  // the host's, not the plug-in's: tests may lock
   intptr_t _versionAnswer;
   bool _haveTempo;
   bool _recording;
   VstTimeInfo _time;
   std::vector<HostCall> _calls;
};

// A plug-in module opened with dlopen and its entry function.
class PluginModule
{
public:
   PluginModule()
      : _library(nullptr)
      , _entry(nullptr)
   {}
   ~PluginModule() { Unload(); }
   PluginModule(const PluginModule&)            = delete;
   PluginModule& operator=(const PluginModule&) = delete;

   // Keeps the module mapped after dlclose unless told otherwise: libraries an
   // editor pulls in (pixman through cairo) keep start-up allocations an unload would orphan.
   bool Load(const char* path, bool keepMapped = true);
   void Unload();
   const std::string& Error() const { return _error; }
   bool IsLoaded() const { return _library != nullptr; }
   void* Symbol(const char* name) const;

   // VSTPluginMain with the given callback; null when the module refuses.
   AEffect* Create(HostCallback host = FakeHost::Callback) const;

private:
   void* _library;
   AEffect* (*_entry)(HostCallback);
   std::string _error;
};

// The dispatcher with zeros where a call takes nothing.
intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float option = 0.0f);
// What every host does before the first block: open, rate, block size, resume.
void StartEffect(AEffect* effect, float sampleRate, int32_t blockSize);
// A text opcode (name, label, display) into a roomy buffer.
std::string TextOf(AEffect* effect, int32_t opcode, int32_t index);
// The parameter the effect gives this name, found as a host finds it (by
// asking for every parameter's name); -1 when there is none.
int32_t ParameterIndexOf(AEffect* effect, const std::string& name);
// A MIDI event carrying these three bytes, the rest zero.
VstMidiEvent MidiEvent(unsigned char status, unsigned char data1, unsigned char data2);
// Renders stereo frames through the effect in blocks of at most blockSize.
void RenderStereo(AEffect* effect, const float* inL, const float* inR, float* outL, float* outR, size_t frames,
                  int32_t blockSize);

}  // namespace plinrak

#endif
