// Archiving while memory runs out: whichever allocation fails, a record either reports
// STATUS_ERROR or its archive is complete (reads back to an equal record).  A failure must
// never pass for success.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "db/ZarnVexoplan.h"
#include "db/ZarnSpaceNode.h"
#include "db/ZarnSpaceLink.h"
#include "db/ZarnTriset.h"
#include "db/config/KestrumIOPoint.h"
#include "db/config/KestrumChannel.h"
#include "util/Logging.h"
#include "RecordArchives.h"

using namespace plovex;
using namespace zarn;
using namespace zarn_test;

namespace {

// One archive that gives every class non-default values for all of its fields.
Message FullArchive()
{
   Message msg(0);
   AddBaseFields(msg, BaseFields("a name long enough for the heap", "a comment long enough for the heap", "creator",
                                 "modifier", 1577934245000000ULL, 1577934245000001ULL, 0xFFFFFFC0u, 17, 3));
   (void) msg.AddPoint("sn_pos", Point(1.0f, 2.0f));
   (void) msg.AddInt32("sn_type", 3);
   (void) msg.AddInt16("sn_ocat", (int16) 0x800C);
   (void) msg.AddInt16("sn_out", 5);
   (void) msg.AddFloat("sn_atn", -3.0f);
   (void) msg.AddInt32("sl_typ", 1);
   (void) msg.AddInt32("sl_trg", 8);
   (void) msg.AddFloat("sl_wgt", 0.5f);
   for (int32 id : {4, 5, 6}) (void) msg.AddInt32("ts_n", id);
   (void) msg.AddInt32("gio_d", 0x31);
   (void) msg.AddInt32("gio_d", 0x51);
   (void) msg.AddInt16("gio_pl", 0x100);
   (void) msg.AddString("gio_s", "Site.Stage.Input-3 with a long tail");
   (void) msg.AddInt32("avb_c", 0xAB);
   return msg;
}

template <class T> void CheckUnderFailures()
{
   const Message full = FullArchive();
   T rec;
   ASSERT_EQ(rec.SetFromArchive(full), STATUS_OK);
   SCOPED_TRACE(rec.GetClassName());

   // Each failed allocation is reported; hundreds of such lines would bury the test's own output
   (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
   uint32 failures = 0;
   for (uint32 n = 1; n < 400; n++)
   {
      Message out;
      SetAllocationFailureCountdown(n);
      const StatusCode ret = rec.SaveToArchive(out);
      SetAllocationFailureCountdown(0);

      if (ret != STATUS_OK)
      {
         failures++;
         continue;
      }
      T back;
      ASSERT_EQ(back.SetFromArchive(out), STATUS_OK) << n;
      EXPECT_TRUE(back.IsEqualTo(rec)) << "allocation " << n << " failed unreported: " << out.ToString()();
      EXPECT_EQ(back.CalculateChecksum(), rec.CalculateChecksum()) << n;
   }
   (void) SetConsoleLogLevel(LOG_LEVEL_INFO);
   EXPECT_GT(failures, 0u);  // the countdown did reach the archive's allocations
}

TEST(ZarnRecordAllocationFailure, ArchiveFailsLoudlyOrCompletely)
{
   CheckUnderFailures<ZarnVexoplan>();
   CheckUnderFailures<ZarnSpaceNode>();
   CheckUnderFailures<ZarnSpaceLink>();
   CheckUnderFailures<ZarnTriset>();
   CheckUnderFailures<KestrumIOPoint>();
   CheckUnderFailures<KestrumChannel>();
}

}  // namespace
