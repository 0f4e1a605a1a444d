// The text forms of channel names:
//   relaxed:   [leading clauses "."] device "." channel
//   canonical: [leading clauses "."] device "." category word "-" n   (n from 1 to 72, stored as n-1)
//   fully qualified: six "."-separated clauses, the first three a fixed reverse-domain prefix.
// Both parsers take the device and channel from the last two clauses and the leading clauses
// from the first one.
#ifndef ZARN_UTIL_CHANNELNAMES_H
#define ZARN_UTIL_CHANNELNAMES_H

#include "db/ZarnDBObject.h"

namespace zarn {

static const uint32 KESTRUM_NUM_CANONICAL_CHANNELS      = 72;
static const uint32 KESTRUM_NUM_FULLY_QUALIFIED_CLAUSES = 6;

// The three clauses that open every fully qualified channel path, top-level clause first.
const char* GetFullyQualifiedChannelPathPrefix(uint32 clauseIndex);

// STATUS_ERROR when the name has no "."; the outputs are then untouched.
StatusCode ParseRelaxedChannelName(const plovex::String& name, plovex::String& retLeadingClauses,
                                   plovex::String& retDevice, plovex::String& retChannel);

// STATUS_ERROR when the name has no "." (outputs untouched) or its last clause is not a category
// word, "-" and a number from 1 to 72 (leading clauses and device cleared or set, category and
// index untouched).
StatusCode ParseCanonicalChannelName(const plovex::String& name, plovex::String& retLeadingClauses,
                                     plovex::String& retDevice, uint32& retCategory, uint32& retIndex);

plovex::String GetCanonicalNameForChannel(const plovex::String& device, uint32 category, uint32 index);
plovex::String GetCanonicalNameForChannel(const plovex::String& leadingClauses, const plovex::String& device,
                                          uint32 category, uint32 index);

plovex::String GetRelaxedNameForChannel(const plovex::String& device, const plovex::String& channel);
plovex::String GetRelaxedNameForChannel(const plovex::String& leadingClauses, const plovex::String& device,
                                        const plovex::String& channel);

plovex::String GetFullyQualifiedChannelPath(const plovex::String& defaultLeadingClause,
                                            const plovex::String& defaultDevice, const plovex::String& channelName);

// Clause (clauseNumber) of the path, counted from 0; STATUS_ERROR (out untouched) when there are fewer.
StatusCode ParseClauseFromFullyQualifiedChannelPath(const plovex::String& path, uint32 clauseNumber,
                                                    plovex::String& retClause);

}  // namespace zarn

#endif
