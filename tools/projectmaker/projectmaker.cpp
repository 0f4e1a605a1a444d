// projectmaker: writes sound-system project files for tests and the demo.
//
//   projectmaker OUT example [MAP]          the three-node example map
//   projectmaker OUT ring N [MAP]           N speakers around a virtual centre
//   projectmaker OUT grid NODES LINKS [MAP] a large generated map
//   projectmaker OUT several                maps 0 (example), 1 (ring of 8), 2 (empty)
//   projectmaker OUT demo                   maps 0 (ring of 8 with a sub) and 1 (ring of 16 with a sub)
//   projectmaker OUT truncated BYTES        the example project cut after BYTES bytes
//   projectmaker OUT flipped OFFSET         the example project with one byte inverted
//   projectmaker OUT badmagic               the example project with a wrong magic
//   projectmaker OUT uncompressed           the example project flattened but not compressed
//   projectmaker OUT emptyref               map 0 whose "kids" and one node field hold no message
//   projectmaker OUT deep DEPTH             map 0 with a chain of DEPTH nested messages
//   projectmaker OUT trajectory             map 0 (example) and trajectory 0 with three points
//   projectmaker OUT colliding N [MAP]      N speakers whose IDs share one bucket of seed-0 tables
//   projectmaker OUT random N [MAP]         N speakers under pseudo-random IDs
//   projectmaker OUT amplify COUNT          the example project plus COUNT empty nested messages,
//                                           streamed, so a small file stands for a huge tree
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "ProjectBuilder.h"
#include "zlib/ZLibCodec.h"
#include "system/SetupSystem.h"

using namespace projectmaker;

static int Usage();

static void PutLE32(uint8* p, uint32 v)
{
   p[0] = (uint8) v;
   p[1] = (uint8) (v >> 8);
   p[2] = (uint8) (v >> 16);
   p[3] = (uint8) (v >> 24);
}

// The project (flat) with one more top-level field, "junk", holding (count) empty messages,
// compressed as one independent buffer without ever holding the inflated bytes whole.
static int WriteAmplified(const char* path, const plovex::ByteBuffer& flat, uint32 count)
{
   static const uint8 EMPTY_ITEM[16] = {12, 0, 0, 0, 0x30, 0x30, 0x4D, 0x50,
                                        0,  0, 0, 0, 0,    0,    0,    0};  // size, then "PM00", what 0, no fields
   uint8 entry[4 + 5 + 8];
   PutLE32(entry, 5);
   memcpy(entry + 4, "junk", 5);
   PutLE32(entry + 9, plovex::B_MESSAGE_TYPE);
   const uint64 payload = (uint64) count * sizeof(EMPTY_ITEM);
   const uint64 total   = (uint64) flat.GetNumBytes() + sizeof(entry) + payload;
   if ((payload > 0xFFFFFFFFull) || (total > 0xFFFFFFFFull) || (flat.GetNumBytes() < 12)) return Usage();
   PutLE32(entry + 13, (uint32) payload);

   std::vector<uint8> head(flat.GetBuffer(), flat.GetBuffer() + flat.GetNumBytes());
   PutLE32(&head[8], (uint32) (head[8] | (head[9] << 8) | (head[10] << 16) | (head[11] << 24)) + 1);

   FILE* f = fopen(path, "wb");
   if (f == nullptr) return 1;
   uint8 magic[8];
   PutLE32(magic, plovex::ZLIB_CODEC_HEADER_INDEPENDENT);
   PutLE32(magic + 4, (uint32) total);
   bool ok = (fwrite(magic, 1, sizeof(magic), f) == sizeof(magic));

   z_stream zs;
   memset(&zs, 0, sizeof(zs));
   if (deflateInit(&zs, 9) != Z_OK)
   {
      fclose(f);
      return 1;
   }
   std::vector<uint8> out(1 << 16), chunk;
   auto feed = [&](const uint8* bytes, size_t n, int flush) {
      zs.next_in  = const_cast<uint8*>(bytes);
      zs.avail_in = (uInt) n;
      do {
         zs.next_out  = out.data();
         zs.avail_out = (uInt) out.size();
         if (deflate(&zs, flush) == Z_STREAM_ERROR)
         {
            ok = false;
            return;
         }
         const size_t got = out.size() - zs.avail_out;
         if (fwrite(out.data(), 1, got, f) != got)
         {
            ok = false;
            return;
         }
      } while ((zs.avail_in > 0) || (zs.avail_out == 0));
   };
   feed(head.data(), head.size(), Z_NO_FLUSH);
   feed(entry, sizeof(entry), Z_NO_FLUSH);
   for (uint32 i = 0; i < 4096; i++) chunk.insert(chunk.end(), EMPTY_ITEM, EMPTY_ITEM + sizeof(EMPTY_ITEM));
   for (uint32 left = count; (ok) && (left > 0);)
   {
      const uint32 n = (left < 4096) ? left : 4096;
      feed(chunk.data(), (size_t) n * sizeof(EMPTY_ITEM), Z_NO_FLUSH);
      left -= n;
   }
   feed(nullptr, 0, Z_SYNC_FLUSH);
   deflateEnd(&zs);
   ok = (fclose(f) == 0) && (ok);
   if (ok == false) fprintf(stderr, "projectmaker: could not write %s\n", path);
   return ok ? 0 : 1;
}

static int Usage()
{
   fprintf(
      stderr,
      "usage: projectmaker OUT example|ring|grid|several|demo|truncated|flipped|badmagic|uncompressed|emptyref|deep|trajectory|colliding|random|amplify [args]\n");
   return 2;
}

static uint32 ArgU32(int argc, char** argv, int i, uint32 def)
{
   return (i < argc) ? (uint32) strtoul(argv[i], nullptr, 10) : def;
}

static int WriteOrFail(const char* path, const plovex::MessageRef& project)
{
   if ((project() == nullptr) || (WriteProject(path, *project()) == false))
   {
      fprintf(stderr, "projectmaker: could not write %s\n", path);
      return 1;
   }
   return 0;
}

static int WriteBufOrFail(const char* path, const uint8* bytes, uint32 numBytes)
{
   if (WriteBytes(path, bytes, numBytes) == false)
   {
      fprintf(stderr, "projectmaker: could not write %s\n", path);
      return 1;
   }
   return 0;
}

int main(int argc, char** argv)
{
   plovex::CompleteSetupSystem css;
   if (argc < 3) return Usage();
   const char* out  = argv[1];
   const char* kind = argv[2];

   std::vector<MapSpec> maps;
   if (strcmp(kind, "example") == 0)
   {
      maps.push_back(ExampleMap(ArgU32(argc, argv, 3, 0)));
      return WriteOrFail(out, BuildProject(maps));
   }
   if (strcmp(kind, "ring") == 0)
   {
      const uint32 n = ArgU32(argc, argv, 3, 8);
      if (n < 3) return Usage();
      maps.push_back(RingMap(ArgU32(argc, argv, 4, 0), n));
      return WriteOrFail(out, BuildProject(maps));
   }
   if (strcmp(kind, "grid") == 0)
   {
      const uint32 n = ArgU32(argc, argv, 3, 100);
      if (n == 0) return Usage();
      maps.push_back(GridMap(ArgU32(argc, argv, 5, 0), n, ArgU32(argc, argv, 4, 0)));
      return WriteOrFail(out, BuildProject(maps));
   }
   if ((strcmp(kind, "colliding") == 0) || (strcmp(kind, "random") == 0))
   {
      const uint32 n = ArgU32(argc, argv, 3, 20000);
      if ((n == 0) || (n > 200000)) return Usage();
      const uint32 map = ArgU32(argc, argv, 4, 0);
      maps.push_back((kind[0] == 'c') ? CollidingIDMap(map, n) : RandomIDMap(map, n));
      return WriteOrFail(out, BuildProject(maps));
   }
   if (strcmp(kind, "several") == 0)
   {
      maps.push_back(ExampleMap(0));
      maps.push_back(RingMap(1, 8));
      MapSpec empty;
      empty.id   = 2;
      empty.name = "empty";
      maps.push_back(empty);
      return WriteOrFail(out, BuildProject(maps));
   }
   if (strcmp(kind, "demo") == 0)
   {
      maps.push_back(RingMap(0, 8));
      maps.push_back(RingMap(1, 16));
      return WriteOrFail(out, BuildProject(maps));
   }
   if (strcmp(kind, "trajectory") == 0)
   {
      maps.push_back(ExampleMap(0));
      std::vector<TrajSpec> trajs(1);
      trajs[0].id        = 0;
      trajs[0].withIndex = true;
      TrajPointSpec p0 = {5, 0.0f, 1.0f, 2500000}, p1 = {6, 0.5f, 0.5f, 999999}, p2 = {7, 1.0f, 0.0f, 0};
      trajs[0].points.push_back(p0);
      trajs[0].points.push_back(p1);
      trajs[0].points.push_back(p2);
      return WriteOrFail(out, BuildProject(maps, trajs));
   }

   // The damaged variants all start from the example project.
   maps.push_back(ExampleMap(0));
   plovex::MessageRef project = BuildProject(maps);
   if (project() == nullptr) return 1;

   if (strcmp(kind, "amplify") == 0)
   {
      plovex::ByteBufferRef flat = project()->FlattenToByteBuffer();
      return flat() ? WriteAmplified(out, *flat(), ArgU32(argc, argv, 3, 1000000)) : 1;
   }
   if (strcmp(kind, "uncompressed") == 0)
   {
      plovex::ByteBufferRef flat = project()->FlattenToByteBuffer();
      return flat() ? WriteBufOrFail(out, flat()->GetBuffer(), flat()->GetNumBytes()) : 1;
   }
   if (strcmp(kind, "emptyref") == 0)
   {
      // A field of type message with no item at all: the reader keeps it as an empty field.
      plovex::MessageRef map0 = project()
                                   ->GetMessage("project")()
                                   ->GetMessage("kids")()
                                   ->GetMessage("maps")()
                                   ->GetMessage("kids")()
                                   ->GetMessage("0");
      plovex::MessageRef nodesKids = map0()->GetMessage("kids")()->GetMessage("nodes")()->GetMessage("kids");
      (void) nodesKids()->GetOrCreateArray("77", plovex::B_MESSAGE_TYPE);
      plovex::MessageRef sets = map0()->GetMessage("kids")()->GetMessage("sets");
      (void) sets()->RemoveName("kids");
      (void) sets()->GetOrCreateArray("kids", plovex::B_MESSAGE_TYPE);
      return WriteOrFail(out, project);
   }
   if (strcmp(kind, "deep") == 0)
   {
      const uint32 depth          = ArgU32(argc, argv, 3, 300);
      plovex::MessageRef map0Kids = project()
                                       ->GetMessage("project")()
                                       ->GetMessage("kids")()
                                       ->GetMessage("maps")()
                                       ->GetMessage("kids")()
                                       ->GetMessage("0")()
                                       ->GetMessage("kids");
      plovex::MessageRef cur = map0Kids;
      for (uint32 i = 0; (i < depth) && (cur()); i++)
      {
         plovex::MessageRef next = plovex::GetMessageFromPool();
         if (next() == nullptr) return 1;
         (void) cur()->AddMessage((i % 2) ? "kids" : "deeper", next);
         cur = next;
      }
      return WriteOrFail(out, project);
   }

   plovex::ByteBufferRef buf = CompressMessage(*project());
   if (buf() == nullptr) return 1;
   uint8* b       = buf()->GetBuffer();
   const uint32 n = buf()->GetNumBytes();
   if (strcmp(kind, "truncated") == 0)
   {
      const uint32 keep = ArgU32(argc, argv, 3, n / 2);
      return WriteBufOrFail(out, b, (keep < n) ? keep : n);
   }
   if (strcmp(kind, "flipped") == 0)
   {
      const uint32 off = ArgU32(argc, argv, 3, n / 2);
      if (off < n) b[off] = (uint8) ~b[off];
      return WriteBufOrFail(out, b, n);
   }
   if (strcmp(kind, "badmagic") == 0)
   {
      memcpy(b, "zlix", 4);
      return WriteBufOrFail(out, b, n);
   }
   return Usage();
}
