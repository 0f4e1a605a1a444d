// Extended effect base: the dispatcher opcodes 25 to 79, the host wrappers of
// the later interface and the speaker-arrangement helpers.
#ifndef PLINRAK_VST_AUDIOEFFECTX_H
#define PLINRAK_VST_AUDIOEFFECTX_H

#include "AudioEffect.h"

// Records the plug-in never looks into; passed through as pointers only.
struct VstParameterProperties;
struct VstPinProperties;
struct VstVariableIo;
struct VstOfflineTask;
struct VstAudioFile;
struct MidiProgramName;
struct MidiProgramCategory;
struct MidiKeyName;
struct VstFileSelect;

class AudioEffectX : public AudioEffect
{
public:
   AudioEffectX(HostCallback host, int32_t programs, int32_t params)
      : AudioEffect(host, programs, params)
   {}

   intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
   void resume() override;

   virtual bool canParameterBeAutomated(int32_t /*index*/) { return true; }
   virtual bool string2parameter(int32_t /*index*/, char* /*text*/) { return false; }
   virtual bool getParameterProperties(int32_t /*index*/, VstParameterProperties* /*p*/) { return false; }
   virtual bool beginEdit(int32_t index);
   virtual bool endEdit(int32_t index);
   virtual bool getProgramNameIndexed(int32_t /*category*/, int32_t /*index*/, char* /*text*/) { return false; }
   virtual bool beginSetProgram() { return false; }
   virtual bool endSetProgram() { return false; }
   virtual int32_t beginLoadBank(void* /*ptr*/) { return 0; }
   virtual int32_t beginLoadProgram(void* /*ptr*/) { return 0; }
   virtual bool ioChanged();
   virtual double updateSampleRate();
   virtual int32_t updateBlockSize();
   virtual int32_t getInputLatency();
   virtual int32_t getOutputLatency();
   virtual bool getInputProperties(int32_t /*index*/, VstPinProperties* /*p*/) { return false; }
   virtual bool getOutputProperties(int32_t /*index*/, VstPinProperties* /*p*/) { return false; }
   virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*pluginInput*/, VstSpeakerArrangement* /*pluginOutput*/)
   {
      return false;
   }
   virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput);
   virtual bool setBypass(bool /*onOff*/) { return false; }
   virtual bool setPanLaw(int32_t /*type*/, float /*val*/) { return false; }
   virtual bool setProcessPrecision(int32_t /*precision*/) { return false; }
   virtual int32_t getNumMidiInputChannels() { return 0; }
   virtual int32_t getNumMidiOutputChannels() { return 0; }
   virtual VstTimeInfo* getTimeInfo(int32_t filter);
   virtual int32_t getCurrentProcessLevel();
   virtual int32_t getAutomationState();
   virtual int32_t processEvents(VstEvents* /*events*/) { return 0; }
   virtual int32_t startProcess() { return 0; }
   virtual int32_t stopProcess() { return 0; }
   virtual bool processVariableIo(VstVariableIo* /*varIo*/) { return false; }
   virtual int32_t setTotalSampleToProcess(int32_t value) { return value; }
   virtual bool getHostVendorString(char* text);
   virtual bool getHostProductString(char* text);
   virtual int32_t getHostVendorVersion();
   virtual intptr_t hostVendorSpecific(int32_t arg1, intptr_t arg2, void* ptrArg, float floatArg);
   virtual bool canHostDo(char* text);
   virtual int32_t getHostLanguage();
   virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
   virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
   virtual int32_t getGetTailSize() { return 0; }
   virtual void* getDirectory();
   virtual bool getEffectName(char* /*name*/) { return false; }
   virtual bool getVendorString(char* /*text*/) { return false; }
   virtual bool getProductString(char* /*text*/) { return false; }
   virtual int32_t getVendorVersion() { return 0; }
   virtual intptr_t vendorSpecific(int32_t /*arg1*/, intptr_t /*arg2*/, void* /*ptrArg*/, float /*floatArg*/)
   {
      return 0;
   }
   virtual int32_t canDo(char* /*text*/) { return 0; }
   virtual int32_t getVstVersion() { return 2400; }
   virtual int32_t getPlugCategory() { return (cEffect.flags & effFlagsIsSynth) ? 2 : 0; }
   virtual int32_t getMidiProgramName(int32_t /*channel*/, MidiProgramName* /*name*/) { return 0; }
   virtual int32_t getCurrentMidiProgram(int32_t /*channel*/, MidiProgramName* /*current*/) { return -1; }
   virtual int32_t getMidiProgramCategory(int32_t /*channel*/, MidiProgramCategory* /*cat*/) { return 0; }
   virtual bool hasMidiProgramsChanged(int32_t /*channel*/) { return false; }
   virtual bool getMidiKeyName(int32_t /*channel*/, MidiKeyName* /*keyName*/) { return false; }
   virtual bool updateDisplay();
   virtual bool sizeWindow(int32_t width, int32_t height);
   virtual bool openFileSelector(VstFileSelect* select);
   virtual bool closeFileSelector(VstFileSelect* select);
   virtual int32_t getNextShellPlugin(char* /*name*/) { return 0; }
   virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, int32_t nbChannels);
   virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
   virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
   virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);
   virtual bool offlineRead(VstOfflineTask* offline, int32_t option, bool readSource = true);
   virtual bool offlineWrite(VstOfflineTask* offline, int32_t option);
   virtual bool offlineStart(VstAudioFile* ptr, int32_t numAudioFiles, int32_t numNewAudioFiles);
   virtual bool offlineGetCurrentPass();
   virtual bool offlineGetCurrentMetaPass();
   virtual bool offlineNotify(VstAudioFile* /*ptr*/, int32_t /*numAudioFiles*/, bool /*start*/) { return false; }
   virtual bool offlinePrepare(VstOfflineTask* /*offline*/, int32_t /*count*/) { return false; }
   virtual bool offlineRun(VstOfflineTask* /*offline*/, int32_t /*count*/) { return false; }
   virtual int32_t offlineGetNumPasses() { return 0; }
   virtual int32_t offlineGetNumMetaPasses() { return 0; }
   virtual int32_t __wantEventsDeprecated(int32_t filter = 1);
   virtual intptr_t __tempoAtDeprecated(int32_t pos);
   virtual int32_t __getNumAutomatableParametersDeprecated();
   virtual int32_t __getParameterQuantizationDeprecated();
   virtual int32_t __getNumCategoriesDeprecated() { return 1; }
   virtual bool __copyProgramDeprecated(int32_t /*destination*/) { return false; }
   virtual bool __needIdleDeprecated();
   virtual AEffect* __getPreviousPlugDeprecated(int32_t input);
   virtual AEffect* __getNextPlugDeprecated(int32_t output);
   virtual void __inputConnectedDeprecated(int32_t /*index*/, bool /*state*/) {}
   virtual void __outputConnectedDeprecated(int32_t /*index*/, bool /*state*/) {}
   virtual int32_t __willProcessReplacingDeprecated();
   virtual void __wantAsyncOperationDeprecated(bool state = true) { setFlag(effFlagsExtIsAsync, state); }
   virtual void __hasExternalBufferDeprecated(bool state = true) { setFlag(effFlagsExtHasBuffer, state); }
   virtual int32_t __reportCurrentPositionDeprecated() { return 0; }
   virtual float* __reportDestinationBufferDeprecated() { return nullptr; }
   virtual int32_t __setOutputSamplerateDeprecated(float sampleRate);
   virtual VstSpeakerArrangement* __getInputSpeakerArrangementDeprecated();
   virtual VstSpeakerArrangement* __getOutputSpeakerArrangementDeprecated();
   virtual void* __openWindowDeprecated(void* window);
   virtual bool __closeWindowDeprecated(void* window);
   virtual void __setBlockSizeAndSampleRateDeprecated(int32_t size, float rate)
   {
      blockSize  = size;
      sampleRate = rate;
   }
   virtual bool __getErrorTextDeprecated(char* /*text*/) { return false; }
   virtual void* __getIconDeprecated() { return nullptr; }
   virtual bool __setViewPositionDeprecated(int32_t /*x*/, int32_t /*y*/) { return false; }
   virtual int32_t __fxIdleDeprecated() { return 0; }
   virtual bool __keysRequiredDeprecated() { return false; }
   virtual bool __getChunkFileDeprecated(void* nativePath);

   // Not a virtual operation: forwards MIDI the effect produces.
   bool sendVstEventsToHost(VstEvents* events);
};

#endif
