// Views and controls: rectangles in a frame that draw themselves and take
// mouse events. Views are reference counted: `new` gives one reference, a
// frame that a view is added to takes that reference over and drops it when
// the frame goes away.
#ifndef PLINRAK_GUI_CVIEW_H
#define PLINRAK_GUI_CVIEW_H

#include <cstdint>

#include "CDrawContext.h"
#include "GuiTypes.h"

namespace VSTGUI {

class CFrame;
class CControl;

class CView
{
public:
   explicit CView(const CRect& size);
   CView(const CView& other);
   CView& operator=(const CView&) = delete;

   void remember() { ++_refCount; }
   void forget();
   int32_t getNbReference() const { return _refCount; }

   virtual void draw(CDrawContext* context);
   virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
   virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
   virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);

   virtual bool isDirty() const { return _dirty; }
   virtual void setDirty(bool state = true) { _dirty = state; }
   // Asks the frame to redraw this view's rectangle at its next idle.
   void invalid();

   const CRect& getViewSize() const { return _size; }
   void setViewSize(const CRect& r) { _size = r; }
   CCoord getWidth() const { return _size.getWidth(); }
   CCoord getHeight() const { return _size.getHeight(); }
   bool getWantsFocus() const { return _wantsFocus; }
   void setWantsFocus(bool state) { _wantsFocus = state; }

   CFrame* getFrame() const { return _frame; }
   void setFrame(CFrame* frame) { _frame = frame; }

   // A new copy of the view, or null where a class offers none.
   virtual CView* newCopy() const { return nullptr; }
   virtual bool isTypeOf(const char* className) const;

protected:
   virtual ~CView();

   CRect _size;

private:
   int32_t _refCount = 1;
   CFrame* _frame    = nullptr;
   bool _dirty       = true;
   bool _wantsFocus  = false;
};

class CControlListener
{
public:
   virtual ~CControlListener() {}
   virtual void valueChanged(CControl* control) = 0;
   virtual void controlBeginEdit(CControl*) {}
   virtual void controlEndEdit(CControl*) {}
};

// A view with a value between a minimum and a maximum, a tag and a listener.
// A change of value makes it dirty until it is drawn.
class CControl : public CView
{
public:
   CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0);
   CControl(const CControl& other);

   virtual void setValue(float value) { _value = value; }
   virtual float getValue() const { return _value; }
   virtual void setMin(float v) { _min = v; }
   virtual float getMin() const { return _min; }
   virtual void setMax(float v) { _max = v; }
   virtual float getMax() const { return _max; }
   virtual void setDefaultValue(float v) { _default = v; }
   virtual float getDefaultValue() const { return _default; }
   // Brings the value back between minimum and maximum; true when it moved.
   virtual bool bounceValue();

   // Tells the listener about a change of value.
   virtual void valueChanged();
   // The begin and end of a user's edit, told to the frame's editor and the listener.
   virtual void beginEdit();
   virtual void endEdit();
   // With the left button and exactly the default-value modifier, sets the
   // default value (telling the listener when it changes) and answers true.
   virtual bool checkDefaultValue(const CButtonState& buttons);

   int32_t getTag() const { return _tag; }
   void setTag(int32_t tag) { _tag = tag; }
   CControlListener* getListener() const { return _listener; }
   void setListener(CControlListener* l) { _listener = l; }

   bool isDirty() const override;
   void setDirty(bool state = true) override;
   bool isTypeOf(const char* className) const override;

protected:
   ~CControl() override;

   CControlListener* _listener;
   int32_t _tag;
   float _value    = 0;
   float _oldValue = 0;
   float _min      = 0;
   float _max      = 1;
   float _default  = 0.5f;
};

}  // namespace VSTGUI

#endif
