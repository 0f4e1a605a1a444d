// X11 back end of the frame: a child window of the host's window, drawn with
// cairo's XCB surface from the frame's back buffer. Each frame has its own
// XCB connection and no thread: the host's editor idle reads its events.
//
// Nothing here is process-wide. XCB hands every error back on the connection
// that caused it (a checked request returns its own error; the others arrive
// among our events), so a host window id that is no window, or a host that
// destroys its window before closing the editor, never reaches the host's
// Xlib error handler or any other instance.
#include <cairo-xcb.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "CFrame.h"

namespace VSTGUI {

namespace {

// True when the request went through; its error, if any, is ours to free.
bool requestOk(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
   xcb_generic_error_t* error = xcb_request_check(c, cookie);
   if (error == nullptr) return true;
   std::free(error);
   return false;
}

xcb_visualtype_t* findVisual(const xcb_setup_t* setup, xcb_visualid_t id)
{
   for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
      for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
         for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) return v.data;
   return nullptr;
}

xcb_screen_t* findScreen(const xcb_setup_t* setup, xcb_window_t root)
{
   for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
      if (s.data->root == root) return s.data;
   return nullptr;
}

// cairo keeps a device per connection; it must let go of ours before the
// connection closes, or a later connection at the same address would find it.
void destroySurface(cairo_surface_t* surface)
{
   cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
   cairo_surface_destroy(surface);
   if (device)
   {
      cairo_device_finish(device);
      cairo_device_destroy(device);
   }
}

int32_t modifiersOf(uint16_t state)
{
   int32_t m = 0;
   if (state & XCB_MOD_MASK_SHIFT) m |= kShift;
   if (state & XCB_MOD_MASK_CONTROL) m |= kControl;
   if (state & XCB_MOD_MASK_1) m |= kAlt;
   return m;
}

int32_t heldButtonsOf(uint16_t state)
{
   int32_t b = 0;
   if (state & XCB_BUTTON_MASK_1) b |= kLButton;
   if (state & XCB_BUTTON_MASK_2) b |= kMButton;
   if (state & XCB_BUTTON_MASK_3) b |= kRButton;
   return b;
}

int32_t buttonOf(xcb_button_t button)
{
   switch (button)
   {
   case 1: return kLButton;
   case 2: return kMButton;
   case 3: return kRButton;
   default: return 0;  // wheel steps and extra buttons
   }
}

class XcbFramePlatform : public CFramePlatform
{
public:
   XcbFramePlatform(xcb_connection_t* connection, xcb_window_t window, cairo_surface_t* surface)
      : _connection(connection)
      , _window(window)
      , _surface(surface)
   {}

   ~XcbFramePlatform() override
   {
      destroySurface(_surface);
      if (!_gone) requestOk(_connection, xcb_destroy_window_checked(_connection, _window));
      xcb_disconnect(_connection);
   }

   void pumpEvents(CFrame* frame) override
   {
      bool failedRequest = false;
      while (xcb_generic_event_t* e = xcb_poll_for_event(_connection))
      {
         handle(frame, e, failedRequest);
         std::free(e);
      }
      if (xcb_connection_has_error(_connection))
      {
         _gone = true;  // the server went away
      }
      else if (failedRequest && !_gone && !windowExists())
      {
         _gone = true;  // the host destroyed its window, and ours with it
      }
   }

   void present(cairo_surface_t* backBuffer, const CRect& area) override
   {
      if (_gone) return;
      cairo_t* cr = cairo_create(_surface);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, backBuffer, 0, 0);
      cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
      cairo_fill(cr);
      cairo_destroy(cr);
      cairo_surface_flush(_surface);
      // One round trip: the picture is on the screen when present returns, and
      // a window that went away stops further drawing.
      if (!windowExists()) _gone = true;
   }

   unsigned long getWindowId() const override { return _window; }

private:
   bool windowExists()
   {
      xcb_generic_error_t* error = nullptr;
      xcb_get_window_attributes_reply_t* reply =
         xcb_get_window_attributes_reply(_connection, xcb_get_window_attributes(_connection, _window), &error);
      std::free(error);
      const bool exists = reply != nullptr;
      std::free(reply);
      return exists;
   }

   void handle(CFrame* frame, xcb_generic_event_t* e, bool& failedRequest)
   {
      switch (e->response_type & 0x7f)
      {  // the top bit marks events sent by a client
      case 0:
         failedRequest = true;  // an error of one of our own unchecked requests
         break;
      case XCB_DESTROY_NOTIFY:
         if (reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == _window) _gone = true;
         break;
      case XCB_EXPOSE: {
         const xcb_expose_event_t* x = reinterpret_cast<xcb_expose_event_t*>(e);
         if (x->window != _window) break;
         frame->invalidRect(CRect(x->x, x->y, x->x + x->width, x->y + x->height));
         break;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
         const xcb_button_press_event_t* b = reinterpret_cast<xcb_button_press_event_t*>(e);
         const int32_t button              = buttonOf(b->detail);
         if (b->event != _window || button == 0) break;
         CPoint p(b->event_x, b->event_y);
         const CButtonState state(button | modifiersOf(b->state));
         if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) frame->onMouseDown(p, state);
         else frame->onMouseUp(p, state);
         break;
      }
      case XCB_MOTION_NOTIFY: {
         const xcb_motion_notify_event_t* m = reinterpret_cast<xcb_motion_notify_event_t*>(e);
         if (m->event != _window) break;
         CPoint p(m->event_x, m->event_y);
         frame->onMouseMoved(p, CButtonState(heldButtonsOf(m->state) | modifiersOf(m->state)));
         break;
      }
      default: break;
      }
   }

   xcb_connection_t* _connection;
   xcb_window_t _window;
   cairo_surface_t* _surface;
   bool _gone = false;
};

// The child window of parent, with the parent's depth and visual; 0 when the
// parent is no window we can draw into.
xcb_window_t createChildWindow(xcb_connection_t* c, xcb_window_t parent, int width, int height,
                               xcb_visualtype_t** visual)
{
   xcb_generic_error_t* error = nullptr;
   xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parent), &error);
   std::free(error);
   error                              = nullptr;
   xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), &error);
   std::free(error);
   const xcb_setup_t* setup = xcb_get_setup(c);
   xcb_screen_t* screen     = geometry ? findScreen(setup, geometry->root) : nullptr;
   *visual                  = attributes ? findVisual(setup, attributes->visual) : nullptr;
   std::free(attributes);
   std::free(geometry);
   if (screen == nullptr || *visual == nullptr) return 0;

   const xcb_window_t window = xcb_generate_id(c);
   const uint32_t mask       = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK;
   const uint32_t values[3]  = {screen->white_pixel, screen->black_pixel,
                                XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
   if (!requestOk(c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, parent, 0, 0,
                                               static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                                               XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, values)))
      return 0;
   if (!requestOk(c, xcb_map_window_checked(c, window)))
   {
      requestOk(c, xcb_destroy_window_checked(c, window));
      return 0;
   }
   return window;
}

}  // namespace

CFramePlatform* createXcbFramePlatform(void* parentWindow, int width, int height)
{
   const uintptr_t id = reinterpret_cast<uintptr_t>(parentWindow);
   if (id == 0 || id > 0xFFFFFFFFu || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
   xcb_connection_t* c = xcb_connect(nullptr, nullptr);
   if (xcb_connection_has_error(c))
   {
      xcb_disconnect(c);
      return nullptr;
   }
   xcb_visualtype_t* visual  = nullptr;
   const xcb_window_t window = createChildWindow(c, static_cast<xcb_window_t>(id), width, height, &visual);
   if (window == 0)
   {
      xcb_disconnect(c);
      return nullptr;
   }
   cairo_surface_t* surface = cairo_xcb_surface_create(c, window, visual, width, height);
   CFramePlatform* platform = nullptr;
   if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
      platform = new (std::nothrow) XcbFramePlatform(c, window, surface);
   if (platform == nullptr)
   {
      destroySurface(surface);
      requestOk(c, xcb_destroy_window_checked(c, window));
      xcb_disconnect(c);
   }
   return platform;
}

}  // namespace VSTGUI
