// The few Pd host calls ORVIK_harlox makes, answered in-process, so the class runs
// under the sanitizers' leak checker (the real pd cannot run with it).
#ifndef HARLOX_FAKE_PD_HOST_H
#define HARLOX_FAKE_PD_HOST_H

#include <map>
#include <string>
#include <vector>

#include <m_pd.h>

namespace fakepd {

struct Host
{
   std::string patchDir;                     // where canvas_open and canvas_makefilename look
   std::vector<std::string> outlet;          // every outlet message as "selector atom atom ..."
   std::vector<std::string> console;         // every post()
   std::map<std::string, t_method> methods;  // by selector, as registered
   t_newmethod creator = nullptr;
   t_method destructor = nullptr;
   size_t recordSize   = 0;
   std::string helpSymbol;
   int openDescriptors     = 0;  // opened by canvas_open and not yet closed
   int searchedDirectories = 0;  // walks of canvas_path_iterate
   bool failNextAllocation = false;
};

Host& TheHost();
void Reset(const std::string& patchDir);

}  // namespace fakepd

#endif
