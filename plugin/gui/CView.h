// Views and controls: rectangles in a frame that draw themselves and take
// mouse events. Views are reference counted: `new` gives one reference, a
// frame that a view is added to takes that reference over and drops it when
// the frame goes away.
#pragma once

#include <cstdint>

#include "CDrawContext.h"
#include "GuiTypes.h"

namespace VSTGUI {

class CFrame;
class CControl;

class CView {
 public:
  explicit CView(const CRect& size);
  CView(const CView& other);
  CView& operator=(const CView&) = delete;

  void remember() { ++refCount_; }
  void forget();
  int32_t getNbReference() const { return refCount_; }

  virtual void draw(CDrawContext* context);
  virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);

  virtual bool isDirty() const { return dirty_; }
  virtual void setDirty(bool state = true) { dirty_ = state; }
  // Asks the frame to redraw this view's rectangle at its next idle.
  void invalid();

  const CRect& getViewSize() const { return size_; }
  void setViewSize(const CRect& r) { size_ = r; }
  CCoord getWidth() const { return size_.getWidth(); }
  CCoord getHeight() const { return size_.getHeight(); }
  bool getWantsFocus() const { return wantsFocus_; }
  void setWantsFocus(bool state) { wantsFocus_ = state; }

  CFrame* getFrame() const { return frame_; }
  void setFrame(CFrame* frame) { frame_ = frame; }

  // A new copy of the view, or null where a class offers none.
  virtual CView* newCopy() const { return nullptr; }
  virtual bool isTypeOf(const char* className) const;

 protected:
  virtual ~CView();

  CRect size_;

 private:
  int32_t refCount_ = 1;
  CFrame* frame_ = nullptr;
  bool dirty_ = true;
  bool wantsFocus_ = false;
};

class CControlListener {
 public:
  virtual ~CControlListener() {}
  virtual void valueChanged(CControl* control) = 0;
  virtual void controlBeginEdit(CControl*) {}
  virtual void controlEndEdit(CControl*) {}
};

// A view with a value between a minimum and a maximum, a tag and a listener.
// A change of value makes it dirty until it is drawn.
class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0);
  CControl(const CControl& other);

  virtual void setValue(float value) { value_ = value; }
  virtual float getValue() const { return value_; }
  virtual void setMin(float v) { min_ = v; }
  virtual float getMin() const { return min_; }
  virtual void setMax(float v) { max_ = v; }
  virtual float getMax() const { return max_; }
  virtual void setDefaultValue(float v) { default_ = v; }
  virtual float getDefaultValue() const { return default_; }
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

  int32_t getTag() const { return tag_; }
  void setTag(int32_t tag) { tag_ = tag; }
  CControlListener* getListener() const { return listener_; }
  void setListener(CControlListener* l) { listener_ = l; }

  bool isDirty() const override;
  void setDirty(bool state = true) override;
  bool isTypeOf(const char* className) const override;

 protected:
  ~CControl() override;

  CControlListener* listener_;
  int32_t tag_;
  float value_ = 0;
  float oldValue_ = 0;
  float min_ = 0;
  float max_ = 1;
  float default_ = 0.5f;
};

}  // namespace VSTGUI
