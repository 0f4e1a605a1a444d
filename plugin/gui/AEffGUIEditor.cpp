#include "AEffGUIEditor.h"

#include "AudioEffectX.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner)
   : AEffEditor(owner)
   , rect{0, 0, 0, 0}
   , frame(nullptr)
{
   if (effect) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {}

void AEffGUIEditor::setParameter(int32_t, float) {}

bool AEffGUIEditor::getRect(ERect** r)
{
   if (r == nullptr) return false;
   *r = &rect;
   return true;
}

bool AEffGUIEditor::open(void* ptr)
{
   AEffEditor::open(ptr);
   // A host that can size its window to ours is told our size; the others
   // are left to read it through getRect.
   if (effect)
   {
      AudioEffectX* effectX = static_cast<AudioEffectX*>(effect);
      char canDo[]          = "sizeWindow";
      if (effectX->canHostDo(canDo)) effectX->sizeWindow(rect.right - rect.left, rect.bottom - rect.top);
   }
   return true;
}

void AEffGUIEditor::close()
{
   AEffEditor::close();
}

void AEffGUIEditor::idle()
{
   // A host may answer its idle call by idling the editor again.
   if (_inIdle) return;
   _inIdle = true;
   if (effect) effect->masterIdle();
   if (frame) frame->idle();
   _inIdle = false;
}

// The editor's effect is always an AudioEffectX: edits go to the host through it.
void AEffGUIEditor::beginEdit(int32_t index)
{
   if (effect) static_cast<AudioEffectX*>(effect)->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
   if (effect) static_cast<AudioEffectX*>(effect)->endEdit(index);
}
