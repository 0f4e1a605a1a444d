// Project files of arbitrary bytes through the whole import and the JSON export.
// The first byte picks the road: odd means "the rest is the inflated tree, compress
// it first", so the fuzzer reaches the unflatten and the replay as well as the codec.
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <jansson.h>

#include "harlox_utils.h"
#include "automation/VexoplanWatcher.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace plovex;

// The project lives in an anonymous in-memory file, reached through its /proc path,
// so no run (not even one that crashes) leaves a file behind.
static int _scratchFd        = -1;
static char _scratchPath[64] = "";

static bool WriteScratch(const uint8* bytes, uint32 numBytes)
{
   if (_scratchFd < 0)
   {
      _scratchFd = memfd_create("project_fuzz", MFD_CLOEXEC);
      if (_scratchFd < 0) return false;
      snprintf(_scratchPath, sizeof(_scratchPath), "/proc/self/fd/%d", _scratchFd);
   }
   if (ftruncate(_scratchFd, 0) != 0) return false;
   uint32 done = 0;
   while (done < numBytes)
   {
      const ssize_t w = pwrite(_scratchFd, bytes + done, numBytes - done, (off_t) done);
      if (w <= 0) return false;
      done += (uint32) w;
   }
   return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, size_t size)
{
   if ((size == 0) || (size > (1u << 20))) return 0;
   const uint8 mode      = data[0];
   const uint8* body     = data + 1;
   const uint32 bodySize = (uint32) (size - 1);

   ByteBufferRef compressed;
   if (mode & 1)
   {
      compressed = DeflateByteBuffer(body, bodySize, 1);
      if (compressed() == nullptr) return 0;
      body = compressed()->GetBuffer();
   }
   const uint32 fileSize = compressed() ? compressed()->GetNumBytes() : bodySize;

   if (!WriteScratch(body, fileSize)) abort();  // nothing to fuzz without it: say so loudly

   // Map 0, and a map number taken from the input, as "map" would ask for.
   const uint32 maps[2] = {0, (uint32) (mode >> 1) % 4};
   for (uint32 m : maps)
   {
      zarn::VexoplanWatcher watcher(m, nullptr);
      const bool ok = LoadProjectFile(watcher, _scratchPath, m);
      json_t* root  = json_object();
      LoadInJsonFromWatcher(root, watcher);
      char* text = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
      if ((text == nullptr) || ((!ok) && (json_object_size(json_object_get(root, "nodes")) != 0))) abort();
      free(text);
      json_decref(root);
   }
   return 0;
}
