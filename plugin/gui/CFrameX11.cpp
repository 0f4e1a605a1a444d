// X11 back end of the frame: a child window of the host's window, drawn with
// cairo-xlib from the frame's back buffer. It has its own display connection
// and no thread: the host's editor idle reads its events.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cstdint>
#include <new>

#include "CFrame.h"

namespace VSTGUI {

namespace {

int32_t modifiersOf(unsigned int state) {
  int32_t m = 0;
  if (state & ShiftMask) m |= kShift;
  if (state & ControlMask) m |= kControl;
  if (state & Mod1Mask) m |= kAlt;
  return m;
}

int32_t heldButtonsOf(unsigned int state) {
  int32_t b = 0;
  if (state & Button1Mask) b |= kLButton;
  if (state & Button2Mask) b |= kMButton;
  if (state & Button3Mask) b |= kRButton;
  return b;
}

int32_t buttonOf(unsigned int button) {
  switch (button) {
    case Button1: return kLButton;
    case Button2: return kMButton;
    case Button3: return kRButton;
    default: return 0;  // wheel steps and extra buttons
  }
}

class X11FramePlatform : public CFramePlatform {
 public:
  X11FramePlatform(Display* display, Window window, int width, int height)
      : display_(display), window_(window) {
    surface_ = cairo_xlib_surface_create(display_, window_, DefaultVisual(display_, DefaultScreen(display_)),
                                         width, height);
  }

  ~X11FramePlatform() override {
    cairo_surface_destroy(surface_);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  void pumpEvents(CFrame* frame) override {
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.xany.window != window_) continue;
      switch (e.type) {
        case Expose:
          frame->invalidRect(CRect(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                   e.xexpose.y + e.xexpose.height));
          break;
        case ButtonPress: {
          const int32_t b = buttonOf(e.xbutton.button);
          if (b == 0) break;
          CPoint p(e.xbutton.x, e.xbutton.y);
          frame->onMouseDown(p, CButtonState(b | modifiersOf(e.xbutton.state)));
          break;
        }
        case MotionNotify: {
          CPoint p(e.xmotion.x, e.xmotion.y);
          frame->onMouseMoved(p, CButtonState(heldButtonsOf(e.xmotion.state) | modifiersOf(e.xmotion.state)));
          break;
        }
        case ButtonRelease: {
          const int32_t b = buttonOf(e.xbutton.button);
          if (b == 0) break;
          CPoint p(e.xbutton.x, e.xbutton.y);
          frame->onMouseUp(p, CButtonState(b | modifiersOf(e.xbutton.state)));
          break;
        }
        default:
          break;
      }
    }
  }

  void present(cairo_surface_t* backBuffer, const CRect& area) override {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, backBuffer, 0, 0);
    cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    XFlush(display_);
  }

  unsigned long getWindowId() const override { return window_; }

 private:
  Display* display_;
  Window window_;
  cairo_surface_t* surface_ = nullptr;
};

// A window id from the host that is not a window must not end the host
// (Xlib's default error handler exits), so creation runs under our handler.
bool gCreateFailed = false;
int noteCreateError(Display*, XErrorEvent*) {
  gCreateFailed = true;
  return 0;
}

}  // namespace

CFramePlatform* createX11FramePlatform(void* parentWindow, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
  const int screen = DefaultScreen(display);
  XSync(display, False);
  gCreateFailed = false;
  XErrorHandler previous = XSetErrorHandler(noteCreateError);
  const Window window = XCreateSimpleWindow(display, parent, 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                            WhitePixel(display, screen));
  XSelectInput(display, window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask);
  XMapWindow(display, window);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (gCreateFailed) {
    XCloseDisplay(display);
    return nullptr;
  }
  CFramePlatform* platform = new (std::nothrow) X11FramePlatform(display, window, width, height);
  if (platform == nullptr) {
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  return platform;
}

}  // namespace VSTGUI
