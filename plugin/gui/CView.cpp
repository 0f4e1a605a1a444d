#include "CView.h"

#include <cstring>

#include "CFrame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size_(size) {}

CView::CView(const CView& other)
    : size_(other.size_), refCount_(1), frame_(nullptr), dirty_(true), wantsFocus_(other.wantsFocus_) {}

CView::~CView() {}

void CView::forget() {
  if (--refCount_ == 0) delete this;
}

void CView::draw(CDrawContext*) { setDirty(false); }

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

void CView::invalid() {
  if (frame_) frame_->invalidRect(size_);
}

bool CView::isTypeOf(const char* className) const { return className && std::strcmp(className, "CView") == 0; }

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag)
    : CView(size), listener_(listener), tag_(tag) {}

CControl::CControl(const CControl& other)
    : CView(other),
      listener_(other.listener_),
      tag_(other.tag_),
      value_(other.value_),
      oldValue_(other.oldValue_),
      min_(other.min_),
      max_(other.max_),
      default_(other.default_) {}

CControl::~CControl() {}

bool CControl::bounceValue() {
  if (value_ > max_) {
    value_ = max_;
    return true;
  }
  if (value_ < min_) {
    value_ = min_;
    return true;
  }
  return false;
}

void CControl::valueChanged() {
  if (listener_) listener_->valueChanged(this);
}

void CControl::beginEdit() {
  if (getFrame() && getFrame()->getEditor()) getFrame()->getEditor()->beginEdit(tag_);
  if (listener_) listener_->controlBeginEdit(this);
}

void CControl::endEdit() {
  if (getFrame() && getFrame()->getEditor()) getFrame()->getEditor()->endEdit(tag_);
  if (listener_) listener_->controlEndEdit(this);
}

bool CControl::checkDefaultValue(const CButtonState& buttons) {
  if (!buttons.isLeftButton() || buttons.getModifierState() != kDefaultValueModifier) return false;
  if (value_ != default_) {
    value_ = default_;
    valueChanged();
    invalid();
  }
  return true;
}

bool CControl::isDirty() const { return value_ != oldValue_ || CView::isDirty(); }

void CControl::setDirty(bool state) {
  CView::setDirty(state);
  if (!state) oldValue_ = value_;
}

bool CControl::isTypeOf(const char* className) const {
  return (className && std::strcmp(className, "CControl") == 0) || CView::isTypeOf(className);
}

}  // namespace VSTGUI
