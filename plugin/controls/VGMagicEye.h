// A magic eye: a dark disc that two bright arcs close over as the level
// rises, one per channel, with the louder level in dB written in its middle.
// Levels 0 to 1 map through a table of 32768 dB values to angles, 0 dB to
// 0 degrees and the table's first entry (about -90.3 dB) to 180 degrees.
// A level below zero or not a number reads the first entry (silence), one of
// 1 or more the last (0 dB). A left click toggles the value between its ends.
//
// Drawing choices: the thin arc at the bottom (the top with the inverse
// flag) is a filled two-degree slice in colour 2.
#ifndef PLINRAK_CONTROLS_VGMAGICEYE_H
#define PLINRAK_CONTROLS_VGMAGICEYE_H

#include <new>

#include "VGControl.h"

class VGMagicEye : public VGControl
{
public:
   static const int32_t kTableSize = 32768;

   VGMagicEye(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGMagicEye(const VGMagicEye& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override;
   bool isTypeOf(const char* className) const override;

   void setLeft(float level);
   void setRight(float level);
   void setInverse(bool state);
   void setChannels(int32_t n) { _channels = n; }
   float getDegreeScale() const { return _degreeScale; }
   // The table index of a level, always inside the table.
   static int32_t indexOf(float level);
   // The dB value of a level (table entry), and its angle in degrees.
   float dBOf(float level) const;
   float angleOf(float level) const { return dBOf(level) * _degreeScale; }

protected:
   ~VGMagicEye() override;
   bool allocate();

   float _left;
   float _right;
   bool _inverse;
   int32_t _channels;
   float* _table;
   float _degreeScale;
};

#endif
