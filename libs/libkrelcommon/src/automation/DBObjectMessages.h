// Bundles of database records in one message, keyed by their numeric IDs, and the placeholder
// tokens that stand for the IDs most recently generated inside a command batch.
//
// A bundle's what code is the type code of its (last) record; item i of "drg_key" is the ID of
// the archive in item i of "drg_obj"; "drg_desc" optionally describes the bundle.
#ifndef ZARN_AUTOMATION_DBOBJECTMESSAGES_H
#define ZARN_AUTOMATION_DBOBJECTMESSAGES_H

#include "db/ZarnDBObject.h"
#include "util/Hashtable.h"

namespace zarn {

// Empty when the table is empty or anything could not be added.
plovex::MessageRef MakeDBObjectMessage(const plovex::Hashtable<int32, ZarnDBObjectRef>& records);

// Adds (oneDesc) to a bundle of exactly one record, (otherDesc) to any other.
StatusCode AddDBObjectDescription(plovex::Message& msg, const plovex::String& oneDesc, const plovex::String& otherDesc);
StatusCode ParseDBObjectDescription(const plovex::Message& msg, plovex::String& retDesc);

// Puts every (ID, archive) of the bundle into (retArchives), which is not emptied first; what
// was put before a failure stays.
StatusCode ParseDBObjectMessage(const plovex::Message& msg, plovex::Hashtable<int32, plovex::MessageRef>& retArchives);

// "%lgid=" + type name + "%", every "/" written as "_".
plovex::String GetLastGeneratedIDTokenForType(const plovex::String& typeName);

// Replaces the tokens of the types found in (lastIDs) by their IDs; a token of an unknown type
// stops the expansion there (not an error).  Any token outside a command batch is an error.
StatusCode ExpandLastGeneratedIDTokens(plovex::String& text, const plovex::Hashtable<plovex::String, uint32>& lastIDs,
                                       bool insideCommandBatch);

// "^TBD^": the ID of an object yet to be created.
const plovex::String& GetCreateObjectMagicIDToken();

}  // namespace zarn

#endif
