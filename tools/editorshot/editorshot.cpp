// editorshot: renders the +plinrak editor to a PNG without a host window.
//   editorshot out.png [index=value ...]
// Each index=value pair is set on the effect (as host automation would)
// before the editor is drawn.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "AEffGUIEditor.h"
#include "CDrawContext.h"
#include "TestHost.h"
#include "grainDelay.h"
#include "grainDelayEditor.h"
#include "grainDelayParameters.h"

namespace {

// One index=value argument; false when it is not one.
bool parseSetting(const char* text, int32_t* index, float* value)
{
   char* end    = nullptr;
   const long i = std::strtol(text, &end, 10);
   if (end == text || *end != '=' || i < 0 || i >= kNumParams) return false;
   char* valueEnd = nullptr;
   *value         = std::strtof(end + 1, &valueEnd);
   *index         = static_cast<int32_t>(i);
   return valueEnd != end + 1 && *valueEnd == 0;
}

}  // namespace

int main(int argc, char** argv)
{
   if (argc < 2)
   {
      std::fprintf(stderr, "usage: editorshot out.png [index=value ...]\n");
      return 2;
   }
   std::vector<std::pair<int32_t, float>> settings;
   for (int i = 2; i < argc; ++i)
   {
      int32_t index = 0;
      float value   = 0;
      if (!parseSetting(argv[i], &index, &value))
      {
         std::fprintf(stderr, "editorshot: not index=value: %s\n", argv[i]);
         return 2;
      }
      settings.emplace_back(index, value);
   }

   plinrak::FakeHost::Get().SetRecording(false);
   AudioEffect* effect = createEffectInstance(plinrak::FakeHost::Callback);
   if (effect == nullptr)
   {
      std::fprintf(stderr, "editorshot: the effect could not be created\n");
      return 1;
   }
   AEffect* record = effect->getAeffect();
   for (const std::pair<int32_t, float>& s : settings) record->setParameter(record, s.first, s.second);
   record->dispatcher(record, 14, 0, 0, nullptr, 0);
   record->dispatcher(record, 19, 0, 0, nullptr, 0);
   AEffGUIEditor* editor = static_cast<AEffGUIEditor*>(effect->getEditor());
   const bool written    = editor && editor->getFrame() && editor->getFrame()->writePNG(argv[1]);
   record->dispatcher(record, 15, 0, 0, nullptr, 0);
   record->dispatcher(record, 1, 0, 0, nullptr, 0);
   // cairo and fontconfig keep process-wide caches; give them back so that a
   // leak checker sees only what this program lost.
   cairo_debug_reset_static_data();
   FcFini();
   if (!written)
   {
      std::fprintf(stderr, "editorshot: could not write %s\n", argv[1]);
      return 1;
   }
   return 0;
}
