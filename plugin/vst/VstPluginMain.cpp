// The one symbol the host looks up.
#include "AudioEffect.h"

AudioEffect* createEffectInstance(HostCallback host);

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host)
{
   if (!host) return nullptr;
   if (host(nullptr, hostOpVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
   AudioEffect* effect = createEffectInstance(host);
   if (!effect) return nullptr;
   return effect->getAeffect();
}
