#include <math.h>

#include <gtest/gtest.h>

#include "WatcherFixtures.h"

using namespace zarn_test;

namespace {

const int16 MAIN = (int16) 0x800B;
const int16 AUX  = (int16) 0x800C;

float Gain(const VexoplanWatcher& w, float x, float y, int16 output, float divergence = 0.0f, int16 category = MAIN,
           int16 key = 0)
{
   int32 trisetID = -1;
   return w.GetMatrixLinearValueForPosition(Point(x, y), divergence, category, key, output, trisetID);
}

// The matrix row of triset (trisetID) for a position, computed directly.
VexoplanWatcher::LookupResult Row(const VexoplanWatcher& w, float x, float y, float divergence = 0.0f,
                                  int32 trisetID = 0)
{
   float b[3]            = {-1.0f, -1.0f, -1.0f};
   const ZarnTrisetRef t = w.GetVexoplanTrisets().GetWithDefault(trisetID);
   EXPECT_TRUE((t() != nullptr) && w.TrisetContainsPoint(*t(), Point(x, y), b));
   VexoplanWatcher::LookupResult r(Point(x, y), divergence, b[0], b[1], b[2], trisetID);
   w.CalculateMatrixRow(r);
   return r;
}

}  // namespace

TEST(VexoplanPanning, DB20ToLIN)
{
   struct Case
   {
      float dB;
      float lin;
   };
   const Case cases[] = {
      {0.0f, 1.0f},
      {-20.0f, 0.1f},
      {20.0f, 10.0f},
      {-40.0f, 0.01f},
      {-89.999f, (float) pow(10.0, (double) (-89.999f / 20.0f))},
      {-90.0f, 0.0f},
      {-90.001f, 0.0f},
      {-1000.0f, 0.0f},
      {-INFINITY, 0.0f},
   };
   for (const Case& c : cases) EXPECT_EQ(DB20ToLIN(c.dB), c.lin) << c.dB;
}

TEST(VexoplanPanning, TrisetContainsPoint)
{
   VexoplanWatcher w(0, nullptr);
   std::vector<MapRecord> map = ThreeSpeakerMap();
   map.push_back({SetPath(1), TrisetArchive(0, 2, 1)});  // the same triangle, clockwise
   map.push_back({NodePath(5), NodeArchive(2.0f, 2.0f, 1, 5)});
   map.push_back({SetPath(2), TrisetArchive(0, 5, 0)});  // two corners on one node: no area
   map.push_back({NodePath(6), NodeArchive(1.0f, 1.0f, 1, 6)});
   map.push_back({SetPath(3), TrisetArchive(0, 6, 5)});   // collinear corners
   map.push_back({SetPath(4), TrisetArchive(0, 1, 99)});  // a corner node that does not exist
   Replay(w, map);
   const VexoplanWatcher::TrisetTable sets = w.GetVexoplanTrisets();

   struct Case
   {
      int32 triset;
      float x, y;
      bool inside;
      float b0, b1, b2;
   };
   const Case cases[] = {
      {0, 0.0f, 0.0f, true, 1000.0f, 0.0f, 0.0f},
      {0, 1.0f, 0.0f, true, 0.0f, 1000.0f, 0.0f},
      {0, 0.25f, 0.25f, true, 500.0f, 250.0f, 250.0f},
      {0, 0.5f, 0.5f, true, 0.0f, 500.0f, 500.0f},      // on an edge
      {1, 0.25f, 0.25f, true, 500.0f, 250.0f, 250.0f},  // clockwise: each coordinate still its corner's
      {1, 0.5f, 0.0f, true, 500.0f, 0.0f, 500.0f},
      {0, -0.0000005f, 0.5f, true, 500.0005f, -0.0005f, 500.0f},  // within the tolerance of 0.001 per mille
      {0, -0.00001f, 0.5f, false, 0, 0, 0},
      {0, 0.6f, 0.6f, false, 0, 0, 0},
      {0, 1.5f, 1.5f, false, 0, 0, 0},
      {0, -5.0f, 0.5f, false, 0, 0, 0},
      {0, NAN, 0.5f, false, 0, 0, 0},
      {2, 0.5f, 0.5f, false, 0, 0, 0},
      {3, 0.5f, 0.5f, false, 0, 0, 0},
      {3, 1.0f, 1.0f, false, 0, 0, 0},
      {4, 0.1f, 0.1f, false, 0, 0, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "triset " << c.triset << " at " << c.x << "," << c.y);
      float b[3]          = {-7.0f, -7.0f, -7.0f};
      const ZarnTriset& t = *sets.GetWithDefault(c.triset)();
      EXPECT_EQ(w.TrisetContainsPoint(t, Point(c.x, c.y), nullptr), c.inside);
      ASSERT_EQ(w.TrisetContainsPoint(t, Point(c.x, c.y), b), c.inside);
      if (c.inside)
      {
         // The raise factor is 1: the coordinates come as computed, not renormalised
         EXPECT_EQ(b[2], 1000.0f - (b[0] + b[1]));
         EXPECT_NEAR(b[0], c.b0, 0.0001f);
         EXPECT_NEAR(b[1], c.b1, 0.0001f);
         EXPECT_NEAR(b[2], c.b2, 0.0001f);
      }
      else EXPECT_EQ(b[0], -7.0f) << "no coordinates for a point outside";
   }
}

TEST(VexoplanPanning, NoDebugFlagIsEverOn)
{
   Message args;
   EXPECT_FALSE(IsDebugFlagEnabled("bary_power", &args));
   EXPECT_FALSE(IsDebugFlagEnabled(nullptr, nullptr));
   EXPECT_EQ(args.GetNumNames(), 0u);
}

TEST(VexoplanPanning, ThreeSpeakerGains)
{
   struct Case
   {
      const char* what;
      float x, y, divergence, attenuationDB;
      float out1, out2, out3;
   };
   const float third  = sqrtf(1.0f / 3.0f);
   const Case cases[] = {
      {"corner", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
      {"other corner", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
      {"centroid", 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f, third, third, third},
      {"mid edge", 0.5f, 0.0f, 0.0f, 0.0f, sqrtf(0.5f), sqrtf(0.5f), 0.0f},
      {"-20 dB", 0.0f, 0.0f, 0.0f, -20.0f, sqrtf(0.1f), 0.0f, 0.0f},
      {"-90 dB", 0.0f, 0.0f, 0.0f, -90.0f, 0.0f, 0.0f, 0.0f},
      {"divergence 0.5", 0.0f, 0.0f, 0.5f, 0.0f, sqrtf(2.0f / 3.0f), sqrtf(1.0f / 6.0f), sqrtf(1.0f / 6.0f)},
      {"full divergence", 0.25f, 0.25f, 1.0f, 0.0f, third, third, third},
      {"outside", 3.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      VexoplanWatcher w(0, nullptr);
      Replay(w, ThreeSpeakerMap(c.attenuationDB));
      EXPECT_NEAR(Gain(w, c.x, c.y, 1, c.divergence), c.out1, 1e-6f);
      EXPECT_NEAR(Gain(w, c.x, c.y, 2, c.divergence), c.out2, 1e-6f);
      EXPECT_NEAR(Gain(w, c.x, c.y, 3, c.divergence), c.out3, 1e-6f);
      EXPECT_EQ(Gain(w, c.x, c.y, 4, c.divergence), 0.0f);
   }
}

TEST(VexoplanPanning, GainsAreFixedToTheBit)
{
   // Corner positions give exact per-mille levels, so only the attenuation and the root round
   const float dBs[] = {0.0f, -3.0f, -6.0f, -20.0f, -45.5f, 6.0f};
   for (float dB : dBs)
   {
      VexoplanWatcher w(0, nullptr);
      Replay(w, ThreeSpeakerMap(dB));
      EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1), sqrtf(DB20ToLIN(dB))) << dB;
   }

   // Half a corner's level at -6 dB: (500 / 1000) * lin, then the root, all in single precision
   VexoplanWatcher w(0, nullptr);
   Replay(w, ThreeSpeakerMap(-6.0f));
   const float lin = (float) pow(10.0, (double) (-6.0f / 20.0f));
   EXPECT_EQ(Gain(w, 0.5f, 0.0f, 2), sqrtf((500.0f / 1000.0f) * lin));

   // The divergence share is d * 1000 / count in single precision
   VexoplanWatcher d(0, nullptr);
   Replay(d, ThreeSpeakerMap());
   const float share = (0.3f * 1000.0f) / 3.0f;
   EXPECT_EQ(Gain(d, 0.0f, 1.0f, 2, 0.3f), sqrtf(share / 1000.0f));
   EXPECT_EQ(Gain(d, 0.0f, 1.0f, 3, 0.3f), sqrtf((share + 1000.0f * (1.0f - 0.3f)) / 1000.0f));
}

TEST(VexoplanPanning, CornerEntriesOfZeroAndTheEmptyRow)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, ThreeSpeakerMap());
   const VexoplanWatcher::LookupResult r = Row(w, 0.0f, 0.0f);
   EXPECT_EQ(r.GetOutputValues().GetNumItems(), 3u) << "the other corners get entries of 0";
   EXPECT_EQ(r.GetLinearValueForOutput(2), 0.0f);
   EXPECT_TRUE(r.GetAuxValues().IsEmpty());

   // A result naming no stored triset stays empty, and the scratch table stays clean
   VexoplanWatcher::LookupResult none(Point(0.0f, 0.0f), 0.5f, 1000.0f, 0.0f, 0.0f, 77);
   (void) none.AddLinearOutputValue(1, 1.0f);
   w.CalculateMatrixRow(none);
   EXPECT_TRUE(none.GetOutputValues().IsEmpty());
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1), 1.0f);
}

TEST(VexoplanPanning, NodeRoles)
{
   struct Case
   {
      const char* what;
      std::vector<MapRecord> extra;  // added to (and replacing parts of) the three-speaker map
      float x, y, divergence;
      std::vector<std::pair<int16, float>> outputs;
   };
   const Case cases[] = {
      {"a type-1 speaker without output loses its divergence share",
       {{NodePath(3), NodeArchive(5.0f, 5.0f, 1, -1)}},
       0.0f,
       0.0f,
       0.5f,
       {{1, sqrtf(0.625f)}, {2, sqrtf(0.125f)}, {3, sqrtf(0.125f)}}},
      {"a virtual corner passes its level on in proportion to its type-0 link weights",
       {{NodePath(0), NodeArchive(0.0f, 0.0f, 2, -1)},
        {NodePath(10), NodeArchive(9.0f, 9.0f, 1, 10)},
        {NodePath(11), NodeArchive(9.0f, 8.0f, 1, 11)},
        {LinkPath(0, 1), LinkArchive(0, 10, 1.0f)},
        {LinkPath(0, 2), LinkArchive(0, 11, 3.0f)}},
       0.0f,
       0.0f,
       0.0f,
       {{1, 0.0f}, {10, 0.5f}, {11, sqrtf(0.75f)}}},
      {"a virtual corner whose links weigh nothing passes nothing",
       {{NodePath(0), NodeArchive(0.0f, 0.0f, 2, -1)},
        {NodePath(10), NodeArchive(9.0f, 9.0f, 1, 10)},
        {LinkPath(0, 1), LinkArchive(0, 10, 0.0f)}},
       0.0f,
       0.0f,
       0.0f,
       {{10, 0.0f}}},
      {"a virtual corner ignores its type-1 links",
       {{NodePath(0), NodeArchive(0.0f, 0.0f, 2, -1)},
        {NodePath(10), NodeArchive(9.0f, 9.0f, 1, 10)},
        {LinkPath(0, 1), LinkArchive(1, 10, 1.0f)}},
       0.0f,
       0.0f,
       0.0f,
       {{10, 0.0f}}},
      {"a silent corner takes its share out of the others",
       {{NodePath(0), NodeArchive(0.0f, 0.0f, 4, 1)}},
       0.25f,
       0.25f,
       0.0f,
       {{1, 0.0f}, {2, sqrtf(0.125f)}, {3, sqrtf(0.125f)}}},
      {"a corner of another type passes nothing",
       {{NodePath(0), NodeArchive(0.0f, 0.0f, 7, 1)}},
       0.0f,
       0.0f,
       0.0f,
       {{1, 0.0f}, {2, 0.0f}}},
      {"a type-3 speaker takes no corner share",
       {{NodePath(0), NodeArchive(0.0f, 0.0f, 3, 1)}},
       0.0f,
       0.0f,
       0.0f,
       {{1, 0.0f}}},
      {"type-1 links pull their target's level, weighted, into a type-3 speaker",
       {{NodePath(5), NodeArchive(9.0f, 9.0f, 3, 5)},
        {LinkPath(5, 1), LinkArchive(1, 0, 0.5f)},
        {LinkPath(5, 2), LinkArchive(1, 1, 1.0f)}},
       0.0f,
       0.0f,
       0.0f,
       {{1, 1.0f}, {5, sqrtf(0.5f)}}},
      {"a later type-1 link sees the level an earlier one added",
       {{NodePath(5), NodeArchive(9.0f, 9.0f, 3, 5)},
        {NodePath(6), NodeArchive(9.0f, 8.0f, 3, 6)},
        {LinkPath(5, 1), LinkArchive(1, 0, 0.5f)},
        {LinkPath(6, 1), LinkArchive(1, 5, 1.0f)}},
       0.0f,
       0.0f,
       0.0f,
       {{5, sqrtf(0.5f)}, {6, sqrtf(0.5f)}}},
      {"an earlier type-1 link does not see a level added after it",
       {{NodePath(5), NodeArchive(9.0f, 9.0f, 3, 5)},
        {NodePath(6), NodeArchive(9.0f, 8.0f, 3, 6)},
        {LinkPath(6, 1), LinkArchive(1, 5, 1.0f)},
        {LinkPath(5, 1), LinkArchive(1, 0, 0.5f)}},
       0.0f,
       0.0f,
       0.0f,
       {{5, sqrtf(0.5f)}, {6, 0.0f}}},
      {"two speakers on one output add up before the root",
       {{NodePath(2), NodeArchive(0.0f, 1.0f, 1, 2)}},
       0.5f,
       0.5f,
       0.0f,
       {{2, 1.0f}, {3, 0.0f}}},
      {"links to a target without a level add nothing",
       {{NodePath(5), NodeArchive(9.0f, 9.0f, 3, 5)}, {LinkPath(5, 1), LinkArchive(1, 42, 1.0f)}},
       0.0f,
       0.0f,
       0.0f,
       {{5, 0.0f}}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      VexoplanWatcher w(0, nullptr);
      std::vector<MapRecord> map = ThreeSpeakerMap();
      map.insert(map.end(), c.extra.begin(), c.extra.end());
      Replay(w, map);
      for (const auto& o : c.outputs)
         EXPECT_NEAR(Gain(w, c.x, c.y, o.first, c.divergence), o.second, 1e-6f) << "output " << o.first;
   }
}

TEST(VexoplanPanning, OutsideEveryTrisetIsSilentEvenBesideATrisetNumberedMinusOne)
{
   VexoplanWatcher w(0, nullptr);
   std::vector<MapRecord> map = ThreeSpeakerMap();
   map.push_back({NodePath(3), NodeArchive(1.0f, 1.0f, 1, 4)});
   map.push_back({SetPath(-1), TrisetArchive(1, 3, 2, "minus")});
   Replay(w, map);

   // The ID -1 means "no triset": its own area reads as none too
   int32 id = -1;
   EXPECT_EQ(w.GetTrisetNameForPosition(Point(1.0f, 1.0f), 0, id), "none");
   EXPECT_EQ(id, -1);

   // Outside every triset no output plays, whatever the divergence; the triset -1 with the
   // outside marker coordinates (-1, -1, -1) must not be computed in its place
   for (int16 out = 1; out <= 4; out++)
   {
      EXPECT_EQ(Gain(w, 5.0f, 5.0f, out, 0.5f, MAIN, 2), 0.0f) << out;
      EXPECT_EQ(Gain(w, 1.0f, 1.0f, out, 0.5f, MAIN, 3), 0.0f) << out;
   }
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.5f, MAIN, 4), sqrtf((125.0f + 500.0f) / 1000.0f))
      << "inside triset 0 the divergence still spreads";
}

TEST(VexoplanPanning, TrisetsUnderOtherNegativeIDsPlayLikeAnyOther)
{
   for (int32 setID : {-2, -7, (int32) 0x80000000})
   {
      SCOPED_TRACE(setID);
      VexoplanWatcher w(0, nullptr);
      std::vector<MapRecord> map = ThreeSpeakerMap();
      map.push_back({NodePath(3), NodeArchive(1.0f, 1.0f, 1, 4)});
      map.push_back({SetPath(setID), TrisetArchive(1, 3, 2)});
      Replay(w, map);

      int32 id = -1;
      EXPECT_EQ(Gain(w, 1.0f, 1.0f, 4, 0.0f, MAIN, 1), 1.0f) << "at its corner node 3";
      EXPECT_EQ(w.GetMatrixLinearValueForPosition(Point(1.0f, 1.0f), 0.0f, MAIN, 1, 2, id), 0.0f);
      EXPECT_EQ(id, setID);
      EXPECT_NEAR(Gain(w, 1.0f, 0.5f, 2, 0.0f, MAIN, 2), sqrtf(0.5f), 1e-6f) << "between nodes 1 and 3";
      EXPECT_NEAR(Gain(w, 1.0f, 0.5f, 4, 0.0f, MAIN, 2), sqrtf(0.5f), 1e-6f);
   }
}

TEST(VexoplanPanning, AuxNodesShowOnlyAsAux)
{
   VexoplanWatcher w(0, nullptr);
   std::vector<MapRecord> map = ThreeSpeakerMap();
   map.push_back({NodePath(1), NodeArchive(1.0f, 0.0f, 1, 2, 0.0f, AUX)});
   Replay(w, map);
   EXPECT_EQ(Gain(w, 1.0f, 0.0f, 2, 0.0f, AUX), 1.0f);
   EXPECT_EQ(Gain(w, 1.0f, 0.0f, 2, 0.0f, MAIN), 0.0f);
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, AUX), 0.0f);
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN), 1.0f);
}

TEST(VexoplanPanning, TrisetNames)
{
   VexoplanWatcher w(0, nullptr);
   std::vector<MapRecord> map = ThreeSpeakerMap();
   map.push_back({NodePath(3), NodeArchive(1.0f, 1.0f, 1, 4)});
   map.push_back({SetPath(8), TrisetArchive(1, 3, 2)});  // no name
   Replay(w, map);

   struct Case
   {
      float x, y;
      const char* name;
      int32 id;
   };
   const Case cases[] = {
      {0.1f, 0.1f, "front", 0},
      {0.9f, 0.9f, "default", 8},
      {2.0f, 2.0f, "none", -1},
   };
   int16 key = 0;
   for (const Case& c : cases)
   {
      int32 id = 1234;
      EXPECT_EQ(w.GetTrisetNameForPosition(Point(c.x, c.y), key++, id), c.name);
      EXPECT_EQ(id, c.id);
      id = 555;
      (void) w.GetMatrixLinearValueForPosition(Point(c.x, c.y), 0.0f, MAIN, key++, 1, id);
      EXPECT_EQ(id, c.id);
   }
}

TEST(VexoplanPanning, HintTrisetIsTriedFirstAndTheNameCacheHitsOnEqualPositionOnly)
{
   // Two trisets over the same triangle
   VexoplanWatcher w(0, nullptr);
   std::vector<MapRecord> map = ThreeSpeakerMap();
   map.push_back({SetPath(9), TrisetArchive(2, 0, 1, "back")});
   Replay(w, map);

   int32 id = 9;
   EXPECT_EQ(w.GetTrisetNameForPosition(Point(0.2f, 0.2f), 1, id), "back");
   EXPECT_EQ(id, 9);
   id = 0;  // another hint, same position: the cached answer
   EXPECT_EQ(w.GetTrisetNameForPosition(Point(0.2f, 0.2f), 1, id), "back");
   EXPECT_EQ(id, 9);
   id = 0;  // another position: the hint counts again
   EXPECT_EQ(w.GetTrisetNameForPosition(Point(0.2f, 0.25f), 1, id), "front");
   EXPECT_EQ(id, 0);
   id = -1;  // no hint: table order, under another key
   EXPECT_EQ(w.GetTrisetNameForPosition(Point(0.2f, 0.2f), 2, id), "front");
   id = 4;  // a hint that does not contain the point
   EXPECT_EQ(w.GetTrisetNameForPosition(Point(0.2f, 0.2f), 3, id), "front");

   const VexoplanWatcher::TrisetNameLookupResult* r = w.GetTrisetNameLookupResult(Point(0.25f, 0.25f), 4, 9);
   ASSERT_TRUE(r != nullptr);
   EXPECT_EQ(r->GetTrisetID(), 9);
   EXPECT_NEAR(r->GetBaryc()[0], 250.0f, 1e-3f);  // corner 0 of triset 9 is node 2
   EXPECT_EQ(r->GetPosition(), Point(0.25f, 0.25f));
}

TEST(VexoplanPanning, MatrixRowCache)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, ThreeSpeakerMap());
   const float full = Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN, 1);
   ASSERT_EQ(full, 1.0f);
   EXPECT_EQ(Gain(w, 0.0f, 1.0f, 3, 0.0f, MAIN, 2), 1.0f);

   // Change node 0 without ending the batch: a hit does not look at the map
   w.AutomationEntryUpdated(NodePath(0), NodeArchive(0.0f, 0.0f, 1, 1, -20.0f));
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN, 1), full) << "same key, position and divergence: cached";

   // Another position under the key misses, updates the metadata and empties both caches
   EXPECT_NEAR(Gain(w, 0.0f, 0.0000001f, 1, 0.0f, MAIN, 1), sqrtf(DB20ToLIN(-20.0f)), 1e-6f);
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN, 1), sqrtf(DB20ToLIN(-20.0f)));

   // Another divergence misses as well
   w.AutomationEntryUpdated(NodePath(0), NodeArchive(0.0f, 0.0f, 1, 1, 0.0f));
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN, 1), sqrtf(DB20ToLIN(-20.0f)));
   EXPECT_NEAR(Gain(w, 0.0f, 0.0f, 1, 0.5f, MAIN, 1), sqrtf(2.0f / 3.0f), 1e-6f);

   // A batch end with changes empties the caches
   w.AutomationEntryUpdated(NodePath(0), NodeArchive(0.0f, 0.0f, 1, 1, -40.0f));
   w.AutomationUpdateBatchEnding();
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN, 1), sqrtf(DB20ToLIN(-40.0f)));

   // So does taking over another watcher's contents
   VexoplanWatcher other(0, nullptr);
   Replay(other, ThreeSpeakerMap(-6.0f));
   ASSERT_EQ(w.CopyVexoplanContentsFrom(other), STATUS_OK);
   EXPECT_EQ(Gain(w, 0.0f, 0.0f, 1, 0.0f, MAIN, 1), sqrtf(DB20ToLIN(-6.0f)));

   // And a connection-state change: the map is gone
   w.AutomationGatewayConnectionStateChanged();
   int32 id = 0;
   EXPECT_EQ(w.GetMatrixLinearValueForPosition(Point(0.0f, 0.0f), 0.0f, MAIN, 1, 1, id), 0.0f);
   EXPECT_EQ(id, -1);
}

TEST(VexoplanPanning, LookupResultValues)
{
   VexoplanWatcher::LookupResult r;
   EXPECT_EQ(r.GetTrisetID(), -1);
   EXPECT_EQ(r.GetBarycentricCoordinate(2), -1.0f);

   struct Case
   {
      int16 output;
      float add1, add2, cooked;
   };
   const Case cases[] = {
      {1, 0.25f, 0.0f, 0.5f},
      {2, 0.5f, 0.5f, 1.0f},
      {3, 0.5f, -1.0f, 0.0f},  // negative sums root to 0
      {4, 0.0f, 0.0f, 0.0f},
   };
   for (const Case& c : cases)
   {
      ASSERT_EQ(r.AddLinearOutputValue(c.output, c.add1), STATUS_OK);
      ASSERT_EQ(r.AddLinearOutputValue(c.output, c.add2), STATUS_OK);
      ASSERT_EQ(r.AddLinearAuxValue(c.output, c.add1), STATUS_OK);
   }
   r.CookValues();
   for (const Case& c : cases)
   {
      EXPECT_EQ(r.GetLinearValueForOutput(c.output), c.cooked) << c.output;
      EXPECT_EQ(r.GetLinearValueForAux(c.output), sqrtf(c.add1)) << c.output;
   }
   EXPECT_EQ(r.GetLinearValueForOutput(99), 0.0f);

   VexoplanWatcher::LookupResult copy(r);
   r.ClearResults();
   EXPECT_TRUE(r.GetOutputValues().IsEmpty());
   EXPECT_EQ(copy.GetLinearValueForOutput(2), 1.0f);
}
