// The standard daemon options every program on the library understands, the daemonising
// operations, the crash handler, a memory-usage query and small readers of typed values out of
// argument text.
//
// GetSystemMemoryUsagePercentage() reads /proc/meminfo: "Active:" (memory in active use) and
// "Unevictable:" (memory that cannot be paged out, as wired memory cannot) make up the part in
// use, "MemTotal:" stands for all pages.  Only the ratio counts.
#ifndef PLOVEX_UTIL_DAEMONHELPERS_H
#define PLOVEX_UTIL_DAEMONHELPERS_H

#include "message/Message.h"
#include "util/String.h"

namespace plovex {

// Applies, in this order: "disablestderr", "disablestdout", "daemon", "displaylevel",
// "oldlogfilespattern", "maxlogfiles"/"maxnumlogfiles", "logfile", "filelevel",
// "maxlogfilesize" (kilobytes), "compresslogfile(s)", "localhost", "dnscache" (with
// "dnscachesize"), "debugcrashes", "nice"/"mean" and "catchsignals".  A bad value is logged
// and leaves its setting as it was.
//
// "maxlogfilesize" of 4194304 kilobytes (4 GiB) or more is more than the 32-bit byte count of
// the file logger holds; such a value sets the largest limit it does hold (0xFFFFFFFE bytes)
// rather than wrapping around to a small one.  "disablestdout"/"disablestderr" point the
// descriptor at /dev/null, so that no file opened later takes over its number.
void HandleStandardDaemonArgs(const Message& args);

// Forks twice, leaving the grandchild detached in a session of its own, standard input on
// /dev/null and standard output and error appended to (optOutputTo) when given.
// (retIsParent) is true when the call returns in the calling process.
StatusCode SpawnDaemonProcess(bool& retIsParent, const char* optNewDir = nullptr, const char* optOutputTo = nullptr,
                              bool createIfNecessary = true);

// As SpawnDaemonProcess(), but the calling process ends at once (exit code 0) when it succeeds.
StatusCode BecomeDaemonProcess(const char* optNewDir = nullptr, const char* optOutputTo = nullptr,
                               bool createIfNecessary = true);

// True in a process that SpawnDaemonProcess() made.
bool IsDaemonProcess();

// The fraction of memory in use, 0.0 to 1.0, or -1.0 when it cannot be measured.
float GetSystemMemoryUsagePercentage();

// "on", "enable(d)", "true", "t", "y", "yes", "1" and "off", "disable(d)", "false", "f", "n",
// "no", "0", in any case and with spaces around; anything else gives (defaultValue).
bool ParseBool(const String& word, bool defaultValue = false);

// "host", "host:port", "[addr]" or "[addr]:port"; a bare IPv6 address is a host without a port.
// The port is stored only when it is above 0.  Fails when a required port is missing.
StatusCode ParseConnectArg(const String& arg, String& retHost, uint16& retPort, bool portRequired = false);
StatusCode ParseConnectArg(const Message& args, const String& fieldName, String& retHost, uint16& retPort,
                           bool portRequired = false, uint32 argIdx = 0);

// The (argIdx)th string of the field as a port above 0.
StatusCode ParsePortArg(const Message& args, const String& fieldName, uint16& retPort, uint32 argIdx = 0);

}  // namespace plovex

#endif
