// Binary interface between a VST 2.4 host and this plug-in on 64-bit Linux.
// Written from the record layouts hosts expect; the static_asserts below pin
// every offset a host reads, so a layout slip fails the build, not the host.
#ifndef PLINRAK_VST_VSTINTERFACE_H
#define PLINRAK_VST_VSTINTERFACE_H

#include <cstddef>
#include <cstdint>

struct AEffect;

// Host callback and the dispatcher share this signature.
typedef intptr_t (*HostCallback)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
typedef intptr_t (*DispatcherProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt);
typedef void (*ProcessProc)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
typedef void (*ProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
typedef void (*SetParameterProc)(AEffect* effect, int32_t index, float value);
typedef float (*GetParameterProc)(AEffect* effect, int32_t index);

// Four characters packed big-endian into one 32-bit code.
constexpr int32_t vstFourCC(char a, char b, char c, char d)
{
   return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                               (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                               (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                               static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = vstFourCC('V', 's', 't', 'P');

// Flag bits of AEffect::flags.
enum AEffectFlags : int32_t {
   effFlagsHasEditor          = 1,
   effFlagsHasClip            = 2,
   effFlagsHasVu              = 4,
   effFlagsCanMono            = 8,
   effFlagsCanReplacing       = 16,
   effFlagsProgramChunks      = 32,
   effFlagsIsSynth            = 256,
   effFlagsNoSoundInStop      = 512,
   effFlagsExtIsAsync         = 1024,
   effFlagsExtHasBuffer       = 2048,
   effFlagsCanDoubleReplacing = 4096,
};

struct AEffect
{
   int32_t magic;
   DispatcherProc dispatcher;
   ProcessProc processDeprecated;
   SetParameterProc setParameter;
   GetParameterProc getParameter;
   int32_t numPrograms;
   int32_t numParams;
   int32_t numInputs;
   int32_t numOutputs;
   int32_t flags;
   intptr_t reserved1;
   intptr_t reserved2;
   int32_t initialDelay;
   int32_t realQualities;
   int32_t offQualities;
   float ioRatio;
   void* object;
   void* user;
   int32_t uniqueID;
   int32_t version;
   ProcessProc processReplacing;
   ProcessDoubleProc processDoubleReplacing;
   char future[56];
};

static_assert(sizeof(void*) == 8, "this interface is laid out for 64-bit hosts");
static_assert(sizeof(AEffect) == 192, "AEffect must be 192 bytes");
static_assert(offsetof(AEffect, magic) == 0, "AEffect layout");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout");
static_assert(offsetof(AEffect, processDeprecated) == 16, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout");
static_assert(offsetof(AEffect, numParams) == 44, "AEffect layout");
static_assert(offsetof(AEffect, numInputs) == 48, "AEffect layout");
static_assert(offsetof(AEffect, numOutputs) == 52, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout");
static_assert(offsetof(AEffect, reserved1) == 64, "AEffect layout");
static_assert(offsetof(AEffect, reserved2) == 72, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect layout");
static_assert(offsetof(AEffect, realQualities) == 84, "AEffect layout");
static_assert(offsetof(AEffect, offQualities) == 88, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout");

// Events.
enum VstEventTypes : int32_t { kVstMidiType = 1, kVstSysExType = 6 };

struct VstEvent
{
   int32_t type;
   int32_t byteSize;
   int32_t deltaFrames;
   int32_t flags;
   char data[16];
};
static_assert(sizeof(VstEvent) == 32, "VstEvent layout");

struct VstMidiEvent
{
   int32_t type;
   int32_t byteSize;
   int32_t deltaFrames;
   int32_t flags;
   int32_t noteLength;
   int32_t noteOffset;
   char midiData[4];
   char detune;
   char noteOffVelocity;
   char reserved1;
   char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29, "VstMidiEvent layout");

// The host allocates as many pointers as it has events; the array is declared with two.
struct VstEvents
{
   int32_t numEvents;
   intptr_t reserved;
   VstEvent* events[2];
};
static_assert(offsetof(VstEvents, reserved) == 8, "VstEvents layout");
static_assert(offsetof(VstEvents, events) == 16, "VstEvents layout");

// Time information the host answers to host opcode 7.
enum VstTimeInfoFlags : int32_t { kVstTempoValid = 1024 };

struct VstTimeInfo
{
   double samplePos;
   double sampleRate;
   double nanoSeconds;
   double ppqPos;
   double tempo;
   double barStartPos;
   double cycleStartPos;
   double cycleEndPos;
   int32_t timeSigNumerator;
   int32_t timeSigDenominator;
   int32_t smpteOffset;
   int32_t smpteFrameRate;
   int32_t samplesToNextClock;
   int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, tempo) == 32, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo layout");

// Speaker arrangements.
struct VstSpeakerProperties
{
   float azimuth;
   float elevation;
   float radius;
   float reserved;
   char name[64];
   int32_t type;
   char future[28];
};
static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
static_assert(offsetof(VstSpeakerProperties, name) == 16, "VstSpeakerProperties layout");
static_assert(offsetof(VstSpeakerProperties, type) == 80, "VstSpeakerProperties layout");

struct VstSpeakerArrangement
{
   int32_t type;
   int32_t numChannels;
   VstSpeakerProperties speakers[8];  // longer when the allocator made room for more channels
};
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement layout");

// Small records.
struct ERect
{
   int16_t top;
   int16_t left;
   int16_t bottom;
   int16_t right;
};
static_assert(sizeof(ERect) == 8, "ERect layout");

struct VstKeyCode
{
   int32_t character;
   unsigned char virt;
   unsigned char modifier;
};
static_assert(sizeof(VstKeyCode) == 8, "VstKeyCode layout");
static_assert(offsetof(VstKeyCode, virt) == 4, "VstKeyCode layout");

// Text capacities, in bytes with the terminating zero.
enum VstTextCapacities : int32_t {
   kVstProgramNameCapacity   = 24,
   kVstParamTextCapacity     = 24,  // hosts give 64 or more; plug-ins write up to 24
   kVstEffectNameCapacity    = 32,
   kVstVendorStringCapacity  = 64,
   kVstProductStringCapacity = 64,
};

// Opcodes the host sends to the effect's dispatcher.
enum EffectOpcodes : int32_t {
   effOpen                     = 0,
   effClose                    = 1,
   effSetProgram               = 2,
   effGetProgram               = 3,
   effSetProgramName           = 4,
   effGetProgramName           = 5,
   effGetParamLabel            = 6,
   effGetParamDisplay          = 7,
   effGetParamName             = 8,
   effSetSampleRate            = 10,
   effSetBlockSize             = 11,
   effMainsChanged             = 12,
   effEditGetRect              = 13,
   effEditOpen                 = 14,
   effEditClose                = 15,
   effEditIdle                 = 19,
   effIdentify                 = 22,
   effGetChunk                 = 23,
   effSetChunk                 = 24,
   effProcessEvents            = 25,
   effCanBeAutomated           = 26,
   effString2Parameter         = 27,
   effGetProgramNameIndexed    = 29,
   effGetInputProperties       = 33,
   effGetOutputProperties      = 34,
   effGetPlugCategory          = 35,
   effOfflineNotify            = 38,
   effOfflinePrepare           = 39,
   effOfflineRun               = 40,
   effProcessVarIo             = 41,
   effSetSpeakerArrangement    = 42,
   effSetBypass                = 44,
   effGetEffectName            = 45,
   effGetVendorString          = 47,
   effGetProductString         = 48,
   effGetVendorVersion         = 49,
   effVendorSpecific           = 50,
   effCanDo                    = 51,
   effGetTailSize              = 52,
   effGetParameterProperties   = 56,
   effGetVstVersion            = 58,
   effEditKeyDown              = 59,
   effEditKeyUp                = 60,
   effSetEditKnobMode          = 61,
   effGetMidiProgramName       = 62,
   effGetCurrentMidiProgram    = 63,
   effGetMidiProgramCategory   = 64,
   effHasMidiProgramsChanged   = 65,
   effGetMidiKeyName           = 66,
   effBeginSetProgram          = 67,
   effEndSetProgram            = 68,
   effGetSpeakerArrangement    = 69,
   effShellGetNextPlugin       = 70,
   effStartProcess             = 71,
   effStopProcess              = 72,
   effSetTotalSampleToProcess  = 73,
   effSetPanLaw                = 74,
   effBeginLoadBank            = 75,
   effBeginLoadProgram         = 76,
   effSetProcessPrecision      = 77,
   effGetNumMidiInputChannels  = 78,
   effGetNumMidiOutputChannels = 79,
};

// Opcodes the effect sends to the host callback.
enum HostOpcodes : int32_t {
   hostOpAutomate                    = 0,
   hostOpVersion                     = 1,
   hostOpCurrentId                   = 2,
   hostOpIdle                        = 3,
   hostOpPinConnected                = 4,
   hostOpWantMidi                    = 6,
   hostOpGetTime                     = 7,
   hostOpProcessEvents               = 8,
   hostOpTempoAt                     = 10,
   hostOpGetNumAutomatableParameters = 11,
   hostOpGetParameterQuantization    = 12,
   hostOpIOChanged                   = 13,
   hostOpNeedIdle                    = 14,
   hostOpSizeWindow                  = 15,
   hostOpGetSampleRate               = 16,
   hostOpGetBlockSize                = 17,
   hostOpGetInputLatency             = 18,
   hostOpGetOutputLatency            = 19,
   hostOpGetPreviousPlug             = 20,
   hostOpGetNextPlug                 = 21,
   hostOpWillReplaceOrAccumulate     = 22,
   hostOpGetCurrentProcessLevel      = 23,
   hostOpGetAutomationState          = 24,
   hostOpOfflineStart                = 25,
   hostOpOfflineRead                 = 26,
   hostOpOfflineWrite                = 27,
   hostOpOfflineGetCurrentPass       = 28,
   hostOpOfflineGetCurrentMetaPass   = 29,
   hostOpSetOutputSampleRate         = 30,
   hostOpGetOutputSpeakerArrangement = 31,
   hostOpGetVendorString             = 32,
   hostOpGetProductString            = 33,
   hostOpGetVendorVersion            = 34,
   hostOpVendorSpecific              = 35,
   hostOpCanDo                       = 37,
   hostOpGetLanguage                 = 38,
   hostOpOpenWindow                  = 39,
   hostOpCloseWindow                 = 40,
   hostOpGetDirectory                = 41,
   hostOpUpdateDisplay               = 42,
   hostOpBeginEdit                   = 43,
   hostOpEndEdit                     = 44,
   hostOpOpenFileSelector            = 45,
   hostOpCloseFileSelector           = 46,
   hostOpEditFile                    = 47,
   hostOpGetChunkFile                = 48,
   hostOpGetInputSpeakerArrangement  = 49,
};

// The entry function every host looks up.
extern "C" AEffect* VSTPluginMain(HostCallback host);

#endif
