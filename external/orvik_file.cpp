// The methods "read_project", "map" and "write_map".
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <new>

#include "orvik_harlox.h"
#include "harlox_utils.h"

#include "automation/VexoplanWatcher.h"

plovex::int32 vexo_map_number(t_floatarg f)
{
   const double d = (double) f;
   if ((d > -2147483649.0)&&(d < 2147483648.0)) return (plovex::int32) d;  // truncates towards zero
   return (plovex::int32) 0x80000000u;  // too large, too small or not a number
}

// Every load starts from a new, empty watcher and an emptied document.
static bool vexo_reset_map(t_vexo_harlox* x)
{
   delete x->watcher;
   x->watcher = new (std::nothrow) zarn::VexoplanWatcher((plovex::uint32) x->map_id, NULL);
   if (x->watcher == NULL) PLOVEX_WARN_OUT_OF_MEMORY;

   if ((x->json_root == NULL)||(json_object_clear(x->json_root) == -1))
   {
      if (x->json_root) json_decref(x->json_root);
      x->json_root = json_object();
   }
   return (x->watcher != NULL)&&(x->json_root != NULL);
}

// Loads the stored path into the current watcher and rebuilds the document.
static bool vexo_load_and_export(t_vexo_harlox* x)
{
   if ((x->watcher == NULL)||(x->json_root == NULL)||(x->project_path == NULL)) return false;
   const bool ok = LoadProjectFile(*x->watcher, x->project_path->s_name, (plovex::uint32) x->map_id);
   LoadInJsonFromWatcher(x->json_root, *x->watcher);  // also after a failure: empty tables
   return ok;
}

void vexo_do_read_project(t_vexo_harlox* x, const t_symbol* s)
{
   if ((s == NULL)||(s == gensym(""))) {vexo_read_report(x, false, 0); return;}

   char dir[VEXO_PATH_BUFFER_SIZE];
   char* name = NULL;
   const int fd = canvas_open(x->canvas, s->s_name, "", dir, &name, sizeof(dir), 0);
   if (fd < 0) {vexo_read_report(x, false, 0); return;}
   sys_close(fd);  // the file is read later, by its path

   // The host leaves the directory and the name in one buffer; join them into our own.
   char path[2*VEXO_PATH_BUFFER_SIZE];
   const int len = snprintf(path, sizeof(path), "%s/%s", dir, (name != NULL) ? name : "");
   if ((name == NULL)||(len < 0)||((size_t) len >= sizeof(path))) {vexo_read_report(x, false, 0); return;}

   x->project_path = gensym(path);  // kept even when the load below fails
   bool ok = vexo_reset_map(x);
   ok = vexo_load_and_export(x)&&(ok);
   vexo_read_report(x, ok, 0);
}

void vexo_read_project(t_vexo_harlox* x, t_symbol* s)
{
   vexo_do_read_project(x, s);
}

void vexo_map(t_vexo_harlox* x, t_floatarg f)
{
   x->map_id = vexo_map_number(f);
   if (x->project_path == NULL) return;  // only remembered for the next load

   bool ok = vexo_reset_map(x);
   ok = vexo_load_and_export(x)&&(ok);
   vexo_read_report(x, ok, 0);
}

void vexo_do_write_map(t_vexo_harlox* x, t_symbol* s)
{
   if ((s == NULL)||(s == gensym(""))) {vexo_write_report(x, s ? s : gensym(""), false, 0); return;}

   // Without a document there is nothing to write: dumping it would only truncate the file.
   if (x->json_root == NULL) {vexo_write_report(x, s, false, 0); return;}

   char path[VEXO_PATH_BUFFER_SIZE];
   canvas_makefilename(x->canvas, s->s_name, path, sizeof(path));
   path[sizeof(path)-1] = '\0';
   if (strlen(path) >= sizeof(path)-1) {vexo_write_report(x, s, false, 0); return;}  // maybe cut short
   const bool ok = (json_dump_file(x->json_root, path, HARLOX_JSON_DUMP_FLAGS) == 0);
   vexo_write_report(x, s, ok, 0);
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
