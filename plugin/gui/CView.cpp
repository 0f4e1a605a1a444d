#include "CView.h"

#include <cstring>

#include "CFrame.h"

namespace VSTGUI {

CView::CView(const CRect& size)
   : _size(size)
{}

CView::CView(const CView& other)
   : _size(other._size)
   , _refCount(1)
   , _frame(nullptr)
   , _dirty(true)
   , _wantsFocus(other._wantsFocus)
{}

CView::~CView() {}

void CView::forget()
{
   if (--_refCount == 0) delete this;
}

void CView::draw(CDrawContext*)
{
   setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
   return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
   return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
   return kMouseEventNotImplemented;
}

void CView::invalid()
{
   if (_frame) _frame->invalidRect(_size);
}

bool CView::isTypeOf(const char* className) const
{
   return className && std::strcmp(className, "CView") == 0;
}

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag)
   : CView(size)
   , _listener(listener)
   , _tag(tag)
{}

CControl::CControl(const CControl& other)
   : CView(other)
   , _listener(other._listener)
   , _tag(other._tag)
   , _value(other._value)
   , _oldValue(other._oldValue)
   , _min(other._min)
   , _max(other._max)
   , _default(other._default)
{}

CControl::~CControl() {}

bool CControl::bounceValue()
{
   if (_value > _max)
   {
      _value = _max;
      return true;
   }
   if (_value < _min)
   {
      _value = _min;
      return true;
   }
   return false;
}

void CControl::valueChanged()
{
   if (_listener) _listener->valueChanged(this);
}

void CControl::beginEdit()
{
   if (getFrame() && getFrame()->getEditor()) getFrame()->getEditor()->beginEdit(_tag);
   if (_listener) _listener->controlBeginEdit(this);
}

void CControl::endEdit()
{
   if (getFrame() && getFrame()->getEditor()) getFrame()->getEditor()->endEdit(_tag);
   if (_listener) _listener->controlEndEdit(this);
}

bool CControl::checkDefaultValue(const CButtonState& buttons)
{
   if (!buttons.isLeftButton() || buttons.getModifierState() != kDefaultValueModifier) return false;
   if (_value != _default)
   {
      _value = _default;
      valueChanged();
      invalid();
   }
   return true;
}

bool CControl::isDirty() const
{
   return _value != _oldValue || CView::isDirty();
}

void CControl::setDirty(bool state)
{
   CView::setDirty(state);
   if (!state) _oldValue = _value;
}

bool CControl::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "CControl") == 0) || CView::isTypeOf(className);
}

}  // namespace VSTGUI
