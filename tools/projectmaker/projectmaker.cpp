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
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ProjectBuilder.h"
#include "system/SetupSystem.h"

using namespace projectmaker;


static int Usage()
{
   fprintf(stderr, "usage: projectmaker OUT example|ring|grid|several|demo|truncated|flipped|badmagic|uncompressed|emptyref|deep|trajectory [args]\n");
   return 2;
}

static uint32 ArgU32(int argc, char** argv, int i, uint32 def)
{
   return (i < argc) ? (uint32) strtoul(argv[i], NULL, 10) : def;
}

static int WriteOrFail(const char* path, const plovex::MessageRef& project)
{
   if ((project() == NULL)||(WriteProject(path, *project()) == false))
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
   if (strcmp(kind, "several") == 0)
   {
      maps.push_back(ExampleMap(0));
      maps.push_back(RingMap(1, 8));
      MapSpec empty;
      empty.id = 2;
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
      trajs[0].id = 0;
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
   if (project() == NULL) return 1;

   if (strcmp(kind, "uncompressed") == 0)
   {
      plovex::ByteBufferRef flat = project()->FlattenToByteBuffer();
      return flat() ? WriteBufOrFail(out, flat()->GetBuffer(), flat()->GetNumBytes()) : 1;
   }
   if (strcmp(kind, "emptyref") == 0)
   {
      // A field of type message with no item at all: the reader keeps it as an empty field.
      plovex::MessageRef map0 = project()->GetMessage("project")()->GetMessage("kids")()->GetMessage("maps")()->GetMessage("kids")()->GetMessage("0");
      plovex::MessageRef nodesKids = map0()->GetMessage("kids")()->GetMessage("nodes")()->GetMessage("kids");
      (void) nodesKids()->GetOrCreateArray("77", plovex::B_MESSAGE_TYPE);
      plovex::MessageRef sets = map0()->GetMessage("kids")()->GetMessage("sets");
      (void) sets()->RemoveName("kids");
      (void) sets()->GetOrCreateArray("kids", plovex::B_MESSAGE_TYPE);
      return WriteOrFail(out, project);
   }
   if (strcmp(kind, "deep") == 0)
   {
      const uint32 depth = ArgU32(argc, argv, 3, 300);
      plovex::MessageRef map0Kids = project()->GetMessage("project")()->GetMessage("kids")()->GetMessage("maps")()->GetMessage("kids")()->GetMessage("0")()->GetMessage("kids");
      plovex::MessageRef cur = map0Kids;
      for (uint32 i = 0; (i < depth)&&(cur()); i++)
      {
         plovex::MessageRef next = plovex::GetMessageFromPool();
         if (next() == NULL) return 1;
         (void) cur()->AddMessage((i%2) ? "kids" : "deeper", next);
         cur = next;
      }
      return WriteOrFail(out, project);
   }

   plovex::ByteBufferRef buf = CompressMessage(*project());
   if (buf() == NULL) return 1;
   uint8* b = buf()->GetBuffer();
   const uint32 n = buf()->GetNumBytes();
   if (strcmp(kind, "truncated") == 0)
   {
      const uint32 keep = ArgU32(argc, argv, 3, n/2);
      return WriteBufOrFail(out, b, (keep < n) ? keep : n);
   }
   if (strcmp(kind, "flipped") == 0)
   {
      const uint32 off = ArgU32(argc, argv, 3, n/2);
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
