#include "VGControl.h"

#include <cstring>

using namespace VSTGUI;

VGControl::VGControl(const CRect& size, CControlListener* listener, int32_t tag, CColor* palette_)
    : CControl(size, listener, tag),
      width(static_cast<int32_t>(size.getWidth())),
      height(static_cast<int32_t>(size.getHeight())),
      textRect(0, 0, 0, 0),
      palette(palette_),
      rect(size),
      maxValue(1),
      minValue(0),
      font(kNormalFont),
      fontStyle(0),
      fontSize(12) {
  label[0] = 0;
  name[0] = 0;
  setValue(1.0f);
}

VGControl::VGControl(const VGControl& other)
    : CControl(other),
      width(other.width),
      height(other.height),
      textRect(other.textRect),
      palette(other.palette),
      rect(other.rect),
      maxValue(other.maxValue),
      minValue(other.minValue),
      font(other.font),
      fontStyle(other.fontStyle),
      fontSize(other.fontSize) {
  std::memcpy(label, other.label, sizeof(label));
  std::memcpy(name, other.name, sizeof(name));
}

VGControl::~VGControl() {}

VGControl::ClipTo::ClipTo(CDrawContext* context, const CRect& r)
    : context_(context), had_(context->hasClipRect()), previous_(context->getClipRect()) {
  CRect c(r);
  if (had_) c.bound(previous_);
  // An empty rectangle would lift the clip: a pixel off the surface keeps it shut.
  if (c.isEmpty()) c = CRect(-2, -2, -1, -1);
  context_->setClipRect(c);
}

VGControl::ClipTo::~ClipTo() { context_->setClipRect(had_ ? previous_ : CRect()); }

void VGControl::copyText(char* to, const char* from) {
  if (from == nullptr) from = "";
  size_t n = strnlen(from, kMaxText);
  std::memcpy(to, from, n);
  to[n] = 0;
}

void VGControl::setLabel(const char* text) { copyText(label, text); }
void VGControl::setName(const char* text) { copyText(name, text); }

CColor VGControl::colour(int k) const {
  if (palette == nullptr) return kBlackCColor;
  return palette[k];
}

CColor VGControl::light(int k) const {
  const CColor c = colour(k);
  return CColor(static_cast<uint8_t>((c.red + 255) / 2), static_cast<uint8_t>((c.green + 255) / 2),
                static_cast<uint8_t>((c.blue + 255) / 2), 255);
}

CColor VGControl::dark(int k) const {
  const CColor c = colour(k);
  return CColor(static_cast<uint8_t>(c.red / 2), static_cast<uint8_t>(c.green / 2), static_cast<uint8_t>(c.blue / 2),
                255);
}

void VGControl::fillRect(CDrawContext* context, const CRect& r, const CColor& c, CDrawStyle style) {
  context->setFillColor(c);
  context->setFrameColor(c);
  context->drawRect(r, style);
}

void VGControl::fillEllipse(CDrawContext* context, const CRect& r, const CColor& fill, const CColor& frame,
                            CDrawStyle style) {
  context->setFillColor(fill);
  context->setFrameColor(frame);
  context->drawEllipse(r, style);
}

void VGControl::adjustFontSize(CDrawContext* context, const char* text, CCoord w, CCoord h) {
  context->setFont(font, 128, fontStyle);
  const int measured = static_cast<int>(context->getStringWidth(text));
  const int byHeight = static_cast<int>(h / 140 * 128);
  // An empty text has no width to fit; only the height limits it then.
  int size = measured > 0 ? static_cast<int>(w / measured * 128) : byHeight;
  if (size > byHeight) size = byHeight;
  fontSize = size;
  context->setFont(font, fontSize, fontStyle);
}

void VGControl::draw(CDrawContext* context) {
  const CRect r = getViewSize();
  const ClipTo clip(context, r);
  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(1);
  fillRect(context, r, kWhiteCColor);
  const float v = getValue();
  const CColor c(static_cast<uint8_t>(static_cast<int>(v * 255)), static_cast<uint8_t>(static_cast<int>((1 - v) * 255)),
                 static_cast<uint8_t>(static_cast<int>(v * 0.5 * 255)), 255);
  fillEllipse(context, r, c, c, kDrawFilledAndStroked);
  CRect inner(r);
  inner.inset(static_cast<int>(v * (getWidth() / 2)), static_cast<int>(v * (getHeight() / 2)));
  fillEllipse(context, inner, kWhiteCColor, kWhiteCColor, kDrawFilledAndStroked);
  setDirty(false);
}

CMouseEventResult VGControl::toggleOnMouseDown(const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  setValue(getValue() != getMax() ? getMax() : getMin());
  invalid();
  beginEdit();
  valueChanged();
  endEdit();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void VGControl::drawLabel(CDrawContext* context, const CColor& background, int sizeReduction) {
  const CRect r = getViewSize();
  const ClipTo clip(context, r);
  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(1);
  fillRect(context, r, background);
  adjustFontSize(context, name, r.getWidth(), r.getHeight());
  fontSize -= sizeReduction;
  context->setFont(font, fontSize, fontStyle);
  context->setFontColor(colour(3));
  context->drawString(name, r, kCenterText);
  setDirty(false);
}

