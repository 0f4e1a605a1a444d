#include "grainDelayEditor.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "AudioEffect.h"
#include "VGButtons.h"
#include "VGKnob.h"
#include "VGLabels.h"

using namespace VSTGUI;

namespace {

const int kWidth     = 425;
const int kHeight    = 290;
const char kCredit[] = "Quarnoxel +plinrak 1.0.0";

const CColor kDefaultPalette[4] = {CColor(50, 50, 50, 255), CColor(80, 140, 100, 255), CColor(80, 80, 150, 255),
                                   CColor(0, 0, 0, 255)};

// Room for any parameter text the effect writes (hosts give 64 bytes or more).
const size_t kTextBuffer = 256;

static_assert(kNumUsedParams <= 32, "one echo bit per parameter");

// The panel, in the order the controls are created and added to the frame.
enum ControlKind { kTitle, kKnob, kPitchKey, kTuningSwitch, kTimeLockSwitch, kColourButton, kCreditLine };
struct ControlPlace
{
   ControlKind kind;
   int32_t tag;
   CRect rect;
   CRect labelRect;  // a knob's name label
};

constexpr int32_t pitch(int n)
{
   return kPitch1 + n - 1;
}

const ControlPlace kLayout[] = {
   {kTitle, grainDelayEditor::kBlankTag, CRect(5, 5, 420, 31), CRect()},
   {kKnob, kTime, CRect(5, 36, 71, 102), CRect(5, 102, 71, 117)},
   {kKnob, kTimeVari, CRect(75, 36, 141, 102), CRect(75, 102, 141, 117)},
   {kKnob, kFeedback, CRect(145, 36, 211, 102), CRect(145, 102, 211, 117)},
   {kKnob, kFilterFreq, CRect(215, 36, 281, 102), CRect(215, 102, 281, 117)},
   {kKnob, kResonance, CRect(285, 36, 351, 102), CRect(285, 102, 351, 117)},
   {kKnob, kMix, CRect(355, 36, 421, 102), CRect(355, 102, 421, 117)},
   // The keyboard: the accidentals above, the naturals below.
   {kPitchKey, pitch(2), CRect(30, 122, 91, 140), CRect()},
   {kPitchKey, pitch(4), CRect(95, 122, 151, 140), CRect()},
   {kPitchKey, pitch(7), CRect(215, 122, 271, 140), CRect()},
   {kPitchKey, pitch(9), CRect(275, 122, 331, 140), CRect()},
   {kPitchKey, pitch(11), CRect(335, 122, 391, 140), CRect()},
   {kPitchKey, pitch(1), CRect(5, 143, 61, 161), CRect()},
   {kPitchKey, pitch(3), CRect(65, 143, 121, 161), CRect()},
   {kPitchKey, pitch(5), CRect(125, 143, 181, 161), CRect()},
   {kPitchKey, pitch(6), CRect(185, 143, 241, 161), CRect()},
   {kPitchKey, pitch(8), CRect(245, 143, 301, 161), CRect()},
   {kPitchKey, pitch(10), CRect(305, 143, 361, 161), CRect()},
   {kPitchKey, pitch(12), CRect(365, 143, 421, 161), CRect()},
   {kKnob, kDensity, CRect(5, 168, 71, 234), CRect(5, 234, 71, 249)},
   {kKnob, kGrainSize, CRect(75, 168, 141, 234), CRect(75, 234, 141, 249)},
   {kKnob, kGStartVari, CRect(145, 168, 211, 234), CRect(145, 234, 211, 249)},
   {kKnob, kOctave, CRect(215, 168, 281, 234), CRect(215, 234, 281, 249)},
   {kKnob, kOctVari, CRect(285, 168, 351, 234), CRect(285, 234, 351, 249)},
   {kKnob, kGReversal, CRect(355, 168, 421, 234), CRect(355, 234, 421, 249)},
   {kTuningSwitch, kTuning, CRect(5, 254, 71, 272), CRect()},
   {kTimeLockSwitch, kTimeLock, CRect(75, 254, 141, 272), CRect()},
   {kColourButton, grainDelayEditor::kColourTag, CRect(400, 254, 418, 272), CRect()},
   {kCreditLine, grainDelayEditor::kBlankTag, CRect(0, 280, 425, 290), CRect()},
};

}  // namespace

AEffEditor* createEditor(AudioEffect* effect)
{
   return new (std::nothrow) grainDelayEditor(effect);
}

grainDelayEditor::grainDelayEditor(AudioEffect* owner)
   : AEffGUIEditor(owner)
   , _pendingEchoes(0)
{
   rect.top    = 0;
   rect.left   = 0;
   rect.bottom = kHeight;
   rect.right  = kWidth;
   for (CColor& c : _palette) c = kWhiteCColor;
   clearControls();
}

grainDelayEditor::~grainDelayEditor()
{
   // A host may drop the effect with the editor still open; the frame must go too.
   if (frame) close();
}

void grainDelayEditor::clearControls()
{
   _title        = nullptr;
   _colourButton = nullptr;
   _credit       = nullptr;
   for (int i = 0; i < kNumUsedParams; ++i)
   {
      _knobs[i]      = nullptr;
      _nameLabels[i] = nullptr;
      _buttons[i]    = nullptr;
   }
}

void grainDelayEditor::setDefaultPalette()
{
   for (int i = 0; i < 4; ++i) _palette[i] = kDefaultPalette[i];
}

VGControl* grainDelayEditor::getControl(int32_t tag) const
{
   if (tag == kColourTag) return _colourButton;
   if (!isUsedParameter(tag)) return nullptr;
   if (_knobs[tag]) return _knobs[tag];
   return _buttons[tag];
}

void grainDelayEditor::addKnob(int32_t tag, const CRect& knobRect, const CRect& labelRect)
{
   char text[kTextBuffer] = {0};
   VGGrommetKnob* knob    = new (std::nothrow) VGGrommetKnob(knobRect, this, tag, _palette, effect);
   VGSimpleLabel* label   = new (std::nothrow) VGSimpleLabel(labelRect, this, kBlankTag, _palette);
   if (knob == nullptr || label == nullptr)
   {
      // Out of memory: this knob is left out rather than the editor failing.
      if (knob) knob->forget();
      if (label) label->forget();
      return;
   }
   effect->getParameterLabel(tag, text);
   knob->setLabel(text);
   knob->setValue(effect->getParameter(tag));
   frame->addView(knob);
   _knobs[tag] = knob;

   std::memset(text, 0, sizeof(text));
   effect->getParameterName(tag, text);
   label->setName(text);
   frame->addView(label);
   _nameLabels[tag] = label;
}

void grainDelayEditor::addPitchKey(int32_t tag, const CRect& r)
{
   char text[kTextBuffer] = {0};
   VGTextButton* key      = new (std::nothrow) VGTextButton(r, this, tag, _palette);
   if (key == nullptr) return;
   key->setValue(effect->getParameter(tag));
   effect->getParameterDisplay(tag, text);
   key->setName(text);
   key->setOnName(text);
   frame->addView(key);
   _buttons[tag] = key;
}

void grainDelayEditor::addSwitch(int32_t tag, const CRect& r, const char* name, const char* onName)
{
   VGTextButton* button = new (std::nothrow) VGTextButton(r, this, tag, _palette);
   if (button == nullptr) return;
   button->setName(name);
   button->setOnName(onName);
   button->setValue(effect->getParameter(tag));
   frame->addView(button);
   _buttons[tag] = button;
}

bool grainDelayEditor::open(void* ptr)
{
   std::lock_guard<std::recursive_mutex> lock(_guiLock);
   if (frame) close();
   // Echoes older than the values the controls are about to read are stale;
   // one that arrives while they are read is kept for the first idle.
   _pendingEchoes.exchange(0, std::memory_order_acquire);
   AEffGUIEditor::open(ptr);
   setDefaultPalette();
   frame = new (std::nothrow) CFrame(CRect(0, 0, kWidth, kHeight), ptr, this);
   if (frame == nullptr)
   {
      AEffGUIEditor::close();
      return false;
   }
   frame->setBackgroundColor(kWhiteCColor);

   for (const ControlPlace& place : kLayout)
   {
      switch (place.kind)
      {
      case kTitle:
         _title = new (std::nothrow) VGLogo(place.rect, this, place.tag, _palette);
         if (_title)
         {
            _title->setName("+ p l i n r a k");
            frame->addView(_title);
         }
         break;
      case kKnob: addKnob(place.tag, place.rect, place.labelRect); break;
      case kPitchKey: addPitchKey(place.tag, place.rect); break;
      case kTuningSwitch: addSwitch(place.tag, place.rect, "12tet", "just"); break;
      case kTimeLockSwitch: addSwitch(place.tag, place.rect, "t lock", "t lock"); break;
      case kColourButton:
         _colourButton = new (std::nothrow) VGTargetButton(place.rect, this, place.tag, _palette);
         if (_colourButton) frame->addView(_colourButton);
         break;
      case kCreditLine:
         _credit = new (std::nothrow) VGBottomLabel(place.rect, this, place.tag, _palette);
         if (_credit)
         {
            _credit->setName(kCredit);
            frame->addView(_credit);
         }
         break;
      }
   }
   return true;
}

void grainDelayEditor::close()
{
   std::lock_guard<std::recursive_mutex> lock(_guiLock);
   CFrame* f = frame;
   frame     = nullptr;
   clearControls();
   if (f) f->forget();
   _pendingEchoes.store(0);
   AEffGUIEditor::close();
}

void grainDelayEditor::idle()
{
   std::lock_guard<std::recursive_mutex> lock(_guiLock);
   uint32_t pending = _pendingEchoes.exchange(0, std::memory_order_acquire);
   for (int i = 0; pending != 0 && i < kNumUsedParams; ++i)
   {
      if (pending & (1u << i)) showParameter(i);
      pending &= ~(1u << i);
   }
   AEffGUIEditor::idle();
}

void grainDelayEditor::setParameter(int32_t index, float)
{
   if (!isUsedParameter(index)) return;
   // The effect stored the value before echoing it: the idle that takes this
   // bit reads that value or a newer one.
   _pendingEchoes.fetch_or(1u << index, std::memory_order_release);
}

void grainDelayEditor::showParameter(int32_t index)
{
   if (frame == nullptr) return;
   VGControl* control = getControl(index);
   if (control) control->setValue(effect->getParameter(index));
   if (index == kTuning) relabelPitchKeys();
}

void grainDelayEditor::relabelPitchKeys()
{
   for (int32_t tag = kPitch1; tag <= kPitch12; ++tag)
   {
      if (_buttons[tag] == nullptr) continue;
      char text[kTextBuffer] = {0};
      effect->getParameterDisplay(tag, text);
      _buttons[tag]->setName(text);
      _buttons[tag]->setOnName(text);
      _buttons[tag]->setDirty();
   }
}

void grainDelayEditor::valueChanged(CControl* control)
{
   std::lock_guard<std::recursive_mutex> lock(_guiLock);
   if (control == nullptr || frame == nullptr) return;
   const int32_t tag = control->getTag();
   if (tag == kTuning)
   {
      effect->setParameterAutomated(kTuning, control->getValue());
      control->setDirty();
      relabelPitchKeys();
   }
   else if (tag == kColourTag)
   {
      if (control->getValue() > 0.5f)
      {
         for (int i = 0; i < 3; ++i)
         {
            const int r = std::rand() % 255;
            const int g = std::rand() % 255;
            const int b = std::rand() % 255;
            _palette[i] = CColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
         }
      }
      else
      {
         setDefaultPalette();
      }
      frame->invalidRect(frame->getViewSize());
   }
   else
   {
      effect->setParameterAutomated(tag, control->getValue());
      control->setDirty();
   }
}
