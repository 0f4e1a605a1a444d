#include "util/MiscUtilityFunctions.h"

#include <cstring>

#include "util/ByteBuffer.h"
#include "util/Logging.h"
#include "util/TimeUtilityFunctions.h"

namespace plovex {

namespace {

// Where the bytes of a dump come from.
class HexSource
{
public:
   virtual ~HexSource()
   { /* empty */
   }
   virtual bool IsNull() const           = 0;
   virtual uint32 GetNumBytes() const    = 0;
   virtual uint8 GetByte(uint32 i) const = 0;
};

class PointerHexSource : public HexSource
{
public:
   PointerHexSource(const void* buf, uint32 numBytes)
      : _buf(static_cast<const uint8*>(buf))
      , _numBytes(numBytes)
   { /* empty */
   }
   bool IsNull() const override { return (_buf == nullptr); }
   uint32 GetNumBytes() const override { return _numBytes; }
   uint8 GetByte(uint32 i) const override { return _buf[i]; }

private:
   const uint8* _buf;
   uint32 _numBytes;
};

class QueueHexSource : public HexSource
{
public:
   explicit QueueHexSource(const Queue<uint8>& q)
      : _q(q)
   { /* empty */
   }
   bool IsNull() const override { return false; }
   uint32 GetNumBytes() const override { return _q.GetNumItems(); }
   uint8 GetByte(uint32 i) const override { return _q.GetItemAtUnchecked(i); }

private:
   const Queue<uint8>& _q;
};

// Where the text of a dump goes.  The three outputs differ only in which
// pieces carry a log prefix and in how the text ends.
class HexSink
{
public:
   virtual ~HexSink()
   { /* empty */
   }

   // A piece that starts a line (a log prefix goes in front of it when logging).
   virtual void LineStart(const char* text) = 0;

   // A piece that continues the current line.
   virtual void Continue(const char* text) = 0;

   virtual void SingleLineEnd()                                            = 0;
   virtual void AnnotatedNull()                                            = 0;
   virtual void Row(uint32 offset, const char* printable, const char* hex) = 0;
};

class FileHexSink : public HexSink
{
public:
   explicit FileHexSink(FILE* optFile)
      : _file(optFile ? optFile : stdout)
   { /* empty */
   }

   void LineStart(const char* text) override { fputs(text, _file); }
   void Continue(const char* text) override { fputs(text, _file); }
   void SingleLineEnd() override { fputs("]\n", _file); }
   void AnnotatedNull() override { fputs("NULL buffer\n", _file); }
   void Row(uint32 offset, const char* printable, const char* hex) override
   {
      fprintf(_file, "%04u: %s [%s]\n", offset, printable, hex);
   }

private:
   FILE* _file;
};

class LogHexSink : public HexSink
{
public:
   explicit LogHexSink(int logLevel)
      : _logLevel(logLevel)
   { /* empty */
   }

   void LineStart(const char* text) override { LogTime(_logLevel, "%s", text); }
   void Continue(const char* text) override { Log(_logLevel, "%s", text); }
   void SingleLineEnd() override { Log(_logLevel, "]\n"); }
   void AnnotatedNull() override { LogTime(_logLevel, "NULL buffer\n"); }
   void Row(uint32 offset, const char* printable, const char* hex) override
   {
      LogTime(_logLevel, "%04u: %s [%s]\n", offset, printable, hex);
   }

private:
   int _logLevel;
};

class StringHexSink : public HexSink
{
public:
   explicit StringHexSink(String& s)
      : _s(s)
   { /* empty */
   }

   void LineStart(const char* text) override { _s += text; }
   void Continue(const char* text) override { _s += text; }
   void SingleLineEnd() override { _s += ']'; }
   void AnnotatedNull() override { _s += "NULL buffer"; }
   void Row(uint32 offset, const char* printable, const char* hex) override
   {
      char buf[32];
      snprintf(buf, sizeof(buf), "%04u: ", offset);
      _s += buf;
      _s += printable;
      _s += " [";
      _s += hex;
      _s += "]\n";
   }

private:
   String& _s;
};

void SingleLineHexDump(const HexSource& src, const char* optDesc, HexSink& sink)
{
   if (optDesc)
   {
      String desc(optDesc);
      desc += ": ";
      sink.LineStart(desc());
   }
   sink.Continue("[");
   if (src.IsNull()) sink.Continue("NULL buffer");
   else
   {
      const uint32 numBytes = src.GetNumBytes();
      for (uint32 i = 0; i < numBytes; i++)
      {
         char buf[4];
         snprintf(buf, sizeof(buf), "%s%02x", (i == 0) ? "" : " ", src.GetByte(i));
         sink.Continue(buf);
      }
   }
   sink.SingleLineEnd();
}

// Pads the printable column out to full width, emits one row and empties the hex column.
void FlushRow(HexSink& sink, uint32 rowOffset, char* printable, uint32 numColumns, uint32 numUsed, char* hex,
              size_t& hexLen)
{
   for (uint32 j = numUsed; j < numColumns; j++) printable[j] = ' ';
   printable[numColumns] = '\0';
   sink.Row(rowOffset, printable, hex);
   hex[0] = '\0';
   hexLen = 0;
}

void AnnotatedHexDump(const HexSource& src, const char* optDesc, uint32 numColumns, HexSink& sink)
{
   const uint32 numBytes = src.GetNumBytes();

   // An over-long description would only push the header past the rows' width.
   if ((optDesc == nullptr) || (strlen(optDesc) >= 200)) optDesc = "";

   char header[256];
   const int headerLen = snprintf(header, sizeof(header), "--- %s (%u bytes): ", optDesc, numBytes);
   sink.LineStart(header);

   // Dashes out to the width of a full row.
   const int64 rowWidth = ((int64) numColumns * 4) + 8;
   for (int64 i = headerLen; i < rowWidth; i++) sink.Continue("-");
   sink.Continue("\n");

   if (src.IsNull())
   {
      sink.AnnotatedNull();
      return;
   }

   const size_t printableSize = (size_t) numColumns + 1;
   const size_t hexSize       = ((size_t) numColumns * 8) + 1;
   char* printable            = static_cast<char*>(PlovexMalloc(printableSize));
   char* hex                  = static_cast<char*>(PlovexMalloc(hexSize));
   if ((printable == nullptr) || (hex == nullptr))
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      PlovexFree(printable);
      PlovexFree(hex);
      return;
   }

   size_t hexLen = 0;
   hex[0]        = '\0';

   for (uint32 i = 0; i < numBytes; i++)
   {
      const uint32 col = i % numColumns;
      const uint8 c    = src.GetByte(i);
      printable[col]   = ((c >= ' ') && (c <= '~')) ? (char) c : '.';

      char buf[4];
      const int n = snprintf(buf, sizeof(buf), "%s%02x", (col == 0) ? "" : " ", c);
      if ((n > 0) && (hexLen + n < hexSize))
      {
         memcpy(hex + hexLen, buf, n + 1);
         hexLen += n;
      }

      if (col == numColumns - 1) FlushRow(sink, i - col, printable, numColumns, numColumns, hex, hexLen);
   }

   const uint32 leftover = numBytes % numColumns;
   if (leftover != 0) FlushRow(sink, numBytes - leftover, printable, numColumns, leftover, hex, hexLen);

   PlovexFree(printable);
   PlovexFree(hex);
}

void HexDump(const HexSource& src, const char* optDesc, uint32 numColumns, HexSink& sink)
{
   if (numColumns == 0) SingleLineHexDump(src, optDesc, sink);
   else AnnotatedHexDump(src, optDesc, numColumns, sink);
}

const uint8* BytesOf(const ConstRef<ByteBuffer>& bbRef)
{
   return bbRef() ? bbRef()->GetBuffer() : nullptr;
}
uint32 NumBytesOf(const ConstRef<ByteBuffer>& bbRef)
{
   return bbRef() ? bbRef()->GetNumBytes() : 0;
}

}  // namespace

void PrintHexBytes(const void* optBuf, uint32 numBytes, const char* optDesc, uint32 numColumns, FILE* optFile)
{
   FileHexSink sink(optFile);
   HexDump(PointerHexSource(optBuf, numBytes), optDesc, numColumns, sink);
}

void PrintHexBytes(const ByteBuffer& bb, const char* optDesc, uint32 numColumns, FILE* optFile)
{
   PrintHexBytes(bb.GetBuffer(), bb.GetNumBytes(), optDesc, numColumns, optFile);
}

void PrintHexBytes(const ConstRef<ByteBuffer>& bbRef, const char* optDesc, uint32 numColumns, FILE* optFile)
{
   PrintHexBytes(BytesOf(bbRef), NumBytesOf(bbRef), optDesc, numColumns, optFile);
}

void PrintHexBytes(const Queue<uint8>& bytes, const char* optDesc, uint32 numColumns, FILE* optFile)
{
   FileHexSink sink(optFile);
   HexDump(QueueHexSource(bytes), optDesc, numColumns, sink);
}

void LogHexBytes(int logLevel, const void* optBuf, uint32 numBytes, const char* optDesc, uint32 numColumns)
{
   LogHexSink sink(logLevel);
   HexDump(PointerHexSource(optBuf, numBytes), optDesc, numColumns, sink);
}

void LogHexBytes(int logLevel, const ByteBuffer& bb, const char* optDesc, uint32 numColumns)
{
   LogHexBytes(logLevel, bb.GetBuffer(), bb.GetNumBytes(), optDesc, numColumns);
}

void LogHexBytes(int logLevel, const ConstRef<ByteBuffer>& bbRef, const char* optDesc, uint32 numColumns)
{
   LogHexBytes(logLevel, BytesOf(bbRef), NumBytesOf(bbRef), optDesc, numColumns);
}

void LogHexBytes(int logLevel, const Queue<uint8>& bytes, const char* optDesc, uint32 numColumns)
{
   LogHexSink sink(logLevel);
   HexDump(QueueHexSource(bytes), optDesc, numColumns, sink);
}

String HexBytesToAnnotatedString(const void* optBuf, uint32 numBytes, const char* optDesc, uint32 numColumns)
{
   String ret;
   StringHexSink sink(ret);
   HexDump(PointerHexSource(optBuf, numBytes), optDesc, numColumns, sink);
   return ret;
}

String HexBytesToAnnotatedString(const ByteBuffer& bb, const char* optDesc, uint32 numColumns)
{
   return HexBytesToAnnotatedString(bb.GetBuffer(), bb.GetNumBytes(), optDesc, numColumns);
}

String HexBytesToAnnotatedString(const ConstRef<ByteBuffer>& bbRef, const char* optDesc, uint32 numColumns)
{
   return HexBytesToAnnotatedString(BytesOf(bbRef), NumBytesOf(bbRef), optDesc, numColumns);
}

String HexBytesToAnnotatedString(const Queue<uint8>& bytes, const char* optDesc, uint32 numColumns)
{
   String ret;
   StringHexSink sink(ret);
   HexDump(QueueHexSource(bytes), optDesc, numColumns, sink);
   return ret;
}

DebugTimer::DebugTimer(const String& title, uint64 minLogTimeMicros, uint32 startMode, int logLevel)
   : _currentMode(startMode + 1)  // anything but startMode, so that SetMode() below takes effect
   , _startTime(0)
   , _title(title)
   , _minLogTime(minLogTimeMicros)
   , _logLevel(logLevel)
   , _enabled(true)
{
   SetMode(startMode);
   _startTime = GetCurrentTime64(TIMEZONE_UTC);
}

void DebugTimer::SetMode(uint32 newMode)
{
   if (newMode == _currentMode) return;

   const uint64 now = GetCurrentTime64(TIMEZONE_UTC);
   uint64* elapsed  = _modeToElapsedTime.Get(_currentMode);
   if (elapsed) *elapsed += (now - _startTime);

   _currentMode = newMode;
   (void) _modeToElapsedTime.GetOrPut(_currentMode, 0);
   _startTime = now;
}

DebugTimer::~DebugTimer()
{
   if (_enabled == false) return;

   uint64* elapsed = _modeToElapsedTime.Get(_currentMode);
   if (elapsed) *elapsed += (GetCurrentTime64(TIMEZONE_UTC) - _startTime);

   for (HashtableIterator<uint32, uint64> iter(_modeToElapsedTime); iter.HasData(); iter++)
   {
      const uint64 total = iter.GetValue();
      if (total < _minLogTime) continue;

      const unsigned long long t = total;
      if (t < 1000)
      {
         if (_logLevel < 0) printf("%s: mode %u: %llu microseconds elapsed\n", _title(), iter.GetKey(), t);
         else LogTime(_logLevel, "%s: mode %u: %llu microseconds elapsed\n", _title(), iter.GetKey(), t);
      }
      else
      {
         if (_logLevel < 0) printf("%s: mode %u: %llu milliseconds elapsed\n", _title(), iter.GetKey(), t / 1000);
         else LogTime(_logLevel, "%s: mode %u: %llu milliseconds elapsed\n", _title(), iter.GetKey(), t / 1000);
      }
   }
}

StatusCode GetCountedObjectInfo(Hashtable<const char*, uint32>& results)
{
   if (_counterListMutex.Lock() != STATUS_OK) return STATUS_ERROR;

   StatusCode ret = STATUS_OK;
   for (const ObjectCounterBase* c = _firstObjectCounter; c != nullptr; c = c->GetNextCounter())
   {
      if (results.Put(c->GetCounterTypeName(), c->GetCount()) != STATUS_OK)
         ret = STATUS_ERROR;  // keep going: report what we can
   }

   (void) _counterListMutex.Unlock();
   return ret;
}

void PrintCountedObjectInfo()
{
   Hashtable<const char*, uint32> table;
   if (GetCountedObjectInfo(table) != STATUS_OK)
   {
      printf("PrintCountedObjectInfo:  GetCountedObjectInfo() failed!\n");
      return;
   }

   table.SortByKey();
   printf("Counted Object Info report follows: (%u types counted)\n", table.GetNumItems());
   for (HashtableIterator<const char*, uint32> iter(table); iter.HasData(); iter++)
      printf("   %6u %s\n", iter.GetValue(), iter.GetKey());
}

}  // namespace plovex
