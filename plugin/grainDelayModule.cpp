// The module's factory: the effect joined with its editor. Only the module
// and the editor tools link this, so the effect itself needs no GUI.
#include "AEffGUIEditor.h"
#include "grainDelay.h"
#include "grainDelayEditor.h"

namespace {

void echoToGuiEditor(AEffEditor* editor, int32_t index, float value)
{
   static_cast<AEffGUIEditor*>(editor)->setParameter(index, value);
}

const grainDelayEditorLink kEditorLink = {createEditor, echoToGuiEditor};

}  // namespace

AudioEffect* createEffectInstance(HostCallback host)
{
   return createGrainDelay(host, &kEditorLink);
}
