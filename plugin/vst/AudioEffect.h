// Effect base: owns the AEffect record the host holds, turns dispatcher
// opcodes into virtual calls and wraps the host callback.
#ifndef PLINRAK_VST_AUDIOEFFECT_H
#define PLINRAK_VST_AUDIOEFFECT_H

#include <atomic>

#include "VstInterface.h"

class AEffEditor;

class AudioEffect
{
public:
   AudioEffect(HostCallback host, int32_t programs, int32_t params);
   virtual ~AudioEffect();

   virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
   virtual void open() {}
   virtual void close() {}
   virtual void suspend() {}
   virtual void resume() {}
   virtual void setSampleRate(float rate) { sampleRate = rate; }
   virtual void setBlockSize(int32_t size) { blockSize = size; }
   virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) = 0;
   virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, int32_t /*sampleFrames*/) {}
   virtual void setParameter(int32_t /*index*/, float /*value*/) {}
   virtual float getParameter(int32_t /*index*/) { return 0.0f; }
   virtual void setParameterAutomated(int32_t index, float value);
   virtual int32_t getProgram() { return curProgram; }
   virtual void setProgram(int32_t program) { curProgram = program; }
   virtual void setProgramName(char* /*name*/) {}
   virtual void getProgramName(char* name);
   virtual void getParameterLabel(int32_t index, char* label);
   virtual void getParameterDisplay(int32_t index, char* text);
   virtual void getParameterName(int32_t index, char* text);
   virtual int32_t getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
   virtual int32_t setChunk(void* /*data*/, int32_t /*byteSize*/, bool /*isPreset*/ = false) { return 0; }
   virtual void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
   virtual void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
   virtual void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
   virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
   virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
   virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
   virtual void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
   virtual AEffEditor* getEditor() { return editor; }
   virtual AEffect* getAeffect() { return &cEffect; }
   virtual float getSampleRate() { return sampleRate; }
   virtual int32_t getBlockSize() { return blockSize; }
   virtual int32_t getMasterVersion();
   virtual int32_t getCurrentUniqueId();
   virtual int32_t masterIdle();
   virtual bool isInputConnected(int32_t input);
   virtual bool isOutputConnected(int32_t output);
   virtual void dB2string(float value, char* text, int32_t maxLen);
   virtual void Hz2string(float samples, char* text, int32_t maxLen);
   virtual void ms2string(float samples, char* text, int32_t maxLen);
   virtual void float2string(float value, char* text, int32_t maxLen);
   virtual void int2string(int32_t value, char* text, int32_t maxLen);
   virtual void __processDeprecated(float** /*inputs*/, float** /*outputs*/, int32_t /*sampleFrames*/) {}
   virtual float __getVuDeprecated() { return 0.0f; }
   virtual void __hasVuDeprecated(bool state = true) { setFlag(effFlagsHasVu, state); }
   virtual void __hasClipDeprecated(bool state = true) { setFlag(effFlagsHasClip, state); }
   virtual void __canMonoDeprecated(bool state = true) { setFlag(effFlagsCanMono, state); }
   virtual void __setRealtimeQualitiesDeprecated(int32_t qualities) { cEffect.realQualities = qualities; }
   virtual void __setOfflineQualitiesDeprecated(int32_t qualities) { cEffect.offQualities = qualities; }

   // Attaches (and takes ownership of) the editor; sets or clears the has-editor flag.
   void setEditor(AEffEditor* newEditor);

   // The functions stored in the AEffect record.
   static intptr_t dispatchEffectClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
   static float getParameterClass(AEffect* e, int32_t index);
   static void setParameterClass(AEffect* e, int32_t index, float value);
   static void processClassReplacing(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames);
   static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int32_t sampleFrames);
   static void __processClassDeprecated(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames);

protected:
   void setFlag(int32_t bit, bool state)
   {
      if (state) cEffect.flags |= bit;
      else cEffect.flags &= ~bit;
   }
   // Calls the host with our own record first; 0 without a host.
   intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

   HostCallback hostCallback;
   AEffEditor* editor;
   float sampleRate;
   int32_t blockSize;
   int32_t numPrograms;
   int32_t numParams;
   // A host may change the program on one thread while another sets parameters.
   std::atomic<int32_t> curProgram;
   AEffect cEffect;
};

// Copies at most maxLen characters and always stores a zero at text[maxLen],
// so text must hold maxLen + 1 bytes.
void vstCopyText(char* text, const char* source, int32_t maxLen);

#endif
