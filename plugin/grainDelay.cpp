// grainDelay: identity, parameters, programs and MIDI.
#include "grainDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "AEffEditor.h"

grainDelayProgram::grainDelayProgram()
{
   for (int32_t slot = 0; slot < kProgramSlots; ++slot) values[slot].store(programDefault(slot));
   std::memset(name, 0, sizeof(name));
   std::strcpy(name, "User");
}

grainDelay* createGrainDelay(HostCallback host, const grainDelayEditorLink* editorLink)
{
   grainDelay* effect = new (std::nothrow) grainDelay(host, editorLink);
   if (effect && !effect->isReady())
   {
      delete effect;
      return nullptr;
   }
   return effect;
}

grainDelay::grainDelay(HostCallback host, const grainDelayEditorLink* link)
   : AudioEffectX(host, kNumPrograms, kNumParams)
   , _programs(nullptr)
   , _editorLink(link)
{
   _programs = new (std::nothrow) grainDelayProgram[kNumPrograms];
   if (!isReady()) return;  // the factory discards us

   resume();
   setProgram(0);
   setNumInputs(2);
   setNumOutputs(2);
   setUniqueID(vstFourCC('+', 'p', 'l', 'n'));
   if (_editorLink && _editorLink->create) setEditor(_editorLink->create(this));
}

grainDelay::~grainDelay()
{
   delete[] _programs;
}

// Every parameter change reaches the open editor through here.
void grainDelay::echoToEditor(int32_t index, float value)
{
   if (editor && _editorLink && _editorLink->echo) _editorLink->echo(editor, index, value);
}

void grainDelay::storeInProgram(int32_t index, float value)
{
   _programs[curProgram.load(std::memory_order_relaxed)].values[programSlotOf(index)].store(value,
                                                                                            std::memory_order_relaxed);
}

void grainDelay::setParameter(int32_t index, float value)
{
   if (isUsedParameter(index))
   {
      // The program and the editor see the value as the engine takes it.
      if (!limitParameterValue(value)) return;
      const plinrak::PitchSet::Change change = _engine.SetParameter(index, value);
      // A pitch's slot keeps its flag, which only moves when the set changes.
      if (!isPitchParameter(index)) storeInProgram(index, value);
      else if (change == plinrak::PitchSet::kSwitchedOn) storeInProgram(index, 1.0f);
      else if (change == plinrak::PitchSet::kSwitchedOff) storeInProgram(index, 0.0f);
   }
   echoToEditor(index, value);
}

float grainDelay::getParameter(int32_t index)
{
   return _engine.GetParameter(index);
}

void grainDelay::setProgram(int32_t program)
{
   if (program < 0 || program >= kNumPrograms) return;
   curProgram = program;
   for (int32_t index : kProgramLoadOrder)
      setParameter(index, _programs[program].values[programSlotOf(index)].load(std::memory_order_relaxed));
}

void grainDelay::setProgramName(char* name)
{
   if (!name) return;
   std::lock_guard<std::mutex> guard(_namesLock);
   vstCopyText(_programs[curProgram].name, name, kVstProgramNameCapacity - 1);
}

void grainDelay::getProgramName(char* name)
{
   if (!name) return;
   std::lock_guard<std::mutex> guard(_namesLock);
   const int32_t program = curProgram;
   const char* stored    = _programs[program].name;
   char numbered[48];
   if (std::strcmp(stored, "Init") == 0)
   {
      std::snprintf(numbered, sizeof(numbered), "%s %d", stored, static_cast<int>(program + 1));
      stored = numbered;
   }
   vstCopyText(name, stored, kVstProgramNameCapacity - 1);
}

bool grainDelay::getProgramNameIndexed(int32_t /*category*/, int32_t index, char* text)
{
   if (index < 0 || index >= kNumPrograms || !text) return false;
   std::lock_guard<std::mutex> guard(_namesLock);
   vstCopyText(text, _programs[index].name, kVstProgramNameCapacity - 1);
   return true;
}

void grainDelay::getParameterName(int32_t index, char* text)
{
   parameterName(index, text, kVstParamTextCapacity);
}

void grainDelay::getParameterLabel(int32_t index, char* label)
{
   parameterLabel(index, label, kVstParamTextCapacity);
}

void grainDelay::getParameterDisplay(int32_t index, char* text)
{
   if (!isUsedParameter(index)) return;
   parameterDisplay(index, getParameter(index), getParameter(kTuning), text, kVstParamTextCapacity);
}

int32_t grainDelay::processEvents(VstEvents* events)
{
   if (!events || events->numEvents <= 0) return 1;
   VstEvent** list = events->events;
   for (int32_t i = 0; i < events->numEvents; ++i)
   {
      const VstEvent* event = list[i];
      if (!event || event->type != kVstMidiType) continue;
      const VstMidiEvent* midi   = reinterpret_cast<const VstMidiEvent*>(event);
      const unsigned char status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
      const unsigned char data1  = static_cast<unsigned char>(midi->midiData[1]);
      const unsigned char data2  = static_cast<unsigned char>(midi->midiData[2]);
      if (status == 0x80 || status == 0x90)
      {
         const int note     = data1 & 0x7F;
         const int velocity = data2 & 0x7F;
         const bool on      = status == 0x90 && velocity > 0;
         setParameter(kPitch1 + note % 12, on ? 1.0f : 0.0f);
         // Middle C (note 60) starts octave 0.
         setParameter(kOctave, octaveValue(note / 12 - 5));
      }
      else if (status == 0xB0 && (data1 == 123 || data1 == 126))
      {
         for (int32_t p = kPitch1; p <= kPitch12; ++p) setParameter(p, 0.0f);
      }
   }
   return 1;
}

bool grainDelay::getEffectName(char* name)
{
   if (!name) return false;
   vstCopyText(name, "+plinrak", kVstEffectNameCapacity - 1);
   return true;
}

bool grainDelay::getVendorString(char* text)
{
   if (!text) return false;
   vstCopyText(text, "Quarnoxel", kVstVendorStringCapacity - 1);
   return true;
}

bool grainDelay::getProductString(char* text)
{
   if (!text) return false;
   vstCopyText(text, "+plinrak", kVstProductStringCapacity - 1);
   return true;
}

int32_t grainDelay::canDo(char* text)
{
   if (!text) return -1;
   if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
   return -1;
}

float grainDelay::getMIDIClockPeriod()
{
   VstTimeInfo* info = getTimeInfo(kVstTempoValid);
   if (info && (info->flags & kVstTempoValid))
   {
      const float tempo = static_cast<float>(info->tempo);
      // A zero, negative or non-finite tempo is no tempo at all.
      if (tempo > 0.0f && std::isfinite(tempo)) return tempo * 0.016666668f;
   }
   return 1.0f;
}

void grainDelay::resume()
{
   _engine.Reset(getSampleRate());
   AudioEffectX::resume();
}

void grainDelay::suspend() {}

bool grainDelay::setSpeakerArrangement(VstSpeakerArrangement* pluginInput, VstSpeakerArrangement* pluginOutput)
{
   if (!pluginInput || !pluginOutput) return false;
   _engine.SetLayout(pluginInput->numChannels, pluginOutput->numChannels);
   return true;
}

void grainDelay::processReplacing(float** inputs, float** outputs, int32_t sampleFrames)
{
   // The tempo is the block's one host call; the engine itself knows no host.
   const float clockPeriod = getMIDIClockPeriod();
   _engine.Process(inputs ? inputs[0] : nullptr, inputs ? inputs[1] : nullptr, outputs ? outputs[0] : nullptr,
                   outputs ? outputs[1] : nullptr, sampleFrames, clockPeriod);
}
