#include "AudioEffectX.h"

#include <cstdlib>
#include <cstring>

#include "AEffEditor.h"

static bool isTrue(intptr_t answer)
{
   return answer != 0;
}

static VstSpeakerProperties* speakersOf(VstSpeakerArrangement* arrangement)
{
   return reinterpret_cast<VstSpeakerProperties*>(reinterpret_cast<char*>(arrangement) +
                                                  offsetof(VstSpeakerArrangement, speakers));
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
   switch (opcode)
   {
   case effProcessEvents: return processEvents(static_cast<VstEvents*>(ptr));
   case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
   case effString2Parameter: return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
   case effGetProgramNameIndexed:
      return getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
   case effGetInputProperties: return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
   case effGetOutputProperties: return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
   case effGetPlugCategory: return static_cast<intptr_t>(static_cast<uint32_t>(getPlugCategory()));
   case effOfflineNotify:
      return offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<int32_t>(value), index != 0) ? 1 : 0;
   case effOfflinePrepare:
      return offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<int32_t>(value)) ? 1 : 0;
   case effOfflineRun: return offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<int32_t>(value)) ? 1 : 0;
   case effProcessVarIo: return processVariableIo(static_cast<VstVariableIo*>(ptr)) ? 1 : 0;
   case effSetSpeakerArrangement:
      return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                   static_cast<VstSpeakerArrangement*>(ptr))
                ? 1
                : 0;
   case effSetBypass: return setBypass(value != 0) ? 1 : 0;
   case effGetEffectName: return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
   case effGetVendorString: return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
   case effGetProductString: return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
   case effGetVendorVersion: return getVendorVersion();
   case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
   case effCanDo: return canDo(static_cast<char*>(ptr));
   case effGetTailSize: return getGetTailSize();
   case effGetParameterProperties:
      return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
   case effGetVstVersion: return getVstVersion();
   case effEditKeyDown:
   case effEditKeyUp: {
      if (!editor) return 0;
      VstKeyCode key;
      std::memset(&key, 0, sizeof(key));
      key.character = index;
      key.virt      = static_cast<unsigned char>(value & 0xFF);
      // The modifier travels in the option as a float.
      // A NaN or huge option has no integer value: no modifier then.
      const int32_t modifier = (opt > -2147483648.0f && opt < 2147483648.0f) ? static_cast<int32_t>(opt) : 0;
      key.modifier           = static_cast<unsigned char>(modifier & 0xFF);
      bool handled           = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
      return handled ? 1 : 0;
   }
   case effSetEditKnobMode:
      if (!editor) return 0;
      return editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
   case effGetMidiProgramName: return getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
   case effGetCurrentMidiProgram: return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
   case effGetMidiProgramCategory: return getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
   case effHasMidiProgramsChanged: return hasMidiProgramsChanged(index) ? 1 : 0;
   case effGetMidiKeyName: return getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
   case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
   case effEndSetProgram: return endSetProgram() ? 1 : 0;
   case effGetSpeakerArrangement:
      return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                   static_cast<VstSpeakerArrangement**>(ptr))
                ? 1
                : 0;
   case effShellGetNextPlugin: return getNextShellPlugin(static_cast<char*>(ptr));
   case effStartProcess: return startProcess();
   case effStopProcess: return stopProcess();
   case effSetTotalSampleToProcess: return setTotalSampleToProcess(static_cast<int32_t>(value));
   case effSetPanLaw: return setPanLaw(static_cast<int32_t>(value), opt) ? 1 : 0;
   case effBeginLoadBank: return beginLoadBank(ptr);
   case effBeginLoadProgram: return beginLoadProgram(ptr);
   case effSetProcessPrecision: return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
   case effGetNumMidiInputChannels: return getNumMidiInputChannels();
   case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
   default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
   }
}

void AudioEffectX::resume()
{
   char receiveMidi[] = "receiveVstMidiEvent";
   if ((cEffect.flags & effFlagsIsSynth) || canDo(receiveMidi) == 1) __wantEventsDeprecated(1);
}

// ---- host wrappers ---------------------------------------------------------

bool AudioEffectX::beginEdit(int32_t index)
{
   return isTrue(callHost(hostOpBeginEdit, index));
}
bool AudioEffectX::endEdit(int32_t index)
{
   return isTrue(callHost(hostOpEndEdit, index));
}
bool AudioEffectX::ioChanged()
{
   return isTrue(callHost(hostOpIOChanged));
}

double AudioEffectX::updateSampleRate()
{
   intptr_t answer = callHost(hostOpGetSampleRate);
   if (answer > 0) sampleRate = static_cast<float>(answer);
   return sampleRate;
}

int32_t AudioEffectX::updateBlockSize()
{
   intptr_t answer = callHost(hostOpGetBlockSize);
   if (answer > 0) blockSize = static_cast<int32_t>(answer);
   return blockSize;
}

int32_t AudioEffectX::getInputLatency()
{
   return static_cast<int32_t>(callHost(hostOpGetInputLatency));
}
int32_t AudioEffectX::getOutputLatency()
{
   return static_cast<int32_t>(callHost(hostOpGetOutputLatency));
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput)
{
   // A host that passes no place to write gets nothing written.
   if (pluginInput) *pluginInput = nullptr;
   if (pluginOutput) *pluginOutput = nullptr;
   return false;
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter)
{
   return reinterpret_cast<VstTimeInfo*>(callHost(hostOpGetTime, 0, filter));
}

int32_t AudioEffectX::getCurrentProcessLevel()
{
   return static_cast<int32_t>(callHost(hostOpGetCurrentProcessLevel));
}
int32_t AudioEffectX::getAutomationState()
{
   return static_cast<int32_t>(callHost(hostOpGetAutomationState));
}

bool AudioEffectX::getHostVendorString(char* text)
{
   return isTrue(callHost(hostOpGetVendorString, 0, 0, text));
}
bool AudioEffectX::getHostProductString(char* text)
{
   return isTrue(callHost(hostOpGetProductString, 0, 0, text));
}
int32_t AudioEffectX::getHostVendorVersion()
{
   return static_cast<int32_t>(callHost(hostOpGetVendorVersion));
}
intptr_t AudioEffectX::hostVendorSpecific(int32_t arg1, intptr_t arg2, void* ptrArg, float floatArg)
{
   return callHost(hostOpVendorSpecific, arg1, arg2, ptrArg, floatArg);
}
bool AudioEffectX::canHostDo(char* text)
{
   return isTrue(callHost(hostOpCanDo, 0, 0, text));
}
int32_t AudioEffectX::getHostLanguage()
{
   return static_cast<int32_t>(callHost(hostOpGetLanguage));
}
void* AudioEffectX::getDirectory()
{
   return reinterpret_cast<void*>(callHost(hostOpGetDirectory));
}
bool AudioEffectX::updateDisplay()
{
   return isTrue(callHost(hostOpUpdateDisplay));
}
bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
   return isTrue(callHost(hostOpSizeWindow, width, height));
}
bool AudioEffectX::openFileSelector(VstFileSelect* select)
{
   if (!select) return false;
   return isTrue(callHost(hostOpOpenFileSelector, 0, 0, select));
}
bool AudioEffectX::closeFileSelector(VstFileSelect* select)
{
   if (!select) return false;
   return isTrue(callHost(hostOpCloseFileSelector, 0, 0, select));
}

bool AudioEffectX::offlineRead(VstOfflineTask* offline, int32_t option, bool readSource)
{
   return isTrue(callHost(hostOpOfflineRead, readSource ? 1 : 0, option, offline));
}
bool AudioEffectX::offlineWrite(VstOfflineTask* offline, int32_t option)
{
   return isTrue(callHost(hostOpOfflineWrite, 0, option, offline));
}
bool AudioEffectX::offlineStart(VstAudioFile* ptr, int32_t numAudioFiles, int32_t numNewAudioFiles)
{
   return isTrue(callHost(hostOpOfflineStart, numNewAudioFiles, numAudioFiles, ptr));
}
bool AudioEffectX::offlineGetCurrentPass()
{
   return isTrue(callHost(hostOpOfflineGetCurrentPass));
}
bool AudioEffectX::offlineGetCurrentMetaPass()
{
   return isTrue(callHost(hostOpOfflineGetCurrentMetaPass));
}

int32_t AudioEffectX::__wantEventsDeprecated(int32_t filter)
{
   return static_cast<int32_t>(callHost(hostOpWantMidi, 0, filter));
}
intptr_t AudioEffectX::__tempoAtDeprecated(int32_t pos)
{
   return callHost(hostOpTempoAt, 0, pos);
}
int32_t AudioEffectX::__getNumAutomatableParametersDeprecated()
{
   return static_cast<int32_t>(callHost(hostOpGetNumAutomatableParameters));
}
int32_t AudioEffectX::__getParameterQuantizationDeprecated()
{
   return static_cast<int32_t>(callHost(hostOpGetParameterQuantization));
}
bool AudioEffectX::__needIdleDeprecated()
{
   return isTrue(callHost(hostOpNeedIdle));
}
AEffect* AudioEffectX::__getPreviousPlugDeprecated(int32_t)
{
   return reinterpret_cast<AEffect*>(callHost(hostOpGetPreviousPlug));
}
AEffect* AudioEffectX::__getNextPlugDeprecated(int32_t)
{
   return reinterpret_cast<AEffect*>(callHost(hostOpGetNextPlug));
}
int32_t AudioEffectX::__willProcessReplacingDeprecated()
{
   return static_cast<int32_t>(callHost(hostOpWillReplaceOrAccumulate));
}
int32_t AudioEffectX::__setOutputSamplerateDeprecated(float rate)
{
   return static_cast<int32_t>(callHost(hostOpSetOutputSampleRate, 0, 0, nullptr, rate));
}
VstSpeakerArrangement* AudioEffectX::__getInputSpeakerArrangementDeprecated()
{
   return reinterpret_cast<VstSpeakerArrangement*>(callHost(hostOpGetInputSpeakerArrangement));
}
VstSpeakerArrangement* AudioEffectX::__getOutputSpeakerArrangementDeprecated()
{
   return reinterpret_cast<VstSpeakerArrangement*>(callHost(hostOpGetOutputSpeakerArrangement));
}
void* AudioEffectX::__openWindowDeprecated(void* window)
{
   return reinterpret_cast<void*>(callHost(hostOpOpenWindow, 0, 0, window));
}
bool AudioEffectX::__closeWindowDeprecated(void* window)
{
   return isTrue(callHost(hostOpCloseWindow, 0, 0, window));
}
bool AudioEffectX::__getChunkFileDeprecated(void* nativePath)
{
   if (!nativePath) return false;
   return isTrue(callHost(hostOpGetChunkFile, 0, 0, nativePath));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
   return callHost(hostOpProcessEvents, 0, 0, events) == 1;
}

// ---- speaker arrangements --------------------------------------------------

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int32_t nbChannels)
{
   if (!arrangement) return false;
   deallocateArrangement(arrangement);
   if (nbChannels < 0) return false;
   size_t size =
      offsetof(VstSpeakerArrangement, speakers) + static_cast<size_t>(nbChannels) * sizeof(VstSpeakerProperties);
   if (size < sizeof(VstSpeakerArrangement)) size = sizeof(VstSpeakerArrangement);
   void* memory = std::calloc(1, size);
   if (!memory) return false;
   *arrangement                = static_cast<VstSpeakerArrangement*>(memory);
   (*arrangement)->numChannels = nbChannels;
   return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
   if (!arrangement) return false;
   std::free(*arrangement);
   *arrangement = nullptr;
   return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from)
{
   if (!to || !from) return false;
   char name[sizeof(from->name)];
   vstCopyText(name, from->name, static_cast<int32_t>(sizeof(name)) - 1);
   std::memmove(to, from, sizeof(*to));
   std::memcpy(to->name, name, sizeof(name));
   return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from)
{
   if (!from || !to) return false;
   if (!allocateArrangement(to, from->numChannels)) return false;
   (*to)->type = from->type;
   // The arrays may be longer than declared: address them from the record's start.
   VstSpeakerProperties* dst = speakersOf(*to);
   VstSpeakerProperties* src = speakersOf(from);
   for (int32_t i = 0; i < from->numChannels; ++i)
      if (!copySpeaker(dst + i, src + i)) return false;
   return true;
}
