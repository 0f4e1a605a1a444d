// The four-character type codes of message fields.  Each code's four bytes, most significant
// first, spell its name.
#ifndef PLOVEX_MESSAGE_TYPECODES_H
#define PLOVEX_MESSAGE_TYPECODES_H

#include "support/PlovexSupport.h"
#include "dataio/Flattenable.h"  // B_RAW_TYPE

namespace plovex {

enum : uint32 {
   B_ANY_TYPE     = 0x414E5954,  // "ANYT": no type; the wildcard of lookups
   B_BOOL_TYPE    = 0x424F4F4C,  // "BOOL"
   B_DOUBLE_TYPE  = 0x44424C45,  // "DBLE"
   B_FLOAT_TYPE   = 0x464C4F54,  // "FLOT"
   B_INT64_TYPE   = 0x4C4C4E47,  // "LLNG"
   B_INT32_TYPE   = 0x4C4F4E47,  // "LONG"
   B_INT16_TYPE   = 0x53485254,  // "SHRT"
   B_INT8_TYPE    = 0x42595445,  // "BYTE"
   B_MESSAGE_TYPE = 0x4D534747,  // "MSGG"
   B_POINTER_TYPE = 0x504E5452,  // "PNTR"
   B_POINT_TYPE   = 0x42504E54,  // "BPNT"
   B_RECT_TYPE    = 0x52454354,  // "RECT"
   B_STRING_TYPE  = 0x43535452,  // "CSTR"
   B_TAG_TYPE     = 0x4D544147   // "MTAG"
};
// "RAWT" is B_RAW_TYPE (dataio/Flattenable.h).

// The protocol code that starts every flattened message ("PM00").
static const uint32 CURRENT_PROTOCOL_VERSION = 0x504D3030;

}  // namespace plovex

#endif
