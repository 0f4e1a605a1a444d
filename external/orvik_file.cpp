// The methods "read_project", "map" and "write_map".
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>
#include <new>

#include "orvik_harlox.h"
#include <g_canvas.h>  // canvas_path_iterate; needs m_pd.h first
#include "harlox_utils.h"

#include "automation/VexoplanWatcher.h"

plovex::int32 vexo_map_number(t_floatarg f)
{
   const double d = (double) f;
   if ((d > -2147483649.0) && (d < 2147483648.0)) return (plovex::int32) d;  // truncates towards zero
   return (plovex::int32) 0x80000000u;                                       // too large, too small or not a number
}

// Every load starts from a new, empty watcher and an emptied document.
static bool vexo_reset_map(t_vexo_harlox* x)
{
   delete x->watcher;
   x->watcher = new (std::nothrow) zarn::VexoplanWatcher((plovex::uint32) x->map_id, nullptr);
   if (x->watcher == nullptr) PLOVEX_WARN_OUT_OF_MEMORY;

   if ((x->json_root == nullptr) || (json_object_clear(x->json_root) == -1))
   {
      if (x->json_root) json_decref(x->json_root);
      x->json_root = json_object();
   }
   return (x->watcher != nullptr) && (x->json_root != nullptr);
}

// Loads the stored path into the current watcher and rebuilds the document.
static bool vexo_load_and_export(t_vexo_harlox* x)
{
   if ((x->watcher == nullptr) || (x->json_root == nullptr) || (x->project_path == nullptr)) return false;
   const bool ok = LoadProjectFile(*x->watcher, x->project_path->s_name, (plovex::uint32) x->map_id);
   LoadInJsonFromWatcher(x->json_root, *x->watcher);  // also after a failure: empty tables
   return ok;
}

namespace {

// One file search: the first directory in which the name opens decides.
struct ProjectSearch
{
   const char* name;
   char path[2 * VEXO_PATH_BUFFER_SIZE];
   bool found;    // (path) names a regular file
   bool decided;  // the name opened somewhere (as a regular file or not)
};

}  // namespace

// Opens without blocking: a FIFO is met, answered "not a project", and never waited on.
static void TryCandidate(ProjectSearch& ps, const char* candidate)
{
   const int fd = open(candidate, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
   if (fd < 0) return;  // not here: the search goes on, as the host's does
   struct stat st;
   ps.decided = true;
   ps.found   = ((fstat(fd, &st) == 0) && (S_ISREG(st.st_mode)));
   (void) close(fd);
   if (ps.found) snprintf(ps.path, sizeof(ps.path), "%s", candidate);
}

static int TryDirectory(const char* dir, void* userData)
{
   ProjectSearch& ps = *static_cast<ProjectSearch*>(userData);
   char candidate[2 * VEXO_PATH_BUFFER_SIZE];
   const int len = snprintf(candidate, sizeof(candidate), "%s/%s", dir, ps.name);
   if ((len > 0) && ((size_t) len < VEXO_PATH_BUFFER_SIZE))
      TryCandidate(ps, candidate);  // what the host's buffer holds
   return ps.decided ? 0 : 1;       // 0 ends the walk
}

// The host's search (an absolute name as it is, else the patch's directory, then the search
// path), made by us so that what the name resolves to can be looked at before it is read.
static bool vexo_find_project(t_vexo_harlox* x, const char* name, char (&path)[2 * VEXO_PATH_BUFFER_SIZE])
{
   ProjectSearch ps;
   ps.name    = name;
   ps.path[0] = '\0';
   ps.found = ps.decided = false;
   if (strlen(name) >= VEXO_PATH_BUFFER_SIZE) return false;  // the host's buffers would not hold it
   if (name[0] == '/') TryCandidate(ps, name);
   else (void) canvas_path_iterate(x->canvas, TryDirectory, &ps);
   if (ps.found == false) return false;
   memcpy(path, ps.path, sizeof(path));
   return true;
}

void vexo_do_read_project(t_vexo_harlox* x, const t_symbol* s)
{
   if ((s == nullptr) || (s == gensym("")))
   {
      vexo_read_report(x, false, 0);
      return;
   }

   char path[2 * VEXO_PATH_BUFFER_SIZE];
   if (vexo_find_project(x, s->s_name, path) == false)
   {
      vexo_read_report(x, false, 0);
      return;
   }

   x->project_path = gensym(path);  // kept even when the load below fails
   bool ok         = vexo_reset_map(x);
   ok              = vexo_load_and_export(x) && (ok);
   vexo_read_report(x, ok, 0);
}

void vexo_read_project(t_vexo_harlox* x, t_symbol* s)
{
   vexo_do_read_project(x, s);
}

void vexo_map(t_vexo_harlox* x, t_floatarg f)
{
   x->map_id = vexo_map_number(f);
   if (x->project_path == nullptr) return;  // only remembered for the next load

   bool ok = vexo_reset_map(x);
   ok      = vexo_load_and_export(x) && (ok);
   vexo_read_report(x, ok, 0);
}

// The umask, read without changing it (umask() would, for a moment, for every thread).
static mode_t CurrentUmask()
{
   mode_t mask = 022;
   FILE* f     = fopen("/proc/self/status", "re");
   if (f == nullptr) return mask;
   char line[128];
   while (fgets(line, sizeof(line), f))
   {
      unsigned int m;
      if (sscanf(line, "Umask: %o", &m) == 1)
      {
         mask = (mode_t) (m & 0777);
         break;
      }
   }
   fclose(f);
   return mask;
}

// Writes the document beside (target) and renames it over (target) only once it is complete, so
// a write that fails part way leaves the previous file as it was.
static bool vexo_write_file_safely(json_t* root, const char* target)
{
   // A link is written through, as before: the file it names is the one replaced.
   char resolved[PATH_MAX];
   struct stat st;
   const bool exists = (stat(target, &st) == 0);
   if (exists)
   {
      if (S_ISREG(st.st_mode) == false) return false;  // a FIFO, a device or a directory is not a map file
      struct stat lst;
      if ((lstat(target, &lst) == 0) && (S_ISLNK(lst.st_mode)))
      {
         if (realpath(target, resolved) == nullptr) return false;
         target = resolved;
      }
   }

   const char* slash = strrchr(target, '/');
   char temp[PATH_MAX];
   const int len = (slash != nullptr)
                      ? snprintf(temp, sizeof(temp), "%.*s/.%s.XXXXXX", (int) (slash - target), target, slash + 1)
                      : snprintf(temp, sizeof(temp), ".%s.XXXXXX", target);
   if ((len < 0) || ((size_t) len >= sizeof(temp))) return false;

   const int fd = mkstemp(temp);
   if (fd < 0) return false;
   const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
   bool ok           = (fchmod(fd, mode) == 0);
   ok                = ok && (DumpJsonToFd(root, fd, HARLOX_JSON_DUMP_FLAGS) == 0);
   ok                = ok && (fsync(fd) == 0);
   ok                = (close(fd) == 0) && (ok);
   ok                = ok && (rename(temp, target) == 0);
   if (ok == false) (void) unlink(temp);
   return ok;
}

void vexo_do_write_map(t_vexo_harlox* x, t_symbol* s)
{
   if ((s == nullptr) || (s == gensym("")))
   {
      vexo_write_report(x, s ? s : gensym(""), false, 0);
      return;
   }

   // Without a document there is nothing to write: dumping it would only truncate the file.
   if (x->json_root == nullptr)
   {
      vexo_write_report(x, s, false, 0);
      return;
   }

   // One byte more than the host's buffer, so that a path that fills it exactly (999 characters
   // and the zero) is told apart from one that was cut to fit.
   char path[VEXO_PATH_BUFFER_SIZE + 1];
   canvas_makefilename(x->canvas, s->s_name, path, sizeof(path));
   path[sizeof(path) - 1] = '\0';
   if (strlen(path) >= VEXO_PATH_BUFFER_SIZE)
   {
      vexo_write_report(x, s, false, 0);
      return;
   }  // maybe cut short
   vexo_write_report(x, s, vexo_write_file_safely(x->json_root, path), 0);
}

void vexo_write_map(t_vexo_harlox* x, t_symbol* s)
{
   vexo_do_write_map(x, s);
}

void vexo_init_project(t_vexo_harlox* x)
{
   const bool ok = vexo_load_and_export(x);
   vexo_read_report(x, ok, 0);
}
