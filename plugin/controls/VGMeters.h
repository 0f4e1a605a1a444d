// Level meters: a column of round lamps from the loudest boundary at the top
// to the softest at the bottom. VGVertMeter has 12 lamps between 13 dB
// boundaries; VGVUBitMeter has 24 between 25 and can show 24 bit levels
// instead. A lamp is unlit (light 0) below its lower boundary, lit (colour 2)
// above its upper one and blended between. Above 0 dB the lit lamps turn to
// the lamp colour's strongest channel: full, the others an eighth. On the
// VU meter's top lamp, between 0 and +1 dB, only the strongest channel of
// its blended colour is left, full.
//
// The value is a linear amplitude; one that is not a number or below zero
// shows as silence. A left click toggles the value between its ends, and the
// boundary labels with it.
//
// Drawing choices: a lamp is a filled circle; with several equally strong
// channels the first (red, green, blue) counts as the strongest.
#ifndef PLINRAK_CONTROLS_VGMETERS_H
#define PLINRAK_CONTROLS_VGMETERS_H

#include <new>

#include "VGControl.h"

class VGVUBitMeter : public VGControl
{
public:
   static const int kLamps = 24;
   static const int kBits  = 24;

   VGVUBitMeter(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGVUBitMeter(const VGVUBitMeter& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGVUBitMeter(*this); }
   bool isTypeOf(const char* className) const override;

   // Copies 24 levels, bit 24 first.
   void setBitLevels(const float* levels);
   void setDecibelsOn(bool state) { _decibels = state; }
   bool getShowLabels() const { return _showLabels; }
   float getBoundary(int i) const { return _dB[i]; }
   float getLinearBoundary(int i) const { return _linear[i]; }
   // The colour of lamp i (0 at the top) for the current value.
   VSTGUI::CColor lampColour(int i) const;

protected:
   ~VGVUBitMeter() override;

   float _dB[kLamps + 1];
   float _linear[kLamps + 1];
   float _bitLevels[kBits];
   bool _decibels;
   bool _showLabels;
};

class VGVertMeter : public VGControl
{
public:
   static const int kLamps = 12;

   VGVertMeter(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGVertMeter(const VGVertMeter& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override { return new (std::nothrow) VGVertMeter(*this); }
   bool isTypeOf(const char* className) const override;

   int32_t getShowLabels() const { return _showLabels; }
   float getBoundary(int i) const { return _dB[i]; }
   float getLinearBoundary(int i) const { return _linear[i]; }
   VSTGUI::CColor lampColour(int i) const;

protected:
   ~VGVertMeter() override;

   float _dB[kLamps + 1];
   float _linear[kLamps + 1];
   int32_t _showLabels;
};

#endif
