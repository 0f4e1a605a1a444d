// controlgallery: draws every control of +plinrak's control set, the ones the
// editor uses and the display controls it does not, in a few telling states,
// and writes the picture as a PNG.
//   controlgallery out.png
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>

#include "AudioEffectX.h"
#include "CFrame.h"
#include "VGButtons.h"
#include "VGEnvelope.h"
#include "VGKnob.h"
#include "VGLabels.h"
#include "VGMagicEye.h"
#include "VGMeters.h"
#include "VGPhaseScope.h"
#include "VGSlider.h"
#include "VGSpect.h"

using namespace VSTGUI;

namespace {

const int kWidth        = 640;
const int kHeight       = 400;
const int kScopeSamples = 256;
const int kBins         = 128;

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
   return opcode == 1 ? 2400 : 0;
}

// Sixteen parameters holding an envelope: times first, then levels.
class EnvelopeStore : public AudioEffectX
{
public:
   EnvelopeStore()
      : AudioEffectX(host, 1, 16)
   {
      // The step from 0.85 to 0.15 wraps through the bottom edge and back in at the top.
      const float t[8] = {0, 0.12f, 0.3f, 0.42f, 0.55f, 0.7f, 0.85f, 1};
      const float l[8] = {0.5f, 0.3f, 0.85f, 0.15f, 0.25f, 0.6f, 0.7f, 0.5f};
      for (int i = 0; i < 8; ++i)
      {
         values[i]     = t[i];
         values[8 + i] = l[i];
      }
   }
   void processReplacing(float**, float**, int32_t) override {}
   float getParameter(int32_t index) override { return index >= 0 && index < 16 ? values[index] : 0; }
   void setParameter(int32_t index, float value) override
   {
      if (index >= 0 && index < 16) values[index] = value;
   }
   float values[16];
};

// Everything the controls read while they are drawn.
struct Data
{
   CColor palette[4] = {CColor(50, 50, 50, 255), CColor(80, 140, 100, 255), CColor(80, 80, 150, 255),
                        CColor(0, 0, 0, 255)};
   float sineL[kScopeSamples];
   float sineR[kScopeSamples];
   float silent[kScopeSamples];
   float spectrum[2][kBins];
   float curve[2][kBins];
   VGSpectGroup group;
   EnvelopeStore envelope;

   Data()
   {
      for (int k = 0; k < kScopeSamples; ++k)
      {
         const double ph = 2 * M_PI * k / kScopeSamples;
         sineL[k]        = static_cast<float>(0.8 * std::sin(3 * ph));
         sineR[k]        = static_cast<float>(0.8 * std::sin(3 * ph + 0.6));
         silent[k]       = 0;
      }
      for (int j = 0; j < kBins; ++j)
      {
         // Falling noise floors with a partial series on the left, one peak on the right.
         const double base = 0.3 / (1 + j / 6.0);
         spectrum[0][j]    = static_cast<float>(base * (j % 8 == 4 ? 20 : 1));
         spectrum[1][j]    = static_cast<float>(base * 0.5 + (j >= 38 && j <= 42 ? 0.4 : 0));
         curve[0][j] = curve[1][j] = 1;
      }
      group.bins     = kBins;
      group.channels = 2;
      group.top[0] = group.top[1] = 0;
      group.bottom[0] = group.bottom[1] = -60;
      group.sampleRate                  = 44100;
      group.spectrum[0]                 = spectrum[0];
      group.spectrum[1]                 = spectrum[1];
      group.curve[0]                    = curve[0];
      group.curve[1]                    = curve[1];
   }
};

void caption(CFrame* frame, Data& d, const CRect& r, const char* text)
{
   VGSimpleLabel* label = new (std::nothrow) VGSimpleLabel(r, nullptr, 0, d.palette);
   if (label == nullptr) return;
   label->setName(text);
   frame->addView(label);
}

float fromDB(float dB)
{
   return std::pow(10.0f, dB / 20);
}

void build(CFrame* frame, Data& d)
{
   CColor* p    = d.palette;
   VGLogo* logo = new (std::nothrow) VGLogo(CRect(5, 5, 420, 31), nullptr, 0, p);
   if (logo)
   {
      logo->setName("control gallery");
      frame->addView(logo);
   }

   // The knobs the editor uses, and the plain knob base.
   const float knobValues[3] = {0, 0.5f, 1};
   for (int i = 0; i < 3; ++i)
   {
      const CCoord x      = 5 + 70 * i;
      VGGrommetKnob* knob = new (std::nothrow) VGGrommetKnob(CRect(x, 36, x + 66, 102), nullptr, 0, p, nullptr);
      if (knob == nullptr) continue;
      knob->setMaxValue(100);
      knob->setLabel("%");
      knob->setValue(knobValues[i]);
      frame->addView(knob);
   }
   VGGrommetKnob* ratio = new (std::nothrow) VGGrommetKnob(CRect(215, 36, 281, 102), nullptr, 0, p, nullptr);
   if (ratio)
   {
      ratio->setMinValue(-4);
      ratio->setMaxValue(4);
      ratio->setRatio(true);
      ratio->setValue(0.25f);
      frame->addView(ratio);
   }
   VGKnobBase* base = new (std::nothrow) VGKnobBase(CRect(285, 36, 351, 102), nullptr, 0, p);
   if (base)
   {
      base->setValue(0.3f);
      frame->addView(base);
   }
   caption(frame, d, CRect(5, 102, 211, 117), "knobs at 0, 0.5 and 1");
   caption(frame, d, CRect(215, 102, 351, 117), "ratio knob, knob base");

   // Buttons off and on.
   for (int i = 0; i < 2; ++i)
   {
      const CCoord y  = 122 + 22 * i;
      VGTextButton* b = new (std::nothrow) VGTextButton(CRect(215, y, 281, y + 18), nullptr, 0, p);
      if (b)
      {
         b->setName("12tet");
         b->setOnName("just");
         b->setValue(static_cast<float>(i));
         frame->addView(b);
      }
      VGTargetButton* t = new (std::nothrow) VGTargetButton(CRect(290, y, 308, y + 18), nullptr, 0, p);
      if (t)
      {
         t->setValue(static_cast<float>(i));
         frame->addView(t);
      }
   }
   caption(frame, d, CRect(215, 166, 351, 181), "buttons off and on");

   // Meters at -40, -3, 0 and +3 dB: VU then vertical.
   const float levels[4] = {-40, -3, 0, 3};
   for (int i = 0; i < 4; ++i)
   {
      const CCoord x   = 5 + 18 * i;
      VGVUBitMeter* vu = new (std::nothrow) VGVUBitMeter(CRect(x, 122, x + 14, 364), nullptr, 0, p);
      if (vu)
      {
         vu->setValue(fromDB(levels[i]));
         frame->addView(vu);
      }
      const CCoord x2   = 85 + 30 * i;
      VGVertMeter* vert = new (std::nothrow) VGVertMeter(CRect(x2, 122, x2 + 24, 364), nullptr, 0, p);
      if (vert)
      {
         vert->setValue(fromDB(levels[i]));
         frame->addView(vert);
      }
   }
   caption(frame, d, CRect(5, 366, 205, 381), "meters at -40, -3, 0, +3 dB");

   // The magic eye at -20 dB and at -1 dB / -6 dB.
   const float eyes[2][2] = {{0.1f, 0.1f}, {0.89f, 0.5f}};
   for (int i = 0; i < 2; ++i)
   {
      const CCoord x  = 215 + 70 * i;
      VGMagicEye* eye = new (std::nothrow) VGMagicEye(CRect(x, 190, x + 64, 254), nullptr, 0, p);
      if (eye == nullptr) continue;
      eye->setLeft(eyes[i][0]);
      eye->setRight(eyes[i][1]);
      eye->setLabel("dB");
      frame->addView(eye);
   }
   caption(frame, d, CRect(215, 256, 351, 271), "eye at two levels");

   // Envelope and slider.
   VGEnvelope* env = new (std::nothrow) VGEnvelope(CRect(360, 36, 635, 136), &d.envelope, nullptr, 0, p, 0, 8);
   if (env)
   {
      env->setTime(0.62f);
      frame->addView(env);
   }
   caption(frame, d, CRect(360, 136, 635, 151), "envelope, a step that wraps");
   VGSlider* slider = new (std::nothrow) VGSlider(CRect(360, 156, 635, 176), nullptr, 0, p);
   if (slider)
   {
      slider->setName("rate");
      slider->setLabel("Hz");
      slider->setMaxValue(10);
      slider->setValue(0.35f);
      frame->addView(slider);
   }

   // Phase scopes: a sine pair, and the same with the right channel silent.
   VGPhaseScope* pair =
      new (std::nothrow) VGPhaseScope(CRect(360, 184, 494, 318), nullptr, 0, p, d.sineL, d.sineR, kScopeSamples);
   if (pair)
   {
      pair->setSamples(kScopeSamples);
      frame->addView(pair);
   }
   VGPhaseScope* mono =
      new (std::nothrow) VGPhaseScope(CRect(501, 184, 635, 318), nullptr, 0, p, d.sineL, d.silent, kScopeSamples);
   if (mono)
   {
      mono->setSamples(kScopeSamples);
      frame->addView(mono);
   }
   caption(frame, d, CRect(360, 318, 635, 333), "scopes: sine pair, right channel silent");

   // Spectrum of two channels.
   VGSpect* spect = new (std::nothrow) VGSpect(CRect(215, 280, 351, 364), nullptr, 0, p, &d.group);
   if (spect) frame->addView(spect);
   caption(frame, d, CRect(215, 366, 351, 381), "spectrum, two channels");

   VGBottomLabel* credit = new (std::nothrow) VGBottomLabel(CRect(0, 388, kWidth, kHeight), nullptr, 0, p);
   if (credit)
   {
      credit->setName("Quarnoxel +plinrak controls");
      frame->addView(credit);
   }
}

}  // namespace

int main(int argc, char** argv)
{
   if (argc != 2)
   {
      std::fprintf(stderr, "usage: controlgallery out.png\n");
      return 2;
   }
   Data* data    = new (std::nothrow) Data;
   CFrame* frame = data ? new (std::nothrow) CFrame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr) : nullptr;
   if (frame == nullptr)
   {
      std::fprintf(stderr, "controlgallery: out of memory\n");
      delete data;
      return 1;
   }
   build(frame, *data);
   const bool written = frame->writePNG(argv[1]);
   frame->forget();
   delete data;
   // cairo and fontconfig keep their font caches for the process; give them
   // back so that a leak checker sees a clean exit.
   cairo_debug_reset_static_data();
   FcFini();
   if (!written)
   {
      std::fprintf(stderr, "controlgallery: could not write %s\n", argv[1]);
      return 1;
   }
   return 0;
}
