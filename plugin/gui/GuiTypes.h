// Value types of our small GUI layer: coordinates, points, rectangles,
// colours, font descriptions and mouse button states.
//
// Coordinates are doubles in pixels, y grows downwards. A rectangle covers
// the pixels from left up to (not including) right, and top up to bottom.
#ifndef PLINRAK_GUI_GUITYPES_H
#define PLINRAK_GUI_GUITYPES_H

#include <cstdint>

namespace VSTGUI {

typedef double CCoord;

struct CPoint
{
   CCoord x = 0;
   CCoord y = 0;
   CPoint() = default;
   CPoint(CCoord px, CCoord py)
      : x(px)
      , y(py)
   {}
   bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
   bool operator!=(const CPoint& o) const { return !(*this == o); }
   CPoint& offset(CCoord dx, CCoord dy)
   {
      x += dx;
      y += dy;
      return *this;
   }
};

struct CRect
{
   CCoord left   = 0;
   CCoord top    = 0;
   CCoord right  = 0;
   CCoord bottom = 0;
   CRect()       = default;
   CRect(CCoord l, CCoord t, CCoord r, CCoord b)
      : left(l)
      , top(t)
      , right(r)
      , bottom(b)
   {}

   CCoord getWidth() const { return right - left; }
   CCoord getHeight() const { return bottom - top; }
   CRect& setWidth(CCoord w)
   {
      right = left + w;
      return *this;
   }
   CRect& setHeight(CCoord h)
   {
      bottom = top + h;
      return *this;
   }
   CPoint getTopLeft() const { return CPoint(left, top); }
   CPoint getCenter() const { return CPoint(left + getWidth() / 2, top + getHeight() / 2); }
   bool isEmpty() const { return right <= left || bottom <= top; }

   CRect& inset(CCoord dx, CCoord dy)
   {
      left += dx;
      right -= dx;
      top += dy;
      bottom -= dy;
      return *this;
   }
   CRect& offset(CCoord dx, CCoord dy)
   {
      left += dx;
      right += dx;
      top += dy;
      bottom += dy;
      return *this;
   }
   bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
   bool rectOverlap(const CRect& o) const
   {
      return o.left < right && o.right > left && o.top < bottom && o.bottom > top;
   }
   // Cuts this rectangle down to its intersection with o (empty when apart).
   CRect& bound(const CRect& o)
   {
      if (left < o.left) left = o.left;
      if (top < o.top) top = o.top;
      if (right > o.right) right = o.right;
      if (bottom > o.bottom) bottom = o.bottom;
      if (right < left) right = left;
      if (bottom < top) bottom = top;
      return *this;
   }
   // Grows this rectangle to cover o too; an empty side is ignored.
   CRect& unite(const CRect& o)
   {
      if (o.isEmpty()) return *this;
      if (isEmpty())
      {
         *this = o;
         return *this;
      }
      if (o.left < left) left = o.left;
      if (o.top < top) top = o.top;
      if (o.right > right) right = o.right;
      if (o.bottom > bottom) bottom = o.bottom;
      return *this;
   }
   bool operator==(const CRect& o) const
   {
      return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
   }
   bool operator!=(const CRect& o) const { return !(*this == o); }
};

struct CColor
{
   uint8_t red        = 255;
   uint8_t green      = 255;
   uint8_t blue       = 255;
   uint8_t alpha      = 255;
   constexpr CColor() = default;
   constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
      : red(r)
      , green(g)
      , blue(b)
      , alpha(a)
   {}
   bool operator==(const CColor& o) const
   {
      return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
   }
   bool operator!=(const CColor& o) const { return !(*this == o); }
};

inline constexpr CColor kWhiteCColor(255, 255, 255, 255);
inline constexpr CColor kBlackCColor(0, 0, 0, 255);
inline constexpr CColor kTransparentCColor(255, 255, 255, 0);

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };
enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };
enum CDrawMode { kAliasing = 0, kAntiAliasing = 1 };
enum CTxtFace { kNormalFace = 0, kBoldFace = 1, kItalicFace = 2 };

// A font: face name, default size in pixels (the em size) and style bits.
class CFontDesc
{
public:
   constexpr CFontDesc(const char* name, CCoord size, int32_t style)
      : _name(name)
      , _size(size)
      , _style(style)
   {}
   const char* getName() const { return _name; }
   CCoord getSize() const { return _size; }
   int32_t getStyle() const { return _style; }

private:
   const char* _name;
   CCoord _size;
   int32_t _style;
};
typedef const CFontDesc* CFontRef;

// Every control text is set in DejaVu Sans (Debian's fonts-dejavu-core), so
// that fitted sizes and the reference rendering are the same on every machine.
inline constexpr CFontDesc kNormalFontDesc("DejaVu Sans", 12, kNormalFace);
inline constexpr CFontRef kNormalFont = &kNormalFontDesc;

// Mouse buttons and modifier keys of one mouse event.
enum CButton : int32_t {
   kLButton     = 1 << 1,
   kMButton     = 1 << 2,
   kRButton     = 1 << 3,
   kShift       = 1 << 4,
   kControl     = 1 << 5,
   kAlt         = 1 << 6,
   kApple       = 1 << 7,
   kDoubleClick = 1 << 8,
};
// Shift slows a knob drag down; Control resets a control to its default.
inline constexpr int32_t kZoomModifier         = kShift;
inline constexpr int32_t kDefaultValueModifier = kControl;

class CButtonState
{
public:
   CButtonState(int32_t state = 0)
      : _state(state)
   {}
   int32_t getButtonState() const { return _state & (kLButton | kMButton | kRButton); }
   int32_t getModifierState() const { return _state & (kShift | kControl | kAlt | kApple); }
   bool isLeftButton() const { return (_state & kLButton) != 0; }
   bool isRightButton() const { return (_state & kRButton) != 0; }
   int32_t operator()() const { return _state; }
   bool operator==(const CButtonState& o) const { return _state == o._state; }
   bool operator!=(const CButtonState& o) const { return _state != o._state; }
   int32_t operator&(int32_t mask) const { return _state & mask; }

private:
   int32_t _state;
};

enum CMouseEventResult {
   kMouseEventNotImplemented = 0,
   kMouseEventHandled,
   kMouseEventNotHandled,
   kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

}  // namespace VSTGUI

#endif
