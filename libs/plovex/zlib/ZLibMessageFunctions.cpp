// The Message side of the compression utilities, apart from the codec cache so
// that programs which only compress byte buffers need not link Message.
#include "zlib/ZLibUtilityFunctions.h"
#include "message/Message.h"

namespace plovex {

bool IsMessageDeflated(const Ref<Message>& msg)
{
   return ((msg()) && (msg()->HasName(PLOVEX_ZLIB_FIELD_NAME_STRING, B_ANY_TYPE)));
}

Ref<Message> DeflateMessage(const Ref<Message>& msg, int level, bool force)
{
   if ((msg() == nullptr) || (IsMessageDeflated(msg))) return msg;

   Ref<Message> wrapped = GetMessageFromPool(msg()->what);
   Ref<ByteBuffer> buf  = msg()->FlattenToByteBuffer();
   if ((wrapped() == nullptr) || (buf() == nullptr)) return msg;

   buf = DeflateByteBuffer(*buf(), level);
   if ((buf() == nullptr) || (wrapped()->AddFlat(PLOVEX_ZLIB_FIELD_NAME_STRING, FlatCountableRef(buf())) != STATUS_OK))
      return msg;

   // Without (force), only a message that actually shrinks is worth the wrapping.
   return ((force) || (wrapped()->FlattenedSize() < msg()->FlattenedSize())) ? wrapped : msg;
}

Ref<Message> InflateMessage(const Ref<Message>& msg)
{
   if (msg() == nullptr) return msg;

   FlatCountableRef item;
   if (msg()->FindFlat(PLOVEX_ZLIB_FIELD_NAME_STRING, item) != STATUS_OK) return msg;

   // Only a byte buffer can hold compressed bytes; an empty item is no buffer either.
   const ByteBuffer* compressed = dynamic_cast<const ByteBuffer*>(item());
   if (compressed == nullptr) return msg;

   Ref<Message> ret = GetMessageFromPool(0);
   if (ret() == nullptr) return Ref<Message>();

   const Ref<ByteBuffer> flat = InflateByteBuffer(*compressed);
   if ((flat() == nullptr) || (ret()->UnflattenFromByteBuffer(*flat()) != STATUS_OK)) return Ref<Message>();

   // The outer what code is the one that counts.
   ret()->what = msg()->what;
   return ret;
}

}  // namespace plovex
