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

// Xlib's default error handler ends the process. A host's window id that is
// no window, or a host that destroyed its window (and so ours) before closing
// the editor, must not end the host: those requests run under our handler.
bool gXError = false;
int noteXError(Display*, XErrorEvent*) {
  gXError = true;
  return 0;
}

class XErrorTrap {
 public:
  explicit XErrorTrap(Display* d) : display_(d) {
    XSync(display_, False);
    gXError = false;
    previous_ = XSetErrorHandler(noteXError);
  }
  // Waits for the server's answers; true when any request failed.
  bool failed() {
    XSync(display_, False);
    return gXError;
  }
  ~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }

 private:
  Display* display_;
  XErrorHandler previous_;
};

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
    {
      XErrorTrap trap(display_);
      cairo_surface_destroy(surface_);
      if (!gone_) XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
  }

  void pumpEvents(CFrame* frame) override {
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.xany.window != window_) continue;
      switch (e.type) {
        case DestroyNotify:
          gone_ = true;  // the host destroyed its window, and ours with it
          break;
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
    if (gone_) return;
    XErrorTrap trap(display_);
    cairo_t* cr = cairo_create(surface_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, backBuffer, 0, 0);
    cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    if (trap.failed()) gone_ = true;
  }

  unsigned long getWindowId() const override { return window_; }

 private:
  Display* display_;
  Window window_;
  cairo_surface_t* surface_ = nullptr;
  bool gone_ = false;
};

}  // namespace

CFramePlatform* createX11FramePlatform(void* parentWindow, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
  const int screen = DefaultScreen(display);
  bool failed = false;
  Window window = 0;
  {
    XErrorTrap trap(display);
    window = XCreateSimpleWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                 0, BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask);
    XMapWindow(display, window);
    failed = trap.failed();
  }
  if (failed) {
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
