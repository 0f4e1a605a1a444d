// The two outlet reports: "map read 1|0" after a load, "mapA write <name> 1|0" after a write.
#include "orvik_harlox.h"

void vexo_read_report(t_vexo_harlox* x, bool ok, int kind)
{
   t_atom a[2];
   SETSYMBOL(&a[0], gensym("read"));
   SETFLOAT(&a[1], ok ? 1 : 0);
   outlet_anything(x->outlet, gensym((kind == 0) ? "map" : "trajectory"), 2, a);
}

void vexo_write_report(t_vexo_harlox* x, t_symbol* name, bool ok, int kind)
{
   t_atom a[3];
   SETSYMBOL(&a[0], gensym("write"));
   SETSYMBOL(&a[1], name);
   SETFLOAT(&a[2], ok ? 1 : 0);
   outlet_anything(x->outlet, gensym((kind == 0) ? "mapA" : "trajectory"), 3, a);
}
