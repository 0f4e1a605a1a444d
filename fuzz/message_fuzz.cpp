// Arbitrary bytes into Message::Unflatten.  Whatever the reader accepts must write out again
// and read back to an equal message, whose own written form is the same bytes; the dump and
// the checksum must cope with whatever was read.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message/Message.h"

using namespace plovex;

namespace {

void Check(bool ok)
{
   if (!ok) abort();
}

std::vector<uint8> Flat(const Message& m)
{
   std::vector<uint8> b(m.FlattenedSize());
   if (b.size() > 0) m.Flatten(b.data());
   return b;
}

// Floats compare unequal to themselves when NaN, so a message holding one is never == anything.
bool HoldsNaN(const Message& m)
{
   for (HashtableIterator<String, RefCountableRef> it(m.GetFieldTable(), HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const AbstractDataArray* a = static_cast<const AbstractDataArray*>(it.GetValue()());
      const uint32 n             = a->GetNumItems();
      for (uint32 i = 0; i < n; i++)
      {
         const void* p;
         if (a->FindDataItem(i, &p) != STATUS_OK) continue;
         switch (a->TypeCode())
         {
         case B_FLOAT_TYPE: {
            float f;
            memcpy(&f, p, sizeof(f));
            if (std::isnan(f)) return true;
         }
         break;
         case B_DOUBLE_TYPE: {
            double d;
            memcpy(&d, p, sizeof(d));
            if (std::isnan(d)) return true;
         }
         break;
         case B_POINT_TYPE: {
            const Point* pt = static_cast<const Point*>(p);
            if ((std::isnan(pt->x())) || (std::isnan(pt->y()))) return true;
         }
         break;
         case B_RECT_TYPE: {
            const Rect* r = static_cast<const Rect*>(p);
            if ((std::isnan(r->left())) || (std::isnan(r->top())) || (std::isnan(r->right())) ||
                (std::isnan(r->bottom())))
               return true;
         }
         break;
         case B_MESSAGE_TYPE: {
            const Message* sub = static_cast<const MessageRef*>(p)->GetItemPointer();
            if ((sub) && (HoldsNaN(*sub))) return true;
         }
         break;
         default: break;
         }
      }
   }
   return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size > 1024 * 1024) return 0;

   Message m;
   if (m.Unflatten(data, (uint32) size) != STATUS_OK) return 0;

   const std::vector<uint8> first = Flat(m);

   Message again;
   Check(again.Unflatten(first.data(), (uint32) first.size()) == STATUS_OK);
   Check(Flat(again) == first);
   Check(again.CalculateChecksum() == m.CalculateChecksum());
   if (HoldsNaN(m) == false) Check(again == m);

   (void) m.ToString(2);
   return 0;
}
