// The VST 2.4 editor binding: an AEffEditor whose window is a CFrame.
// Constructing it attaches it to the effect. The host's editor opcodes reach
// getRect, open, idle and close; a control's begin and end of edit reach the
// host through the effect's beginEdit and endEdit. open asks the host whether
// it can size its window ("sizeWindow") and, when it can, sizes it to the
// editor's rectangle; idle first gives the host its own idle call.
//
// open() with a null window opens the frame offscreen (no host window): it
// then draws into its back buffer only, which writePNG can save.
#ifndef PLINRAK_GUI_AEFFGUIEDITOR_H
#define PLINRAK_GUI_AEFFGUIEDITOR_H

#include "AEffEditor.h"
#include "CFrame.h"

class AudioEffectX;

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface
{
public:
   explicit AEffGUIEditor(AudioEffect* effect);
   ~AEffGUIEditor() override;

   // The effect's echo of a parameter change, from any thread (the audio
   // thread too): an override may only leave a note for idle. The binding
   // shows nothing itself.
   virtual void setParameter(int32_t index, float value);

   bool getRect(ERect** rect) override;
   bool open(void* ptr) override;
   void close() override;
   void idle() override;

   void beginEdit(int32_t index) override;
   void endEdit(int32_t index) override;

   VSTGUI::CFrame* getFrame() const { return frame; }

protected:
   ERect rect;
   VSTGUI::CFrame* frame;

private:
   bool _inIdle = false;
};

#endif
