#include "TestHost.h"

#include <dlfcn.h>

#include <cstring>

namespace plinrak {

FakeHost& FakeHost::Get()
{
   // Never destroyed: effects may still call in from static destructors.
   static FakeHost* host = new FakeHost;
   return *host;
}

FakeHost::FakeHost()
   : _versionAnswer(2400)
   , _haveTempo(false)
   , _recording(true)
{
   std::memset(&_time, 0, sizeof(_time));
}

intptr_t FakeHost::Callback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float option)
{
   return Get().Answer(opcode, index, value, option);
}

intptr_t FakeHost::Answer(int32_t opcode, int32_t index, intptr_t value, float option)
{
   std::lock_guard<std::mutex> guard(_lock);
   if (_recording) _calls.push_back({opcode, index, value, option});
   switch (opcode)
   {
   case hostOpVersion: return _versionAnswer;
   case hostOpGetTime: return _haveTempo ? reinterpret_cast<intptr_t>(&_time) : 0;
   default: return 0;
   }
}

void FakeHost::Reset()
{
   std::lock_guard<std::mutex> guard(_lock);
   _versionAnswer = 2400;
   _haveTempo     = false;
   _recording     = true;
   std::memset(&_time, 0, sizeof(_time));
   _calls.clear();
}

void FakeHost::SetVersionAnswer(intptr_t answer)
{
   std::lock_guard<std::mutex> guard(_lock);
   _versionAnswer = answer;
}

void FakeHost::SetTempo(double bpm, int32_t flags)
{
   std::lock_guard<std::mutex> guard(_lock);
   _haveTempo = true;
   std::memset(&_time, 0, sizeof(_time));
   _time.tempo = bpm;
   _time.flags = flags;
}

void FakeHost::ClearTempo()
{
   std::lock_guard<std::mutex> guard(_lock);
   _haveTempo = false;
}

void FakeHost::SetRecording(bool on)
{
   std::lock_guard<std::mutex> guard(_lock);
   _recording = on;
}

std::vector<HostCall> FakeHost::Calls() const
{
   std::lock_guard<std::mutex> guard(_lock);
   return _calls;
}

size_t FakeHost::CountOf(int32_t opcode) const
{
   std::lock_guard<std::mutex> guard(_lock);
   size_t n = 0;
   for (const HostCall& c : _calls) n += c.opcode == opcode ? 1 : 0;
   return n;
}

intptr_t FakeHost::LastValueOf(int32_t opcode) const
{
   std::lock_guard<std::mutex> guard(_lock);
   for (size_t i = _calls.size(); i-- > 0;)
      if (_calls[i].opcode == opcode) return _calls[i].value;
   return -1;
}

bool PluginModule::Load(const char* path, bool keepMapped)
{
   Unload();
   _library = dlopen(path, RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
   if (_library == nullptr)
   {
      const char* why = dlerror();
      _error          = why ? why : "dlopen failed";
      return false;
   }
   _entry = reinterpret_cast<AEffect* (*) (HostCallback)>(dlsym(_library, "VSTPluginMain"));
   if (_entry == nullptr)
   {
      _error = std::string(path) + " has no VSTPluginMain";
      Unload();
      return false;
   }
   return true;
}

void PluginModule::Unload()
{
   if (_library) dlclose(_library);
   _library = nullptr;
   _entry   = nullptr;
}

void* PluginModule::Symbol(const char* name) const
{
   return _library ? dlsym(_library, name) : nullptr;
}

AEffect* PluginModule::Create(HostCallback host) const
{
   return _entry ? _entry(host) : nullptr;
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float option)
{
   return effect->dispatcher(effect, opcode, index, value, ptr, option);
}

void StartEffect(AEffect* effect, float sampleRate, int32_t blockSize)
{
   Dispatch(effect, effOpen);
   Dispatch(effect, effSetSampleRate, 0, 0, nullptr, sampleRate);
   Dispatch(effect, effSetBlockSize, 0, blockSize);
   Dispatch(effect, effMainsChanged, 0, 1);
}

std::string TextOf(AEffect* effect, int32_t opcode, int32_t index)
{
   char buf[128];
   std::memset(buf, '#', sizeof(buf));
   buf[127] = '\0';
   Dispatch(effect, opcode, index, 0, buf);
   return buf;
}

int32_t ParameterIndexOf(AEffect* effect, const std::string& name)
{
   for (int32_t i = 0; i < effect->numParams; ++i)
      if (TextOf(effect, effGetParamName, i) == name) return i;
   return -1;
}

VstMidiEvent MidiEvent(unsigned char status, unsigned char data1, unsigned char data2)
{
   VstMidiEvent ev;
   std::memset(&ev, 0, sizeof(ev));
   ev.type        = kVstMidiType;
   ev.byteSize    = sizeof(ev);
   ev.midiData[0] = static_cast<char>(status);
   ev.midiData[1] = static_cast<char>(data1);
   ev.midiData[2] = static_cast<char>(data2);
   return ev;
}

void RenderStereo(AEffect* effect, const float* inL, const float* inR, float* outL, float* outR, size_t frames,
                  int32_t blockSize)
{
   for (size_t pos = 0; pos < frames; pos += static_cast<size_t>(blockSize))
   {
      const size_t left = frames - pos;
      const int32_t n   = left < static_cast<size_t>(blockSize) ? static_cast<int32_t>(left) : blockSize;
      float* ins[2]     = {const_cast<float*>(inL + pos), const_cast<float*>(inR + pos)};
      float* outs[2]    = {outL + pos, outR + pos};
      effect->processReplacing(effect, ins, outs, n);
   }
}

}  // namespace plinrak
