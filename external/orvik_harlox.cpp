// Setup, creator and destructor of ORVIK_harlox.
#include <new>

#include "orvik_harlox.h"

#include "automation/VexoplanWatcher.h"

t_class* vexo_harlox_class = nullptr;

void* vexo_new(t_symbol* s, int argc, t_atom* argv)
{
   (void) s;
   (void) argc;
   (void) argv;  // creation arguments are ignored
   t_vexo_harlox* x = (t_vexo_harlox*) pd_new(vexo_harlox_class);
   if (x == nullptr) return nullptr;
   x->canvas       = canvas_getcurrent();
   x->outlet       = outlet_new(&x->obj, nullptr);
   x->project_path = nullptr;
   x->map_id       = 0;
   x->watcher      = new (std::nothrow) zarn::VexoplanWatcher(0, nullptr);
   x->json_root    = nullptr;
   if (x->watcher == nullptr) PLOVEX_WARN_OUT_OF_MEMORY;  // loads then fail until a watcher can be made
   return x;
}

void vexo_free(t_vexo_harlox* x)
{
   delete x->watcher;
   x->watcher = nullptr;
   if (x->json_root) json_decref(x->json_root);
   x->json_root = nullptr;
}

extern "C" void ORVIK_harlox_setup(void)
{
   vexo_harlox_class =
      class_new(gensym("ORVIK_harlox"), (t_newmethod) (void (*)(void)) vexo_new, (t_method) (void (*)(void)) vexo_free,
                sizeof(t_vexo_harlox), CLASS_DEFAULT, A_GIMME, 0);
   class_addmethod(vexo_harlox_class, (t_method) (void (*)(void)) vexo_read_project, gensym("read_project"), A_DEFSYM,
                   0);
   class_addmethod(vexo_harlox_class, (t_method) (void (*)(void)) vexo_map, gensym("map"), A_FLOAT, 0);
   class_addmethod(vexo_harlox_class, (t_method) (void (*)(void)) vexo_write_map, gensym("write_map"), A_DEFSYM, 0);
   class_sethelpsymbol(vexo_harlox_class, gensym("ORVIK_harlox-help"));
   post("ORVIK_harlox: Vexoplan map reader");
   post("ORVIK_harlox: read_project <file>, map <number>, write_map <file>");
}
