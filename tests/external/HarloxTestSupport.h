// Shared pieces of the ORVIK_harlox import/export tests.
#ifndef HARLOX_TEST_SUPPORT_H
#define HARLOX_TEST_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <jansson.h>

#include "harlox_utils.h"
#include "automation/VexoplanWatcher.h"
#include "../../tools/projectmaker/ProjectBuilder.h"
#include "TestSupport.h"

namespace harloxtest {

static const char EMPTY_DOCUMENT[] = "{\n    \"nodes\": {},\n    \"sets\": {}\n}";

inline std::string ReadFile(const std::string& path)
{
   return plovex_test::ReadFileText(path);
}

inline bool WriteFile(const std::string& path, const std::string& bytes)
{
   return projectmaker::WriteBytes(path.c_str(), (const plovex::uint8*) bytes.data(), (plovex::uint32) bytes.size());
}

// A directory of its own for each test, removed afterwards.
class TempDir
{
public:
   TempDir()
   {
      char tmpl[]   = "/tmp/harlox_test_XXXXXX";
      const char* d = mkdtemp(tmpl);
      _path         = d ? d : "/tmp";
   }
   ~TempDir()
   {
      std::string cmd = "rm -rf '" + _path + "'";
      (void) system(cmd.c_str());
   }
   std::string operator/(const std::string& name) const { return _path + "/" + name; }
   const std::string& Path() const { return _path; }

private:
   std::string _path;
};

// The text "write_map" writes for a document.
inline std::string DumpText(const json_t* root)
{
   char* s       = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
   std::string r = s ? s : "";
   free(s);
   return r;
}

inline std::string ExportText(zarn::VexoplanWatcher& w)
{
   json_t* root = json_object();
   LoadInJsonFromWatcher(root, w);
   const std::string r = DumpText(root);
   json_decref(root);
   return r;
}

// A watcher that also writes down every callback it gets, in order.
class RecordingWatcher : public zarn::VexoplanWatcher
{
public:
   RecordingWatcher(plovex::uint32 id = 0)
      : zarn::VexoplanWatcher(id, nullptr)
   {}

   virtual void AutomationUpdateBatchBeginning() override
   {
      calls.push_back("begin");
      zarn::VexoplanWatcher::AutomationUpdateBatchBeginning();
   }
   virtual void AutomationEntryUpdated(const plovex::String& path, const plovex::MessageRef& record) override
   {
      calls.push_back(std::string(record() ? "update " : "remove ") + path());
      zarn::VexoplanWatcher::AutomationEntryUpdated(path, record);
   }
   virtual void AutomationUpdateBatchEnding() override
   {
      calls.push_back("end");
      zarn::VexoplanWatcher::AutomationUpdateBatchEnding();
   }

   std::vector<std::string> calls;
};

inline bool WriteProjectFile(const std::string& path, const std::vector<projectmaker::MapSpec>& maps)
{
   plovex::MessageRef p = projectmaker::BuildProject(maps);
   return (p()) && (projectmaker::WriteProject(path.c_str(), *p()));
}

inline std::string CompressedProjectBytes(const std::vector<projectmaker::MapSpec>& maps)
{
   plovex::MessageRef p = projectmaker::BuildProject(maps);
   if (p() == nullptr) return std::string();
   plovex::ByteBufferRef b = projectmaker::CompressMessage(*p());
   return b() ? std::string((const char*) b()->GetBuffer(), b()->GetNumBytes()) : std::string();
}

}  // namespace harloxtest

#endif
