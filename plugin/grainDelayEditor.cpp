#include "grainDelayEditor.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "AudioEffect.h"
#include "VGButtons.h"
#include "VGKnob.h"
#include "VGLabels.h"

using namespace VSTGUI;

namespace {

const int kWidth = 425;
const int kHeight = 290;
const int kFirstPitch = 14;
const int kLastPitch = 25;
const int kTuning = 26;
const int kTimeLock = 10;
const char kCredit[] = "Quarnoxel +plinrak 1.0.0";

const CColor kDefaultPalette[4] = {
    CColor(50, 50, 50, 255), CColor(80, 140, 100, 255), CColor(80, 80, 150, 255), CColor(0, 0, 0, 255)};

// Room for any parameter text the effect writes (hosts give 64 bytes or more).
const size_t kTextBuffer = 256;

}  // namespace

AEffEditor* createEditor(AudioEffect* effect) { return new (std::nothrow) grainDelayEditor(effect); }

grainDelayEditor::grainDelayEditor(AudioEffect* effect_) : AEffGUIEditor(effect_), pendingEchoes(0) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = kHeight;
  rect.right = kWidth;
  for (CColor& c : palette) c = kWhiteCColor;
  clearControls();
}

grainDelayEditor::~grainDelayEditor() {
  // A host may drop the effect with the editor still open; the frame must go too.
  if (frame) close();
}

void grainDelayEditor::clearControls() {
  title = nullptr;
  colourButton = nullptr;
  credit = nullptr;
  for (int i = 0; i < kNumParams; ++i) {
    knobs[i] = nullptr;
    nameLabels[i] = nullptr;
    buttons[i] = nullptr;
  }
}

void grainDelayEditor::setDefaultPalette() {
  for (int i = 0; i < 4; ++i) palette[i] = kDefaultPalette[i];
}

VGControl* grainDelayEditor::getControl(int32_t tag) const {
  if (tag == kColourTag) return colourButton;
  if (tag < 0 || tag >= kNumParams) return nullptr;
  if (knobs[tag]) return knobs[tag];
  return buttons[tag];
}

void grainDelayEditor::addKnob(int32_t tag, const CRect& knobRect, const CRect& labelRect) {
  char text[kTextBuffer] = {0};
  VGGrommetKnob* knob = new (std::nothrow) VGGrommetKnob(knobRect, this, tag, palette, effect);
  VGSimpleLabel* label = new (std::nothrow) VGSimpleLabel(labelRect, this, kBlankTag, palette);
  if (knob == nullptr || label == nullptr) {
    // Out of memory: this knob is left out rather than the editor failing.
    if (knob) knob->forget();
    if (label) label->forget();
    return;
  }
  effect->getParameterLabel(tag, text);
  knob->setLabel(text);
  knob->setValue(effect->getParameter(tag));
  frame->addView(knob);
  knobs[tag] = knob;

  std::memset(text, 0, sizeof(text));
  effect->getParameterName(tag, text);
  label->setName(text);
  frame->addView(label);
  nameLabels[tag] = label;
}

void grainDelayEditor::addPitchKey(int32_t tag, const CRect& r) {
  char text[kTextBuffer] = {0};
  VGTextButton* key = new (std::nothrow) VGTextButton(r, this, tag, palette);
  if (key == nullptr) return;
  key->setValue(effect->getParameter(tag));
  effect->getParameterDisplay(tag, text);
  key->setName(text);
  key->setOnName(text);
  frame->addView(key);
  buttons[tag] = key;
}

bool grainDelayEditor::open(void* ptr) {
  std::lock_guard<std::recursive_mutex> lock(guiLock);
  if (frame) close();
  AEffGUIEditor::open(ptr);
  setDefaultPalette();
  frame = new (std::nothrow) CFrame(CRect(0, 0, kWidth, kHeight), ptr, this);
  if (frame == nullptr) {
    AEffGUIEditor::close();
    return false;
  }
  frame->setBackgroundColor(kWhiteCColor);

  title = new (std::nothrow) VGLogo(CRect(5, 5, 420, 31), this, kBlankTag, palette);
  if (title) {
    title->setName("+ p l i n r a k");
    frame->addView(title);
  }

  static const int kTopKnobs[6] = {0, 1, 2, 11, 12, 13};
  for (int i = 0; i < 6; ++i) {
    const CCoord x = 5 + 70 * i;
    addKnob(kTopKnobs[i], CRect(x, 36, x + 66, 102), CRect(x, 102, x + 66, 117));
  }

  // The keyboard: accidentals above, naturals below.
  addPitchKey(15, CRect(30, 122, 91, 140));
  addPitchKey(17, CRect(95, 122, 151, 140));
  addPitchKey(20, CRect(215, 122, 271, 140));
  addPitchKey(22, CRect(275, 122, 331, 140));
  addPitchKey(24, CRect(335, 122, 391, 140));
  static const int kNaturals[7] = {14, 16, 18, 19, 21, 23, 25};
  for (int i = 0; i < 7; ++i) {
    const CCoord x = 5 + 60 * i;
    addPitchKey(kNaturals[i], CRect(x, 143, x + 56, 161));
  }

  static const int kBottomKnobs[6] = {5, 3, 6, 7, 8, 9};
  for (int i = 0; i < 6; ++i) {
    const CCoord x = 5 + 70 * i;
    addKnob(kBottomKnobs[i], CRect(x, 168, x + 66, 234), CRect(x, 234, x + 66, 249));
  }

  VGTextButton* tuning = new (std::nothrow) VGTextButton(CRect(5, 254, 71, 272), this, kTuning, palette);
  if (tuning) {
    tuning->setName("12tet");
    tuning->setOnName("just");
    tuning->setValue(effect->getParameter(kTuning));
    frame->addView(tuning);
    buttons[kTuning] = tuning;
  }

  VGTextButton* timeLock = new (std::nothrow) VGTextButton(CRect(75, 254, 141, 272), this, kTimeLock, palette);
  if (timeLock) {
    timeLock->setName("t lock");
    timeLock->setOnName("t lock");
    timeLock->setValue(effect->getParameter(kTimeLock));
    frame->addView(timeLock);
    buttons[kTimeLock] = timeLock;
  }

  colourButton = new (std::nothrow) VGTargetButton(CRect(400, 254, 418, 272), this, kColourTag, palette);
  if (colourButton) frame->addView(colourButton);

  credit = new (std::nothrow) VGBottomLabel(CRect(0, 280, 425, 290), this, kBlankTag, palette);
  if (credit) {
    credit->setName(kCredit);
    frame->addView(credit);
  }

  // The controls were just read from the effect; older echoes are stale.
  pendingEchoes.store(0);
  return true;
}

void grainDelayEditor::close() {
  std::lock_guard<std::recursive_mutex> lock(guiLock);
  CFrame* f = frame;
  frame = nullptr;
  clearControls();
  if (f) f->forget();
  pendingEchoes.store(0);
  AEffGUIEditor::close();
}

void grainDelayEditor::idle() {
  std::lock_guard<std::recursive_mutex> lock(guiLock);
  uint32_t pending = pendingEchoes.exchange(0);
  for (int i = 0; pending != 0 && i < kNumParams; ++i) {
    if (pending & (1u << i)) showParameter(i);
    pending &= ~(1u << i);
  }
  AEffGUIEditor::idle();
}

void grainDelayEditor::setParameter(int32_t index, float) {
  if (index < 0 || index >= kNumParams) return;
  std::unique_lock<std::recursive_mutex> lock(guiLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Another thread is drawing, opening or closing: show it at the next idle.
    pendingEchoes.fetch_or(1u << index);
    return;
  }
  showParameter(index);
}

void grainDelayEditor::showParameter(int32_t index) {
  if (frame == nullptr) return;
  VGControl* control = getControl(index);
  if (control) control->setValue(effect->getParameter(index));
  if (index == kTuning) relabelPitchKeys();
}

void grainDelayEditor::relabelPitchKeys() {
  for (int tag = kFirstPitch; tag <= kLastPitch; ++tag) {
    if (buttons[tag] == nullptr) continue;
    char text[kTextBuffer] = {0};
    effect->getParameterDisplay(tag, text);
    buttons[tag]->setName(text);
    buttons[tag]->setOnName(text);
    buttons[tag]->setDirty();
  }
}

void grainDelayEditor::valueChanged(CControl* control) {
  std::lock_guard<std::recursive_mutex> lock(guiLock);
  if (control == nullptr || frame == nullptr) return;
  const int32_t tag = control->getTag();
  if (tag == kTuning) {
    effect->setParameterAutomated(kTuning, control->getValue());
    control->setDirty();
    relabelPitchKeys();
  } else if (tag == kColourTag) {
    if (control->getValue() > 0.5f) {
      for (int i = 0; i < 3; ++i) {
        const int r = std::rand() % 255;
        const int g = std::rand() % 255;
        const int b = std::rand() % 255;
        palette[i] = CColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
      }
    } else {
      setDefaultPalette();
    }
    frame->invalidRect(CRect(0, 0, 495, 275));
  } else {
    effect->setParameterAutomated(tag, control->getValue());
    control->setDirty();
  }
}
