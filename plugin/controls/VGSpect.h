// A spectrum editor: one band per channel (two at most, the second below the
// first) showing the group's spectrum as a filled polygon, on a logarithmic
// frequency axis of 8 octaves or a linear one. Dragging with the left button
// writes a curve into the group's edit arrays, interpolated across every bin
// the pointer passed; while the button is held a readout at the top of the
// pointer's band names the channel, frequency and level under the pointer.
//
// Drawing choices: the spectrum is filled in colour 2 and outlined in
// dark 2, the bands are framed in colour 1, levels run from the scale's top
// level at the band's top to its bottom level at the band's bottom. The
// pointer is known only while the button is held (the frame sends moves to
// the control under a press only), so the readout shows during a drag.
//
// A group of no bins or channels, a control narrower than 8 pixels or a
// band less than a pixel high draws its background and ignores the mouse.
#ifndef PLINRAK_CONTROLS_VGSPECT_H
#define PLINRAK_CONTROLS_VGSPECT_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "VGControl.h"

// The spectrum data that VGSpect shows and edits. Another component owns and
// fills it; the control reads only these members and writes only `curve`.
struct VGSpectGroup
{
   int32_t bins     = 0;  // entries of each array
   int32_t channels = 0;  // 1 or 2; only the first two are shown
   // Top and bottom levels in dB of the two scales: scale 0 places the
   // spectrum in its band, scale 1 the rows the mouse edits and reads out.
   float top[2]      = {0, 0};
   float bottom[2]   = {-120, -120};
   bool readOnly     = false;
   bool logFrequency = true;   // 8 octaves across the width, else linear
   float sampleRate  = 44100;  // Hz; the last bin is half of it
   // The arrays drawn: per channel, `bins` linear amplitudes (null: none).
   const float* spectrum[2] = {nullptr, nullptr};
   // The edit curves written: per channel, `bins` entries (null: not edited).
   // An edit of level L at bin b writes L / (referenceLevel * scale * weight
   // of b) at index b + binOffset, wrapped into 0 .. bins - 1.
   float* curve[2]      = {nullptr, nullptr};
   float referenceLevel = 1;
   float scale          = 1;
   const float* weights = nullptr;  // optional per-bin weights; null: 1
   int32_t binOffset    = 0;
};

class VGSpect : public VGControl
{
public:
   VGSpect(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette,
           VGSpectGroup* group);
   VGSpect(const VGSpect& other);

   void draw(VSTGUI::CDrawContext* context) override;
   VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
   VSTGUI::CView* newCopy() const override;
   bool isTypeOf(const char* className) const override;

   void setInvertValue(bool state) { _invert = state; }
   // Builds the tables for the group's current bins and channels; false when
   // the group cannot be shown (see above) or memory ran out.
   bool initMetrics();
   // The readout for a point in the control, as drawn; false when none.
   bool readout(const VSTGUI::CPoint& where, char* text, size_t size) const;
   // The bin and the row within its band under a point (metrics must be valid).
   int32_t binAt(VSTGUI::CCoord x) const;
   int32_t rowAt(VSTGUI::CCoord y, int32_t channel) const;
   int32_t channelAt(VSTGUI::CCoord y) const;
   float rowAmplitude(int32_t scale, int32_t row) const;

protected:
   ~VGSpect() override;
   void freeMetrics();
   // Rebuilds the tables when the group changed shape since; false when unusable.
   bool ensureMetrics();
   void writeBin(int32_t bin, float level);

   VGSpectGroup* _group;
   int32_t _lastChannels = 0;
   int32_t _lastBins     = 0;
   bool _invert          = false;
   float _pixelsPerBin   = 0;
   // Metric tables, valid when `valid`.
   bool _valid                = false;
   int32_t _columns           = 0;                   // the width in pixels
   int32_t _rows              = 0;                   // rows of one band
   float* _columnBin          = nullptr;             // per column: the bin there on the log axis
   float* _binColumn          = nullptr;             // per bin (and one past the last): its column on the log axis
   float* _rowLevel[2]        = {nullptr, nullptr};  // per row of a band: the linear amplitude of each scale
   VSTGUI::CPoint* _points[2] = {nullptr, nullptr};  // per channel: the polygon, bins + 3 points
   // Mouse state.
   bool _editing        = false;
   bool _tracking       = false;
   int32_t _editChannel = 0;
   int32_t _lastBin     = 0;
   int32_t _lastRow     = 0;
   bool _pointerShown   = false;
   VSTGUI::CPoint _pointer;
};

#endif
