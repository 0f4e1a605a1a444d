// Base of the plug-in's custom controls: a control that draws with plain
// primitives in the colours of a palette of four that the editor owns, so
// that the editor can recolour every control at once.
#ifndef PLINRAK_CONTROLS_VGCONTROL_H
#define PLINRAK_CONTROLS_VGCONTROL_H

#include "CView.h"

class VGControl : public VSTGUI::CControl
{
public:
   // Texts copied into a control are cut to this many characters.
   static const int kMaxText = 255;

   VGControl(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, VSTGUI::CColor* palette);
   VGControl(const VGControl& other);

   void draw(VSTGUI::CDrawContext* context) override;

   void setLabel(const char* text);
   const char* getLabel() const { return _label; }
   void setName(const char* text);
   const char* getName() const { return _name; }
   void setMaxValue(float v) { _maxValue = v; }
   float getMaxValue() const { return _maxValue; }
   void setMinValue(float v) { _minValue = v; }
   float getMinValue() const { return _minValue; }
   const VSTGUI::CRect& getTextRect() const { return _textRect; }
   VSTGUI::CColor* getPalette() const { return _palette; }

   // Sets the control's font to the largest size at which text fits width by
   // height, measured at size 128. An empty text is limited by the height only.
   void adjustFontSize(VSTGUI::CDrawContext* context, const char* text, VSTGUI::CCoord width, VSTGUI::CCoord height);

   // Palette colour k, and its lighter (halfway to white) and darker (half) forms.
   VSTGUI::CColor colour(int k) const;
   VSTGUI::CColor light(int k) const;
   VSTGUI::CColor dark(int k) const;

protected:
   // While it lives, drawing stays inside r and inside the clip already set;
   // then the previous clip comes back. Every control draws inside its own
   // rectangle this way, texts that outgrow it included, so that redrawing
   // the rectangle leaves nothing of an older drawing behind.
   class ClipTo
   {
   public:
      ClipTo(VSTGUI::CDrawContext* context, const VSTGUI::CRect& r);
      ~ClipTo();
      ClipTo(const ClipTo&)            = delete;
      ClipTo& operator=(const ClipTo&) = delete;

   private:
      VSTGUI::CDrawContext* _context;
      bool _had;
      VSTGUI::CRect _previous;
   };

   ~VGControl() override;
   // The start of every control's drawing, with a ClipTo of r alive:
   // anti-aliased, lines one pixel wide, r filled and framed with background.
   static void startDrawing(VSTGUI::CDrawContext* context, const VSTGUI::CRect& r, const VSTGUI::CColor& background);
   // Bounded copy into one of the 256-character text fields.
   static void copyText(char* to, const char* from);
   // Fills and frames r with c.
   static void fillRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& r, const VSTGUI::CColor& c,
                        VSTGUI::CDrawStyle style = VSTGUI::kDrawFilledAndStroked);
   static void fillEllipse(VSTGUI::CDrawContext* context, const VSTGUI::CRect& r, const VSTGUI::CColor& fill,
                           const VSTGUI::CColor& frame, VSTGUI::CDrawStyle style = VSTGUI::kDrawFilled);
   // The shared mouse behaviour of buttons and labels: a left click toggles
   // between minimum and maximum and tells the listener in one edit.
   VSTGUI::CMouseEventResult toggleOnMouseDown(const VSTGUI::CButtonState& buttons);
   // A label: background, then the name centred in colour 3 in a font fitted
   // to the whole rectangle and made smaller by sizeReduction.
   void drawLabel(VSTGUI::CDrawContext* context, const VSTGUI::CColor& background, int sizeReduction);
   // The end of newCopy for a control that owns memory: a copy that lacks
   // some of what its original has would draw nothing; better none at all.
   template <class Control, class Lacks> static VSTGUI::CView* wholeCopy(Control* copy, Lacks lacks)
   {
      if (copy && lacks(*copy))
      {
         copy->forget();
         return nullptr;
      }
      return copy;
   }
   // A meter: on white, a column of round lamps, one every lamps-th of the
   // height inside a 1-pixel margin, lamp 0 at the top in colours[0]; with
   // texts, text i on lamp i in colour 3, a little larger than fits.
   static const int kLampText = 16;
   void drawLampColumn(VSTGUI::CDrawContext* context, int lamps, const VSTGUI::CColor* colours,
                       const char (*texts)[kLampText]);

   VSTGUI::CRect _textRect;
   VSTGUI::CColor* _palette;
   char _label[kMaxText + 1];
   char _name[kMaxText + 1];
   float _maxValue;
   float _minValue;
   VSTGUI::CFontRef _font;
   int32_t _fontStyle;
   VSTGUI::CCoord _fontSize;
};

#endif
