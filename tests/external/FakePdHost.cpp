#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "FakePdHost.h"
#include <g_canvas.h>

struct _class
{
   size_t size;
};

struct _outlet
{
   int unused;
};

namespace fakepd {

Host& TheHost()
{
   static Host h;
   return h;
}

void Reset(const std::string& patchDir)
{
   Host& h    = TheHost();
   h.patchDir = patchDir;
   h.outlet.clear();
   h.console.clear();
   h.openDescriptors    = 0;
   h.failNextAllocation = false;
}

}  // namespace fakepd

using fakepd::TheHost;

extern "C" {

t_symbol* gensym(const char* s)
{
   // Interned for the life of the process, as the host does.
   static std::map<std::string, t_symbol*>* table = new std::map<std::string, t_symbol*>;
   t_symbol*& sym                                 = (*table)[s];
   if (sym == nullptr)
   {
      sym          = new t_symbol;
      sym->s_name  = strdup(s);
      sym->s_thing = nullptr;
      sym->s_next  = nullptr;
   }
   return sym;
}

t_class* class_new(t_symbol* name, t_newmethod newmethod, t_method freemethod, size_t size, int flags, t_atomtype arg1,
                   ...)
{
   (void) name;
   (void) flags;
   (void) arg1;
   static t_class c;
   c.size               = size;
   TheHost().creator    = newmethod;
   TheHost().destructor = freemethod;
   TheHost().recordSize = size;
   return &c;
}

void class_addmethod(t_class* c, t_method fn, t_symbol* sel, t_atomtype arg1, ...)
{
   (void) c;
   (void) arg1;
   TheHost().methods[sel->s_name] = fn;
}

void class_sethelpsymbol(t_class* c, t_symbol* s)
{
   (void) c;
   TheHost().helpSymbol = s->s_name;
}

void post(const char* fmt, ...)
{
   char buf[1000];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   TheHost().console.push_back(buf);
}

t_pd* pd_new(t_class* cls)
{
   if (TheHost().failNextAllocation)
   {
      TheHost().failNextAllocation = false;
      return nullptr;
   }
   t_pd* x = (t_pd*) calloc(1, cls->size);
   *x      = cls;
   return x;
}

t_glist* canvas_getcurrent(void)
{
   static char canvas[64];
   return (t_glist*) canvas;
}

t_outlet* outlet_new(t_object* owner, t_symbol* s)
{
   (void) owner;
   (void) s;
   static t_outlet o;
   return &o;
}

void outlet_anything(t_outlet* x, t_symbol* s, int argc, t_atom* argv)
{
   (void) x;
   std::string line = s->s_name;
   for (int i = 0; i < argc; i++)
   {
      char buf[64];
      if (argv[i].a_type == A_FLOAT) snprintf(buf, sizeof(buf), "%g", argv[i].a_w.w_float);
      else if (argv[i].a_type == A_SYMBOL) snprintf(buf, sizeof(buf), "%s", argv[i].a_w.w_symbol->s_name);
      else snprintf(buf, sizeof(buf), "?");
      line += std::string(" ") + buf;
   }
   TheHost().outlet.push_back(line);
}

int canvas_open(const t_canvas* x, const char* name, const char* ext, char* dirresult, char** nameresult,
                unsigned int size, int bin)
{
   (void) x;
   (void) bin;
   const std::string full = (name[0] == '/') ? std::string(name) + ext : TheHost().patchDir + "/" + name + ext;
   const int fd           = open(full.c_str(), O_RDONLY);
   if (fd < 0) return -1;
   // The directory, then the file name, both inside the caller's buffer.
   const size_t slash    = full.rfind('/');
   const std::string dir = full.substr(0, slash), file = full.substr(slash + 1);
   if (dir.size() + 1 + file.size() + 1 > size)
   {
      close(fd);
      return -1;
   }
   memcpy(dirresult, dir.c_str(), dir.size() + 1);
   memcpy(dirresult + dir.size() + 1, file.c_str(), file.size() + 1);
   *nameresult = dirresult + dir.size() + 1;
   TheHost().openDescriptors++;
   return fd;
}

int canvas_path_iterate(const t_canvas* x, t_canvas_path_iterator fun, void* user_data)
{
   (void) x;
   TheHost().searchedDirectories++;
   return (fun(TheHost().patchDir.c_str(), user_data) == 0) ? 0 : 1;
}

void canvas_makefilename(const t_glist* c, const char* file, char* result, int resultsize)
{
   (void) c;
   const std::string full = (file[0] == '/') ? std::string(file) : TheHost().patchDir + "/" + file;
   snprintf(result, (size_t) resultsize, "%s", full.c_str());
}

int sys_close(int fd)
{
   TheHost().openDescriptors--;
   return close(fd);
}

}  // extern "C"
