// vsthost: a small VST 2.4 host. Loads a plug-in the way a host does
// (dlopen, VSTPluginMain, dispatcher), renders a WAV file through it block
// by block and writes the result. Also makes a test sound for the demo.
#include <dlfcn.h>
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VstInterface.h"

namespace {

struct HostState {
  bool haveTempo = false;
  VstTimeInfo timeInfo;
  long automations = 0;
  bool verbose = false;
};

HostState g_host;

intptr_t hostCallback(AEffect* /*effect*/, int32_t opcode, int32_t index, intptr_t value,
                      void* /*ptr*/, float opt) {
  switch (opcode) {
    case hostOpVersion:
      return 2400;
    case hostOpAutomate:
      ++g_host.automations;
      if (g_host.verbose) std::fprintf(stderr, "automate %d = %g\n", index, static_cast<double>(opt));
      return 0;
    case hostOpGetTime:
      (void)value;
      return g_host.haveTempo ? reinterpret_cast<intptr_t>(&g_host.timeInfo) : 0;
    case hostOpWantMidi:
      return 1;
    default:
      return 0;
  }
}

void usage(FILE* to) {
  std::fprintf(to,
               "usage: vsthost [options] <plugin.so> <in.wav> <out.wav>\n"
               "       vsthost --make-test-sound <out.wav> [--seconds S] [--rate R]\n"
               "\n"
               "Renders in.wav (mono or stereo; mono feeds both inputs) through the plug-in\n"
               "and writes a stereo 32-bit float WAV at the input's rate.\n"
               "\n"
               "options:\n"
               "  --program N       select program N before rendering\n"
               "  --param I=V       set parameter I to V (0..1) after the program; repeatable\n"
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

bool parseInt(const char* text, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parseDouble(const char* text, double* out) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  if (errno || end == text || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

int makeTestSound(const char* path, double seconds, int rate) {
  const long frames = static_cast<long>(seconds * rate);
  std::vector<float> data(static_cast<size_t>(frames) * 2, 0.0f);
  // Plucked tones on alternating sides, a click train, all deterministic.
  const double notes[] = {220.0, 330.0, 277.18, 440.0, 370.0, 293.66};
  const double pi = 3.14159265358979323846;
  for (int k = 0; k < 6; ++k) {
    const long begin = static_cast<long>(k * 0.4 * rate);
    for (long i = begin; i < frames; ++i) {
      const double t = static_cast<double>(i - begin) / rate;
      const double env = std::exp(-t * 6.0);
      if (env < 1e-4) break;
      const double s = 0.3 * env * (std::sin(2 * pi * notes[k] * t) + 0.3 * std::sin(4 * pi * notes[k] * t));
      data[static_cast<size_t>(i) * 2 + (k & 1)] += static_cast<float>(s);
      data[static_cast<size_t>(i) * 2 + 1 - (k & 1)] += static_cast<float>(0.4 * s);
    }
  }
  for (long i = 0; i < frames; i += rate / 2)
    for (int c = 0; c < 2; ++c) data[static_cast<size_t>(i) * 2 + c] += 0.5f;
  SF_INFO info;
  std::memset(&info, 0, sizeof(info));
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "vsthost: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long program = -1;
  long block = 512;
  double tail = 0.0;
  double rateOverride = 0.0;
  double seconds = 3.0;
  long makeRate = 44100;
  bool list = false;
  const char* makePath = nullptr;
  std::vector<std::pair<long, double>> params;
  std::vector<const char*> positional;

  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vsthost: %s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      usage(stdout);
      return 0;
    } else if (!std::strcmp(a, "--program")) {
      if (!parseInt(next(a), 0, 1000000, &program)) {
        std::fprintf(stderr, "vsthost: bad --program\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--param")) {
      const char* assignment = next(a);
      const char* eq = std::strchr(assignment, '=');
      long index = 0;
      double value = 0;
      if (!eq || !parseInt(std::string(assignment, static_cast<size_t>(eq - assignment)).c_str(), 0, 100000, &index) ||
          !parseDouble(eq + 1, &value)) {
        std::fprintf(stderr, "vsthost: bad --param %s (want I=V)\n", assignment);
        return 2;
      }
      params.push_back({index, value});
    } else if (!std::strcmp(a, "--tempo")) {
      double bpm = 0;
      if (!parseDouble(next(a), &bpm)) {
        std::fprintf(stderr, "vsthost: bad --tempo\n");
        return 2;
      }
      g_host.haveTempo = true;
      std::memset(&g_host.timeInfo, 0, sizeof(g_host.timeInfo));
      g_host.timeInfo.tempo = bpm;
      g_host.timeInfo.flags = kVstTempoValid;
    } else if (!std::strcmp(a, "--block")) {
      if (!parseInt(next(a), 1, 1 << 20, &block)) {
        std::fprintf(stderr, "vsthost: bad --block\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--tail")) {
      if (!parseDouble(next(a), &tail) || tail < 0 || tail > 3600) {
        std::fprintf(stderr, "vsthost: bad --tail\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--rate")) {
      if (!parseDouble(next(a), &rateOverride) || rateOverride <= 0) {
        std::fprintf(stderr, "vsthost: bad --rate\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--seconds")) {
      if (!parseDouble(next(a), &seconds) || seconds <= 0 || seconds > 600) {
        std::fprintf(stderr, "vsthost: bad --seconds\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--make-test-sound")) {
      makePath = next(a);
    } else if (!std::strcmp(a, "--list")) {
      list = true;
    } else if (!std::strcmp(a, "--verbose")) {
      g_host.verbose = true;
    } else if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "vsthost: unknown option %s\n", a);
      usage(stderr);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (makePath) {
    if (rateOverride > 0) makeRate = static_cast<long>(rateOverride);
    return makeTestSound(makePath, seconds, static_cast<int>(makeRate));
  }
  if (positional.size() != 3) {
    usage(stderr);
    return 2;
  }

  SF_INFO inInfo;
  std::memset(&inInfo, 0, sizeof(inInfo));
  SNDFILE* in = sf_open(positional[1], SFM_READ, &inInfo);
  if (!in) {
    std::fprintf(stderr, "vsthost: cannot read %s: %s\n", positional[1], sf_strerror(nullptr));
    return 1;
  }
  if (inInfo.channels < 1 || inInfo.frames < 0 || inInfo.frames > (1LL << 31)) {
    std::fprintf(stderr, "vsthost: unsupported input %s\n", positional[1]);
    sf_close(in);
    return 1;
  }
  const long inFrames = static_cast<long>(inInfo.frames);
  std::vector<float> interleaved(static_cast<size_t>(inFrames) * static_cast<size_t>(inInfo.channels));
  sf_readf_float(in, interleaved.data(), inFrames);
  sf_close(in);
  const double rate = rateOverride > 0 ? rateOverride : inInfo.samplerate;
  const long total = inFrames + static_cast<long>(tail * inInfo.samplerate);

  // Kept mapped after dlclose: libraries the plug-in's editor pulls in (pixman
  // through cairo) keep start-up allocations that an unload would orphan.
  void* lib = dlopen(positional[0], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) {
    std::fprintf(stderr, "vsthost: cannot load %s: %s\n", positional[0], dlerror());
    return 1;
  }
  typedef AEffect* (*EntryProc)(HostCallback);
  EntryProc entry = reinterpret_cast<EntryProc>(dlsym(lib, "VSTPluginMain"));
  if (!entry) {
    std::fprintf(stderr, "vsthost: %s has no VSTPluginMain\n", positional[0]);
    dlclose(lib);
    return 1;
  }
  AEffect* effect = entry(hostCallback);
  if (!effect || effect->magic != kEffectMagic) {
    std::fprintf(stderr, "vsthost: the plug-in gave no effect\n");
    dlclose(lib);
    return 1;
  }

  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  if (program >= 0) effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0.0f);
  for (const auto& p : params)
    effect->setParameter(effect, static_cast<int32_t>(p.first), static_cast<float>(p.second));
  if (list) {
    for (int32_t i = 0; i < effect->numParams; ++i) {
      char name[65] = {0}, display[65] = {0}, label[65] = {0};
      effect->dispatcher(effect, effGetParamName, i, 0, name, 0.0f);
      effect->dispatcher(effect, effGetParamDisplay, i, 0, display, 0.0f);
      effect->dispatcher(effect, effGetParamLabel, i, 0, label, 0.0f);
      std::printf("%2d %-14s %10s %s\n", i, name, display, label);
    }
  }

  std::vector<float> inL(static_cast<size_t>(block)), inR(static_cast<size_t>(block));
  std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
  std::vector<float> result(static_cast<size_t>(total) * 2);
  const int ch = inInfo.channels;
  for (long pos = 0; pos < total; pos += block) {
    const long n = total - pos < block ? total - pos : block;
    for (long i = 0; i < n; ++i) {
      const long f = pos + i;
      float l = 0.0f, r = 0.0f;
      if (f < inFrames) {
        l = interleaved[static_cast<size_t>(f * ch)];
        r = ch > 1 ? interleaved[static_cast<size_t>(f * ch + 1)] : l;
      }
      inL[static_cast<size_t>(i)] = l;
      inR[static_cast<size_t>(i)] = r;
    }
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    effect->processReplacing(effect, ins, outs, static_cast<int32_t>(n));
    for (long i = 0; i < n; ++i) {
      result[static_cast<size_t>(pos + i) * 2] = outL[static_cast<size_t>(i)];
      result[static_cast<size_t>(pos + i) * 2 + 1] = outR[static_cast<size_t>(i)];
    }
  }
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  dlclose(lib);

  SF_INFO outInfo;
  std::memset(&outInfo, 0, sizeof(outInfo));
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = 2;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(positional[2], SFM_WRITE, &outInfo);
  if (!out) {
    std::fprintf(stderr, "vsthost: cannot write %s: %s\n", positional[2], sf_strerror(nullptr));
    return 1;
  }
  sf_writef_float(out, result.data(), total);
  sf_close(out);
  double peak = 0.0, energy = 0.0;
  for (float v : result) {
    peak = std::fmax(peak, std::fabs(static_cast<double>(v)));
    energy += static_cast<double>(v) * v;
  }
  std::printf("vsthost: %ld frames at %g Hz, peak %.4f, rms %.4f, %ld automation calls -> %s\n", total,
              rate, peak, total ? std::sqrt(energy / (2.0 * total)) : 0.0, g_host.automations,
              positional[2]);
  return 0;
}
