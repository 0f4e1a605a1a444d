// The frame: the top view of an editor window. It holds the controls, keeps a
// back buffer (a cairo image surface) that it draws into, and shows that
// buffer on a platform back end:
// - no system window: offscreen only; the back buffer can be written as PNG;
// - an X11 window id (a host's parent window): a child window of it on the
//   frame's own XCB connection, whose mouse and expose events are read in idle().
// Redrawing happens in idle(): every dirty control and every invalidated
// rectangle is drawn again, then shown.
#ifndef PLINRAK_GUI_CFRAME_H
#define PLINRAK_GUI_CFRAME_H

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "CView.h"

namespace VSTGUI {

class CFrame;

// What a frame needs from the editor that owns it.
class VSTGUIEditorInterface
{
public:
   virtual ~VSTGUIEditorInterface() {}
   virtual void beginEdit(int32_t index) = 0;
   virtual void endEdit(int32_t index)   = 0;
};

// A place where the frame's pixels are shown and its events come from.
class CFramePlatform
{
public:
   virtual ~CFramePlatform() {}
   // Reads pending window events and hands them to the frame.
   virtual void pumpEvents(CFrame* frame) = 0;
   // Copies the area of the back buffer to the screen.
   virtual void present(cairo_surface_t* backBuffer, const CRect& area) = 0;
   // The native window id, 0 when there is none.
   virtual unsigned long getWindowId() const = 0;
};

// Opens the X11 child window on a connection of its own; null when no display
// can be opened or the parent is no window to draw in.
CFramePlatform* createXcbFramePlatform(void* parentWindow, int width, int height);

class CFrame : public CView
{
public:
   CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);

   // Takes over the caller's reference to the view.
   bool addView(CView* view);
   int32_t getNbViews() const { return static_cast<int32_t>(_views.size()); }
   CView* getView(int32_t index) const;

   void setBackgroundColor(const CColor& c) { _background = c; }
   const CColor& getBackgroundColor() const { return _background; }
   VSTGUIEditorInterface* getEditor() const { return _editor; }
   void* getSystemWindow() const { return _systemWindow; }
   unsigned long getPlatformWindow() const { return _platform ? _platform->getWindowId() : 0; }

   // Marks r (cut to the frame) for redrawing at the next idle.
   void invalidRect(const CRect& r);
   const CRect& getInvalidRect() const { return _invalid; }

   // Reads window events, then redraws what is dirty.
   void idle();
   // Redraws dirty views and invalidated areas into the back buffer and shows them.
   void redrawDirty();
   // Draws the whole frame into another context (background, then every view).
   void draw(CDrawContext* context) override;
   cairo_surface_t* getBackBuffer() const { return _backBuffer; }
   // Redraws everything and writes the back buffer as PNG; false on failure.
   bool writePNG(const char* path);

   // Mouse events in frame coordinates: a press goes to the topmost view under
   // the point; moves and the release go to the view that took the press.
   CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
   CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
   CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

   bool isTypeOf(const char* className) const override;

protected:
   ~CFrame() override;

private:
   void drawArea(const CRect& area);

   void* _systemWindow;
   VSTGUIEditorInterface* _editor;
   std::vector<CView*> _views;
   CColor _background = kWhiteCColor;
   CRect _invalid;
   cairo_surface_t* _backBuffer = nullptr;
   CFramePlatform* _platform    = nullptr;
   CView* _mouseView            = nullptr;
   // The faces this frame's texts are set in, kept while the frame lives.
   CFontFaceCache _fonts;
};

}  // namespace VSTGUI

#endif
