// Objects with a type code and a flattened byte form, and the helpers that
// move them to and from streams and byte buffers.
#ifndef PLOVEX_DATAIO_FLATTENABLE_H
#define PLOVEX_DATAIO_FLATTENABLE_H

#include "support/PlovexSupport.h"
#include "util/RefCount.h"

namespace plovex {

class ByteBuffer;
class DataIO;

static const uint32 B_RAW_TYPE = 0x52415754;  // 'RAWT': untyped bytes

class Flattenable
{
public:
   Flattenable()
   { /* empty */
   }
   virtual ~Flattenable()
   { /* empty */
   }

   // True when every object of the class flattens to the same size.
   virtual bool IsFixedSize() const     = 0;
   virtual uint32 TypeCode() const      = 0;
   virtual uint32 FlattenedSize() const = 0;

   // Writes exactly FlattenedSize() bytes.
   virtual void Flatten(uint8* buffer) const = 0;

   virtual bool AllowsTypeCode(uint32 code) const { return ((code == B_RAW_TYPE) || (code == TypeCode())); }

   virtual StatusCode Unflatten(const uint8* buffer, uint32 size) = 0;

   // Makes this object a copy of (copyFrom); by default through its flattened form.
   virtual StatusCode CopyFromImplementation(const Flattenable& copyFrom);

   // With (addSizeHeader), a 4-byte little-endian size goes first.
   StatusCode FlattenToDataIO(DataIO& outputStream, bool addSizeHeader) const;

   // A negative (optReadSize) reads a 4-byte little-endian size header first,
   // which is refused when it exceeds (optMaxReadSize).
   StatusCode UnflattenFromDataIO(DataIO& inputStream, int32 optReadSize, uint32 optMaxReadSize = MUINT32_MAX);

   // A pooled buffer holding our flattened form; empty when none could be had.
   Ref<ByteBuffer> FlattenToByteBuffer() const;

   // Sizes (outBuf) to exactly FlattenedSize(), dropping its old content.
   StatusCode FlattenToByteBuffer(ByteBuffer& outBuf) const;

   StatusCode UnflattenFromByteBuffer(const ByteBuffer& buf);
   StatusCode UnflattenFromByteBuffer(const ConstRef<ByteBuffer>& buf);

   // Copies (numBytes) at (*writeOffset) and advances it.  Unchecked: the
   // caller sized (outBuf) with FlattenedSize().
   static void WriteData(uint8* outBuf, uint32* writeOffset, const void* copyFrom, uint32 numBytes);

   // Copies (numBytes) from (*readOffset) and advances it; STATUS_ERROR,
   // with the offset unchanged, when fewer than (numBytes) remain.
   static StatusCode ReadData(const uint8* inBuf, uint32 inputBufferBytes, uint32* readOffset, void* copyTo,
                              uint32 numBytes);
};

// A Flattenable that can travel inside messages as a counted reference.
// Its references convert to and from plain RefCountable references through
// GetRefCountableRef(), SetFromRefCountableRef() (type-checked) and
// SetFromRefCountableRefUnchecked().
class FlatCountable : public RefCountable, public Flattenable
{
public:
   FlatCountable()
   { /* empty */
   }
   virtual ~FlatCountable()
   { /* empty */
   }
};

typedef Ref<FlatCountable> FlatCountableRef;
typedef ConstRef<FlatCountable> ConstFlatCountableRef;

}  // namespace plovex

#endif
