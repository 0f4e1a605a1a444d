#include "AEffGUIEditor.h"

#include "AudioEffectX.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect_) : AEffEditor(effect_), rect{0, 0, 0, 0}, frame(nullptr) {
  if (effect) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {}

void AEffGUIEditor::setParameter(int32_t, float) {}

bool AEffGUIEditor::getRect(ERect** r) {
  if (r == nullptr) return false;
  *r = &rect;
  return true;
}

bool AEffGUIEditor::open(void* ptr) {
  AEffEditor::open(ptr);
  return true;
}

void AEffGUIEditor::close() { AEffEditor::close(); }

void AEffGUIEditor::idle() {
  if (frame) frame->idle();
}

// The editor's effect is always an AudioEffectX: edits go to the host through it.
void AEffGUIEditor::beginEdit(int32_t index) {
  if (effect) static_cast<AudioEffectX*>(effect)->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
  if (effect) static_cast<AudioEffectX*>(effect)->endEdit(index);
}
