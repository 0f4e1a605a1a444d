#include "CFrame.h"

#include <cstring>
#include <new>

namespace VSTGUI {

CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
   : CView(size)
   , _systemWindow(systemWindow)
   , _editor(editor)
{
   const int w = static_cast<int>(size.getWidth());
   const int h = static_cast<int>(size.getHeight());
   _backBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w > 0 ? w : 1, h > 0 ? h : 1);
   if (_systemWindow) _platform = createXcbFramePlatform(_systemWindow, w, h);
   _invalid = CRect(0, 0, size.getWidth(), size.getHeight());
   setFrame(this);
}

CFrame::~CFrame()
{
   if (_mouseView) _mouseView->forget();
   for (CView* v : _views)
   {
      v->setFrame(nullptr);
      v->forget();
   }
   _views.clear();
   delete _platform;
   cairo_surface_destroy(_backBuffer);
}

bool CFrame::addView(CView* view)
{
   if (view == nullptr) return false;
   _views.push_back(view);
   view->setFrame(this);
   view->invalid();
   return true;
}

CView* CFrame::getView(int32_t index) const
{
   if (index < 0 || index >= getNbViews()) return nullptr;
   return _views[static_cast<size_t>(index)];
}

void CFrame::invalidRect(const CRect& r)
{
   // Callers may ask for more than the frame covers; only the frame's own
   // pixels can be redrawn.
   CRect cut(r);
   cut.bound(CRect(0, 0, getWidth(), getHeight()));
   _invalid.unite(cut);
}

void CFrame::idle()
{
   if (_platform) _platform->pumpEvents(this);
   redrawDirty();
}

void CFrame::drawArea(const CRect& area)
{
   cairo_t* cr = cairo_create(_backBuffer);
   {
      CDrawContext context(cr, &_fonts);
      context.setClipRect(area);
      context.setFillColor(_background);
      context.drawRect(area, kDrawFilled);
      for (CView* v : _views)
      {
         if (!v->getViewSize().rectOverlap(area)) continue;
         context.setClipRect(area);
         v->draw(&context);
      }
   }
   cairo_destroy(cr);
   cairo_surface_flush(_backBuffer);
}

void CFrame::redrawDirty()
{
   CRect area = _invalid;
   for (CView* v : _views)
      if (v->isDirty()) area.unite(v->getViewSize());
   area.bound(CRect(0, 0, getWidth(), getHeight()));
   _invalid = CRect();
   if (area.isEmpty()) return;
   drawArea(area);
   if (_platform) _platform->present(_backBuffer, area);
}

void CFrame::draw(CDrawContext* context)
{
   context->setFillColor(_background);
   context->drawRect(CRect(0, 0, getWidth(), getHeight()), kDrawFilled);
   for (CView* v : _views) v->draw(context);
   setDirty(false);
}

bool CFrame::writePNG(const char* path)
{
   if (path == nullptr) return false;
   drawArea(CRect(0, 0, getWidth(), getHeight()));
   return cairo_surface_write_to_png(_backBuffer, path) == CAIRO_STATUS_SUCCESS;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
   if (_mouseView)
   {
      _mouseView->forget();
      _mouseView = nullptr;
   }
   for (size_t i = _views.size(); i-- > 0;)
   {
      CView* v = _views[i];
      if (!v->getViewSize().pointInside(where)) continue;
      CMouseEventResult result = v->onMouseDown(where, buttons);
      if (result == kMouseEventHandled)
      {
         // Held until the release, so a view dropped meanwhile stays valid.
         _mouseView = v;
         _mouseView->remember();
      }
      if (result != kMouseEventNotImplemented && result != kMouseEventNotHandled) return result;
   }
   return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
   if (_mouseView == nullptr) return kMouseEventNotHandled;
   return _mouseView->onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
   if (_mouseView == nullptr) return kMouseEventNotHandled;
   CView* v                 = _mouseView;
   _mouseView               = nullptr;
   CMouseEventResult result = v->onMouseUp(where, buttons);
   v->forget();
   return result;
}

bool CFrame::isTypeOf(const char* className) const
{
   return (className && std::strcmp(className, "CFrame") == 0) || CView::isTypeOf(className);
}

}  // namespace VSTGUI
