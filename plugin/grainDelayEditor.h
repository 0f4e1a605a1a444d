// The grainDelay editor: a 425 x 290 panel of knobs, a twelve-key pitch
// keyboard and switches, mirroring the effect's parameters. It reads the
// effect through getParameter and the parameter texts, and changes it only
// through setParameterAutomated.
//
// Threads: the host may echo parameter changes into setParameter from any
// thread, the audio thread included (MIDI), while the user interface thread
// opens, idles or closes the editor. An echo only marks its parameter in an
// atomic mask and returns: it never locks, draws or allocates. The next idle
// shows the effect's values of the marked parameters. The effect owns the
// editor for its whole life, so the mask outlives every echo; the controls
// themselves are only touched on the user interface side, under _guiLock.
#ifndef PLINRAK_GRAINDELAYEDITOR_H
#define PLINRAK_GRAINDELAYEDITOR_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "AEffGUIEditor.h"
#include "grainDelayParameters.h"

class VGControl;
class VGGrommetKnob;
class VGTextButton;
class VGTargetButton;
class VGLogo;
class VGSimpleLabel;
class VGBottomLabel;

class grainDelayEditor : public AEffGUIEditor, public VSTGUI::CControlListener
{
public:
   // Tags of the controls that change no stored value: the colour-scheme
   // button, and the title, name labels and credit line, whose clicks reach
   // the host as the blank last parameter.
   static const int32_t kColourTag = kNumUsedParams;
   static const int32_t kBlankTag  = kNumParams - 1;

   explicit grainDelayEditor(AudioEffect* effect);
   ~grainDelayEditor() override;

   bool open(void* ptr) override;
   void close() override;
   void idle() override;
   void setParameter(int32_t index, float value) override;
   void valueChanged(VSTGUI::CControl* control) override;

   VSTGUI::CColor* getPalette() { return _palette; }
   // The knob or button of a parameter with a value or of the colour scheme;
   // null while closed or when the parameter has no control.
   VGControl* getControl(int32_t tag) const;

private:
   void setDefaultPalette();
   // Shows the effect's value of a parameter in its control, and for the
   // tuning relabels the keys. Call with _guiLock held, never from an echo.
   void showParameter(int32_t index);
   void relabelPitchKeys();
   void clearControls();
   void addKnob(int32_t tag, const VSTGUI::CRect& knobRect, const VSTGUI::CRect& labelRect);
   void addPitchKey(int32_t tag, const VSTGUI::CRect& r);
   void addSwitch(int32_t tag, const VSTGUI::CRect& r, const char* name, const char* onName);

   VSTGUI::CColor _palette[4];
   VGLogo* _title;
   VGGrommetKnob* _knobs[kNumUsedParams];
   VGSimpleLabel* _nameLabels[kNumUsedParams];
   VGTextButton* _buttons[kNumUsedParams];
   VGTargetButton* _colourButton;
   VGBottomLabel* _credit;

   // Held by open, close, idle and the controls' edits (user interface
   // threads only; the echo never takes it).
   std::recursive_mutex _guiLock;
   // One bit per parameter whose echo waits for the next idle.
   std::atomic<uint32_t> _pendingEchoes;
};

// Creates the editor of an effect (which attaches it to the effect).
AEffEditor* createEditor(AudioEffect* effect);

#endif
