// vsthost: a small VST 2.4 host. Loads a plug-in the way a host does
// (dlopen, VSTPluginMain, dispatcher), renders a WAV file through it block
// by block and writes the result. Also makes a test sound for the demo.
#include <sndfile.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestHost.h"
#include "VstInterface.h"

namespace {

using plinrak::FakeHost;

// A --param: the parameter by index, or by name (looked up once the plug-in is loaded).
struct ParamSetting
{
   long index = -1;
   std::string name;
   double value = 0.0;
};

struct Options
{
   long program         = -1;
   long block           = 512;
   double tail          = 0.0;
   double rateOverride  = 0.0;
   double seconds       = 3.0;
   bool list            = false;
   bool verbose         = false;
   const char* makePath = nullptr;
   std::vector<ParamSetting> params;
   std::vector<const char*> positional;
};

// The input file as interleaved samples.
struct Input
{
   std::vector<float> interleaved;
   int channels   = 0;
   int sampleRate = 0;
   long frames    = 0;
};

void usage(FILE* to)
{
   std::fprintf(to, "usage: vsthost [options] <plugin.so> <in.wav> <out.wav>\n"
                    "       vsthost --make-test-sound <out.wav> [--seconds S] [--rate R]\n"
                    "\n"
                    "Renders in.wav (mono or stereo; mono feeds both inputs) through the plug-in\n"
                    "and writes a stereo 32-bit float WAV at the input's rate.\n"
                    "\n"
                    "options:\n"
                    "  --program N       select program N before rendering\n"
                    "  --param P=V       set parameter P (its index or its name, such as\n"
                    "                    \"pitch 8\") to V (0..1) after the program; repeatable\n"
                    "  --tempo BPM       answer time requests with this tempo (default: no tempo)\n"
                    "  --block N         frames per processReplacing call (default 512)\n"
                    "  --tail S          append S seconds of silence to hear the delay out\n"
                    "  --rate R          sample rate told to the plug-in (default: the file's)\n"
                    "  --list            print the parameter names and texts after setup\n"
                    "  --verbose         report automation calls from the plug-in\n"
                    "  --help            this text\n"
                    "\n"
                    "--make-test-sound writes a short stereo test sound: plucked tones and clicks\n"
                    "(default 3 s at 44100 Hz).\n");
}

bool parseInt(const char* text, long lo, long hi, long* out)
{
   char* end = nullptr;
   errno     = 0;
   long v    = std::strtol(text, &end, 10);
   if (errno || end == text || *end || v < lo || v > hi) return false;
   *out = v;
   return true;
}

bool parseDouble(const char* text, double* out)
{
   char* end = nullptr;
   errno     = 0;
   double v  = std::strtod(text, &end);
   if (errno || end == text || *end || !std::isfinite(v)) return false;
   *out = v;
   return true;
}

// A stereo 32-bit float WAV file of interleaved frames.
bool writeOutput(const char* path, int sampleRate, const std::vector<float>& result)
{
   SF_INFO info;
   std::memset(&info, 0, sizeof(info));
   info.samplerate = sampleRate;
   info.channels   = 2;
   info.format     = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
   SNDFILE* f      = sf_open(path, SFM_WRITE, &info);
   if (!f)
   {
      std::fprintf(stderr, "vsthost: cannot write %s: %s\n", path, sf_strerror(nullptr));
      return false;
   }
   // A short write (a full disk) or a failed close must not pass for a finished render.
   const sf_count_t frames = static_cast<sf_count_t>(result.size() / 2);
   const bool written      = (sf_writef_float(f, result.data(), frames) == frames);
   if (!written) std::fprintf(stderr, "vsthost: cannot write %s: %s\n", path, sf_strerror(f));
   if ((sf_close(f) != 0) && written)
   {
      std::fprintf(stderr, "vsthost: cannot finish %s\n", path);
      return false;
   }
   return written;
}

int makeTestSound(const char* path, double seconds, int rate)
{
   const long frames = static_cast<long>(seconds * rate);
   std::vector<float> data(static_cast<size_t>(frames) * 2, 0.0f);
   // Plucked tones on alternating sides, a click train, all deterministic.
   const double notes[] = {220.0, 330.0, 277.18, 440.0, 370.0, 293.66};
   const double pi      = 3.14159265358979323846;
   for (int k = 0; k < 6; ++k)
   {
      const long begin = static_cast<long>(k * 0.4 * rate);
      for (long i = begin; i < frames; ++i)
      {
         const double t   = static_cast<double>(i - begin) / rate;
         const double env = std::exp(-t * 6.0);
         if (env < 1e-4) break;
         const double s = 0.3 * env * (std::sin(2 * pi * notes[k] * t) + 0.3 * std::sin(4 * pi * notes[k] * t));
         data[static_cast<size_t>(i) * 2 + (k & 1)] += static_cast<float>(s);
         data[static_cast<size_t>(i) * 2 + 1 - (k & 1)] += static_cast<float>(0.4 * s);
      }
   }
   for (long i = 0; i < frames; i += rate / 2)
      for (int c = 0; c < 2; ++c) data[static_cast<size_t>(i) * 2 + c] += 0.5f;
   return writeOutput(path, rate, data) ? 0 : 1;
}

// Fills options from the command line; returns -1 to go on, else the exit code.
int parseOptions(int argc, char** argv, Options& o)
{
   for (int i = 1; i < argc; ++i)
   {
      const char* a     = argv[i];
      const char* value = nullptr;
      auto next         = [&](const char* what) -> bool {
         if (i + 1 >= argc)
         {
            std::fprintf(stderr, "vsthost: %s needs a value\n", what);
            return false;
         }
         value = argv[++i];
         return true;
      };
      auto bad = [&](const char* what) {
         std::fprintf(stderr, "vsthost: bad %s\n", what);
         return 2;
      };
      if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h"))
      {
         usage(stdout);
         return 0;
      }
      else if (!std::strcmp(a, "--program"))
      {
         if (!next(a)) return 2;
         if (!parseInt(value, 0, 1000000, &o.program)) return bad(a);
      }
      else if (!std::strcmp(a, "--param"))
      {
         if (!next(a)) return 2;
         const char* eq = std::strchr(value, '=');
         ParamSetting p;
         if (eq) p.name.assign(value, static_cast<size_t>(eq - value));
         const bool numeric = !p.name.empty() && std::isdigit(static_cast<unsigned char>(p.name[0]));
         if (!eq || p.name.empty() || (numeric && !parseInt(p.name.c_str(), 0, 100000, &p.index)) ||
             !parseDouble(eq + 1, &p.value))
         {
            std::fprintf(stderr, "vsthost: bad --param %s (want P=V)\n", value);
            return 2;
         }
         o.params.push_back(p);
      }
      else if (!std::strcmp(a, "--tempo"))
      {
         double bpm = 0;
         if (!next(a)) return 2;
         if (!parseDouble(value, &bpm)) return bad(a);
         FakeHost::Get().SetTempo(bpm);
      }
      else if (!std::strcmp(a, "--block"))
      {
         if (!next(a)) return 2;
         if (!parseInt(value, 1, 1 << 20, &o.block)) return bad(a);
      }
      else if (!std::strcmp(a, "--tail"))
      {
         if (!next(a)) return 2;
         if (!parseDouble(value, &o.tail) || o.tail < 0 || o.tail > 3600) return bad(a);
      }
      else if (!std::strcmp(a, "--rate"))
      {
         if (!next(a)) return 2;
         if (!parseDouble(value, &o.rateOverride) || o.rateOverride <= 0) return bad(a);
      }
      else if (!std::strcmp(a, "--seconds"))
      {
         if (!next(a)) return 2;
         if (!parseDouble(value, &o.seconds) || o.seconds <= 0 || o.seconds > 600) return bad(a);
      }
      else if (!std::strcmp(a, "--make-test-sound"))
      {
         if (!next(a)) return 2;
         o.makePath = value;
      }
      else if (!std::strcmp(a, "--list"))
      {
         o.list = true;
      }
      else if (!std::strcmp(a, "--verbose"))
      {
         o.verbose = true;
      }
      else if (a[0] == '-' && a[1] == '-')
      {
         std::fprintf(stderr, "vsthost: unknown option %s\n", a);
         usage(stderr);
         return 2;
      }
      else
      {
         o.positional.push_back(a);
      }
   }
   return -1;
}

bool readInput(const char* path, Input& in)
{
   SF_INFO info;
   std::memset(&info, 0, sizeof(info));
   SNDFILE* f = sf_open(path, SFM_READ, &info);
   if (!f)
   {
      std::fprintf(stderr, "vsthost: cannot read %s: %s\n", path, sf_strerror(nullptr));
      return false;
   }
   if (info.channels < 1 || info.frames < 0 || info.frames > (1LL << 31))
   {
      std::fprintf(stderr, "vsthost: unsupported input %s\n", path);
      sf_close(f);
      return false;
   }
   in.channels   = info.channels;
   in.sampleRate = info.samplerate;
   in.frames     = static_cast<long>(info.frames);
   in.interleaved.assign(static_cast<size_t>(in.frames) * static_cast<size_t>(in.channels), 0.0f);
   // A file shorter than its header says is an error, not silence in place of the missing audio.
   const bool complete = (sf_readf_float(f, in.interleaved.data(), in.frames) == in.frames);
   if (!complete) std::fprintf(stderr, "vsthost: cannot read all of %s: %s\n", path, sf_strerror(f));
   sf_close(f);
   return complete;
}

void listParameters(AEffect* effect)
{
   for (int32_t i = 0; i < effect->numParams; ++i)
   {
      const std::string name    = plinrak::TextOf(effect, effGetParamName, i);
      const std::string display = plinrak::TextOf(effect, effGetParamDisplay, i);
      const std::string label   = plinrak::TextOf(effect, effGetParamLabel, i);
      std::printf("%2d %-14s %10s %s\n", i, name.c_str(), display.c_str(), label.c_str());
   }
}

// Loads the plug-in, sets it up as asked and renders the input plus the
// tail; the result is interleaved stereo. 0 when done, else the exit code
// (with a message): 2 for a parameter the plug-in does not have, 1 otherwise.
int render(const Options& o, const Input& in, long total, std::vector<float>& result)
{
   plinrak::PluginModule module;
   if (!module.Load(o.positional[0]))
   {
      std::fprintf(stderr, "vsthost: cannot load %s: %s\n", o.positional[0], module.Error().c_str());
      return 1;
   }
   AEffect* effect = module.Create();
   if (!effect || effect->magic != kEffectMagic)
   {
      std::fprintf(stderr, "vsthost: the plug-in gave no effect\n");
      return 1;
   }
   const double rate = o.rateOverride > 0 ? o.rateOverride : in.sampleRate;
   plinrak::StartEffect(effect, static_cast<float>(rate), static_cast<int32_t>(o.block));
   if (o.program >= 0) plinrak::Dispatch(effect, effSetProgram, 0, o.program);
   for (const ParamSetting& p : o.params)
   {
      const int32_t index = p.index >= 0 ? static_cast<int32_t>(p.index) : plinrak::ParameterIndexOf(effect, p.name);
      if (index < 0)
      {
         std::fprintf(stderr, "vsthost: the plug-in has no parameter named %s\n", p.name.c_str());
         plinrak::Dispatch(effect, effClose);
         return 2;
      }
      effect->setParameter(effect, index, static_cast<float>(p.value));
   }
   if (o.list) listParameters(effect);

   // Mono input feeds both channels; past its end comes silence.
   std::vector<float> inL(static_cast<size_t>(total)), inR(static_cast<size_t>(total));
   for (long f = 0; f < in.frames; ++f)
   {
      inL[static_cast<size_t>(f)] = in.interleaved[static_cast<size_t>(f * in.channels)];
      inR[static_cast<size_t>(f)] =
         in.channels > 1 ? in.interleaved[static_cast<size_t>(f * in.channels + 1)] : inL[static_cast<size_t>(f)];
   }
   std::vector<float> outL(static_cast<size_t>(total)), outR(static_cast<size_t>(total));
   plinrak::RenderStereo(effect, inL.data(), inR.data(), outL.data(), outR.data(), static_cast<size_t>(total),
                         static_cast<int32_t>(o.block));
   plinrak::Dispatch(effect, effMainsChanged, 0, 0);
   plinrak::Dispatch(effect, effClose);

   result.assign(static_cast<size_t>(total) * 2, 0.0f);
   for (size_t i = 0; i < static_cast<size_t>(total); ++i)
   {
      result[2 * i]     = outL[i];
      result[2 * i + 1] = outR[i];
   }
   return 0;
}

void printSummary(const Options& o, double rate, const std::vector<float>& result)
{
   size_t automations = 0;
   for (const plinrak::HostCall& c : FakeHost::Get().Calls())
   {
      if (c.opcode != hostOpAutomate) continue;
      ++automations;
      if (o.verbose) std::fprintf(stderr, "automate %d = %g\n", c.index, static_cast<double>(c.option));
   }
   double peak = 0.0, energy = 0.0;
   for (float v : result)
   {
      peak = std::fmax(peak, std::fabs(static_cast<double>(v)));
      energy += static_cast<double>(v) * v;
   }
   const long total = static_cast<long>(result.size() / 2);
   std::printf("vsthost: %ld frames at %g Hz, peak %.4f, rms %.4f, %zu automation calls -> %s\n", total, rate, peak,
               total ? std::sqrt(energy / (2.0 * total)) : 0.0, automations, o.positional[2]);
}

}  // namespace

int main(int argc, char** argv)
{
   Options o;
   const int parsed = parseOptions(argc, argv, o);
   if (parsed >= 0) return parsed;
   if (o.makePath)
   {
      const long rate = o.rateOverride > 0 ? static_cast<long>(o.rateOverride) : 44100;
      return makeTestSound(o.makePath, o.seconds, static_cast<int>(rate));
   }
   if (o.positional.size() != 3)
   {
      usage(stderr);
      return 2;
   }
   Input in;
   if (!readInput(o.positional[1], in)) return 1;
   const long total = in.frames + static_cast<long>(o.tail * in.sampleRate);
   std::vector<float> result;
   const int rendered = render(o, in, total, result);
   if (rendered != 0) return rendered;
   if (!writeOutput(o.positional[2], in.sampleRate, result)) return 1;
   printSummary(o, o.rateOverride > 0 ? o.rateOverride : in.sampleRate, result);
   return 0;
}
