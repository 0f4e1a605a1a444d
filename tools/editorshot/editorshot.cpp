// editorshot: renders the +plinrak editor to a PNG without a host window.
//   editorshot out.png [index=value ...]
// Each index=value pair is set on the effect (as host automation would)
// before the editor is drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AEffGUIEditor.h"
#include "TestHost.h"
#include "grainDelay.h"
#include "grainDelayEditor.h"
#include "grainDelayParameters.h"

int main(int argc, char** argv)
{
   if (argc < 2)
   {
      std::fprintf(stderr, "usage: editorshot out.png [index=value ...]\n");
      return 2;
   }
   plinrak::FakeHost::Get().SetRecording(false);
   AudioEffect* effect = createEffectInstance(plinrak::FakeHost::Callback);
   if (effect == nullptr)
   {
      std::fprintf(stderr, "editorshot: the effect could not be created\n");
      return 1;
   }
   AEffect* record = effect->getAeffect();
   if (effect->getEditor() == nullptr) createEditor(effect);
   for (int i = 2; i < argc; ++i)
   {
      char* end        = nullptr;
      const long index = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != '=' || index < 0 || index >= kNumParams)
      {
         std::fprintf(stderr, "editorshot: not index=value: %s\n", argv[i]);
         record->dispatcher(record, 1, 0, 0, nullptr, 0);
         return 2;
      }
      record->setParameter(record, static_cast<int32_t>(index), std::strtof(end + 1, nullptr));
   }
   record->dispatcher(record, 14, 0, 0, nullptr, 0);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   AEffGUIEditor* editor = static_cast<AEffGUIEditor*>(effect->getEditor());
   const bool written    = editor->getFrame() && editor->getFrame()->writePNG(argv[1]);
   record->dispatcher(record, 15, 0, 0, nullptr, 0);
   record->dispatcher(record, 1, 0, 0, nullptr, 0);
   if (!written)
   {
      std::fprintf(stderr, "editorshot: could not write %s\n", argv[1]);
      return 1;
   }
   return 0;
}
