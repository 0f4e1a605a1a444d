// The library's one entry to compression: shared codecs (one per level, built on
// first use, freed when the CompleteSetupSystem goes) for byte buffers, and the
// wrapping of a whole Message into a small one that carries its flattened,
// compressed form in the field "_zlib".
#ifndef PLOVEX_ZLIB_ZLIBUTILITYFUNCTIONS_H
#define PLOVEX_ZLIB_ZLIBUTILITYFUNCTIONS_H

#include "support/PlovexSupport.h"
#include "util/ByteBuffer.h"
#include "util/String.h"

namespace plovex {

class Message;

// Name of the field that holds a compressed message.
extern const String PLOVEX_ZLIB_FIELD_NAME_STRING;

static const int ZLIB_CODEC_DEFAULT_LEVEL = 6;

/** An independent compressed buffer (no caller header or footer) of the given
 * bytes; (level) is clamped to 0..9.  Empty on failure.
 */
Ref<ByteBuffer> DeflateByteBuffer(const uint8* bytes, uint32 numBytes, int level = ZLIB_CODEC_DEFAULT_LEVEL);
Ref<ByteBuffer> DeflateByteBuffer(const ByteBuffer& buf, int level = ZLIB_CODEC_DEFAULT_LEVEL);

/** The bytes that a whole compressed buffer (starting with its magic) stands
 * for.  The buffer is taken as standing alone: the result never depends on
 * what was inflated before.  Empty on failure.
 */
Ref<ByteBuffer> InflateByteBuffer(const uint8* bytes, uint32 numBytes);
Ref<ByteBuffer> InflateByteBuffer(const ByteBuffer& buf);

/** A message with (msg)'s what code whose only field "_zlib" holds (msg)
 * flattened and compressed.  Gives back (msg) itself when it is null, already
 * deflated, would not get smaller (unless (force)), or cannot be compressed.
 */
Ref<Message> DeflateMessage(const Ref<Message>& msg, int level = ZLIB_CODEC_DEFAULT_LEVEL, bool force = false);

/** The message that a deflated message stands for, with the outer what code.
 * Gives back (msg) itself when it has no usable "_zlib" item; empty when the
 * item cannot be inflated or unflattened.
 */
Ref<Message> InflateMessage(const Ref<Message>& msg);

/** True when (msg) is not null and has a field "_zlib" of any type. */
bool IsMessageDeflated(const Ref<Message>& msg);

}  // namespace plovex

#endif
