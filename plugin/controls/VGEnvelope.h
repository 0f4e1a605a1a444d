// An eight-point cyclic envelope kept in an effect's parameters: point i has
// its time in parameter timeBase + i and its level in valueBase + i, both 0
// to 1, and levels wrap (0 and 1 meet). The control's value is the level at
// its time cursor; setting it moves the nearer point of the cursor's segment.
// A click within the 6-pixel margin sets the level under the pointer there;
// one on the margin itself changes nothing but still counts as an edit.
//
// The effect may report anything: times out of order or outside 0 to 1, or
// levels that are not numbers. Levels are read limited to 0 to 1 (NaN as 0);
// a cursor that no segment holds reads the nearest end's level and ignores
// a new level, and no point past the eighth is ever read.
//
// Drawing choices: the points are small circles in colour 2 outlined in
// dark 2, joined by colour 0 lines; the cursor is a colour 1 line.
#ifndef PLINRAK_CONTROLS_VGENVELOPE_H
#define PLINRAK_CONTROLS_VGENVELOPE_H

#include <new>

#include "VGControl.h"

class AudioEffect;

class VGEnvelope : public VGControl
{
public:
   static const int kPoints = 8;
   static const int kMargin = 6;

   VGEnvelope(const VSTGUI::CRect& size, AudioEffect* effect, VSTGUI::CControlListener* listener, int32_t tag,
              VSTGUI::CColor* palette, int32_t timeBase, int32_t valueBase);
   VGEnvelope(const VGEnvelope& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGEnvelope(*this); }
   bool isTypeOf(const char* className) const override;

   float getValue() const override;
   void setValue(float level) override;

   void setTime(float t);
   float getTime() const { return _time; }

protected:
   ~VGEnvelope() override;
   float pointTime(int i) const;
   float pointLevel(int i) const;

   AudioEffect* _effect;
   int32_t _timeBase;
   int32_t _valueBase;
   float _time;
};

#endif
