// Base of an effect's editor window. The effect owns its editor; the host
// opens and closes it through the effect's dispatcher.
#ifndef PLINRAK_VST_AEFFEDITOR_H
#define PLINRAK_VST_AEFFEDITOR_H

#include "VstInterface.h"

class AudioEffect;

class AEffEditor
{
public:
   explicit AEffEditor(AudioEffect* owner = nullptr)
      : effect(owner)
      , systemWindow(nullptr)
   {}
   virtual ~AEffEditor() {}

   virtual AudioEffect* getEffect() { return effect; }
   // Writes a pointer to the editor's own rectangle; the base has none.
   virtual bool getRect(ERect** rect)
   {
      if (rect) *rect = nullptr;
      return false;
   }
   virtual bool open(void* ptr)
   {
      systemWindow = ptr;
      return false;
   }
   virtual void close() { systemWindow = nullptr; }
   virtual bool isOpen() { return systemWindow != nullptr; }
   virtual void idle() {}
   virtual void __drawDeprecated(ERect* /*rect*/) {}
   virtual int32_t __mouseDeprecated(int32_t /*x*/, int32_t /*y*/) { return 0; }
   virtual int32_t __keyDeprecated(int32_t /*keyCode*/) { return 0; }
   virtual void __topDeprecated() {}
   virtual void __sleepDeprecated() {}
   virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
   virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
   virtual bool onWheel(float /*distance*/) { return false; }
   virtual bool setKnobMode(int32_t /*val*/) { return false; }

protected:
   AudioEffect* effect;
   void* systemWindow;
};

#endif
