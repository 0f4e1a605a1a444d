#include "CFrame.h"

#include <cstring>
#include <new>

namespace VSTGUI {

CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CView(size), systemWindow_(systemWindow), editor_(editor) {
  const int w = static_cast<int>(size.getWidth());
  const int h = static_cast<int>(size.getHeight());
  backBuffer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w > 0 ? w : 1, h > 0 ? h : 1);
  if (systemWindow_) platform_ = createXcbFramePlatform(systemWindow_, w, h);
  invalid_ = CRect(0, 0, size.getWidth(), size.getHeight());
  setFrame(this);
}

CFrame::~CFrame() {
  if (mouseView_) mouseView_->forget();
  for (CView* v : views_) {
    v->setFrame(nullptr);
    v->forget();
  }
  views_.clear();
  delete platform_;
  cairo_surface_destroy(backBuffer_);
}

bool CFrame::addView(CView* view) {
  if (view == nullptr) return false;
  views_.push_back(view);
  view->setFrame(this);
  view->invalid();
  return true;
}

CView* CFrame::getView(int32_t index) const {
  if (index < 0 || index >= getNbViews()) return nullptr;
  return views_[static_cast<size_t>(index)];
}

void CFrame::invalidRect(const CRect& r) {
  // Callers may ask for more than the frame covers; only the frame's own
  // pixels can be redrawn.
  CRect cut(r);
  cut.bound(CRect(0, 0, getWidth(), getHeight()));
  invalid_.unite(cut);
}

void CFrame::idle() {
  if (platform_) platform_->pumpEvents(this);
  redrawDirty();
}

void CFrame::drawArea(const CRect& area) {
  cairo_t* cr = cairo_create(backBuffer_);
  {
    CDrawContext context(cr);
    context.setClipRect(area);
    context.setFillColor(background_);
    context.drawRect(area, kDrawFilled);
    for (CView* v : views_) {
      if (!v->getViewSize().rectOverlap(area)) continue;
      context.setClipRect(area);
      v->draw(&context);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(backBuffer_);
}

void CFrame::redrawDirty() {
  CRect area = invalid_;
  for (CView* v : views_)
    if (v->isDirty()) area.unite(v->getViewSize());
  area.bound(CRect(0, 0, getWidth(), getHeight()));
  invalid_ = CRect();
  if (area.isEmpty()) return;
  drawArea(area);
  if (platform_) platform_->present(backBuffer_, area);
}

void CFrame::draw(CDrawContext* context) {
  context->setFillColor(background_);
  context->drawRect(CRect(0, 0, getWidth(), getHeight()), kDrawFilled);
  for (CView* v : views_) v->draw(context);
  setDirty(false);
}

bool CFrame::writePNG(const char* path) {
  if (path == nullptr) return false;
  drawArea(CRect(0, 0, getWidth(), getHeight()));
  return cairo_surface_write_to_png(backBuffer_, path) == CAIRO_STATUS_SUCCESS;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (mouseView_) {
    mouseView_->forget();
    mouseView_ = nullptr;
  }
  for (size_t i = views_.size(); i-- > 0;) {
    CView* v = views_[i];
    if (!v->getViewSize().pointInside(where)) continue;
    CMouseEventResult result = v->onMouseDown(where, buttons);
    if (result == kMouseEventHandled) {
      // Held until the release, so a view dropped meanwhile stays valid.
      mouseView_ = v;
      mouseView_->remember();
    }
    if (result != kMouseEventNotImplemented && result != kMouseEventNotHandled) return result;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (mouseView_ == nullptr) return kMouseEventNotHandled;
  return mouseView_->onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons) {
  if (mouseView_ == nullptr) return kMouseEventNotHandled;
  CView* v = mouseView_;
  mouseView_ = nullptr;
  CMouseEventResult result = v->onMouseUp(where, buttons);
  v->forget();
  return result;
}

bool CFrame::isTypeOf(const char* className) const {
  return (className && std::strcmp(className, "CFrame") == 0) || CView::isTypeOf(className);
}

}  // namespace VSTGUI
