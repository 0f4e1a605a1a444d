// The Pd class ORVIK_harlox: object record, methods and reports.
#ifndef ORVIK_HARLOX_H
#define ORVIK_HARLOX_H

#include <m_pd.h>
#include <jansson.h>

#include "support/PlovexSupport.h"

namespace zarn {
class VexoplanWatcher;
}

// Size of the host's path buffers for the file search and the name resolution.
#define VEXO_PATH_BUFFER_SIZE 1000

typedef struct _vexo_harlox
{
   t_object obj;
   t_canvas* canvas;  // not owned
   t_outlet* outlet;
   t_symbol* project_path;  // null until a file search succeeded
   plovex::int32 map_id;
   zarn::VexoplanWatcher* watcher;  // owned
   json_t* json_root;               // one reference held; null until a project was found
} t_vexo_harlox;

extern t_class* vexo_harlox_class;

extern "C" {
// The only entry the host calls.
__attribute__((visibility("default"))) void ORVIK_harlox_setup(void);
}

void* vexo_new(t_symbol* s, int argc, t_atom* argv);
void vexo_free(t_vexo_harlox* x);

void vexo_read_project(t_vexo_harlox* x, t_symbol* s);
void vexo_do_read_project(t_vexo_harlox* x, const t_symbol* s);
void vexo_map(t_vexo_harlox* x, t_floatarg f);
void vexo_write_map(t_vexo_harlox* x, t_symbol* s);
void vexo_do_write_map(t_vexo_harlox* x, t_symbol* s);
void vexo_init_project(t_vexo_harlox* x);

void vexo_read_report(t_vexo_harlox* x, bool ok, int kind);
void vexo_write_report(t_vexo_harlox* x, t_symbol* name, bool ok, int kind);

// The "map" number rule: truncation towards zero, INT32_MIN for what does not fit.
plovex::int32 vexo_map_number(t_floatarg f);

#endif
