#include "lib_kovo/channels/keyarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// One step of a list's life, applied to a KeyArray and to a std::vector alike.
struct KeyArrayStep {
	char op; // 'p' push_back, 'i' insert at, 'e' erase at, 'c' clear, 'a' assign count
	size_t at;
	int value;
};

template <typename A> void KeyArrayApply(A& list, const KeyArrayStep& step, const std::string& text)
{
	using T = typename A::value_type;
	switch (step.op) {
	case 'p':
		list.push_back(T(text));
		break;
	case 'i':
		list.insert(list.begin() + step.at, T(text));
		break;
	case 'e':
		list.erase(list.begin() + step.at);
		break;
	case 'c':
		list.clear();
		break;
	case 'a': {
		std::vector<T> items(step.at, T(text));
		list.assign(items.begin(), items.end());
		break;
	}
	}
}

template <typename A> std::vector<std::string> KeyArrayItems(const A& list)
{
	return std::vector<std::string>(list.begin(), list.end());
}

} // namespace

// Texts are long enough to live on the heap: a move or copy that went wrong shows as a wrong or
// broken item (and under the sanitizers as a leak or a double free).
TEST(KeyArrayTest, EverySequenceOfChangesMatchesAVector)
{
	const std::vector<std::vector<KeyArrayStep>> runs = {
	    {{'p', 0, 1}},
	    {{'p', 0, 1}, {'p', 0, 2}, {'p', 0, 3}, {'e', 1, 0}},
	    {{'i', 0, 1}, {'i', 0, 2}, {'i', 1, 3}, {'i', 3, 4}, {'e', 0, 0}, {'e', 2, 0}},
	    {{'p', 0, 1}, {'e', 0, 0}, {'p', 0, 2}},
	    {{'p', 0, 1}, {'p', 0, 2}, {'e', 1, 0}, {'e', 0, 0}, {'p', 0, 3}, {'i', 0, 4}},
	    {{'a', 5, 1}, {'a', 1, 2}, {'p', 0, 3}, {'a', 0, 4}, {'p', 0, 5}},
	    {{'p', 0, 1}, {'p', 0, 2}, {'c', 0, 0}, {'p', 0, 3}},
	};
	for (size_t r = 0; r < runs.size(); r++) {
		KeyArray<std::string> list;
		std::vector<std::string> expected;
		for (const KeyArrayStep& step : runs[r]) {
			const std::string text = "a text long enough for the heap, number "
			    + std::to_string(step.value);
			KeyArrayApply(list, step, text);
			KeyArrayApply(expected, step, text);
			ASSERT_EQ(KeyArrayItems(list), expected) << "run " << r;
		}
		KeyArray<std::string> copied(list);
		EXPECT_EQ(KeyArrayItems(copied), expected) << "run " << r;
		KeyArray<std::string> moved(std::move(copied));
		EXPECT_EQ(KeyArrayItems(moved), expected) << "run " << r;
		KeyArray<std::string> assigned;
		assigned.push_back("replaced");
		assigned = moved;
		EXPECT_EQ(KeyArrayItems(assigned), expected) << "run " << r;
		assigned = std::move(moved);
		EXPECT_EQ(KeyArrayItems(assigned), expected) << "run " << r;
	}
}

TEST(KeyArrayTest, InsertingAnItemOfTheListItselfCopiesItFirst)
{
	KeyArray<std::string> list;
	list.push_back("first of the list, long enough for the heap");
	list.insert(list.begin(), list[0]);
	list.insert(list.begin() + 1, list[1]);
	ASSERT_EQ(list.size(), 3u);
	for (const std::string& item : list)
		EXPECT_EQ(item, "first of the list, long enough for the heap");
}

TEST(InterpListTest, ARecordSharedByTwoListsChangesInOneOnly)
{
	InterpSetting record;
	record.interpMode = INTERP_LINEAR;
	InterpList first;
	InterpList second;
	first.push_back(record);
	second.push_back(record);
	EXPECT_TRUE(first.IsShared());
	EXPECT_EQ(&first[0], &second[0]);

	first.Edit(0).hold = 4;
	EXPECT_FALSE(first.IsShared());
	EXPECT_EQ(first[0].hold, 4);
	EXPECT_EQ(second[0].hold, 0);
	EXPECT_TRUE(second.IsShared());

	// Setting what it already holds keeps the shared record.
	second.Set(0, record);
	EXPECT_TRUE(second.IsShared());
	InterpList copy(second);
	copy.Set(0, first[0]);
	EXPECT_EQ(copy[0].hold, 4);
	EXPECT_EQ(second[0].hold, 0);
}

TEST(InterpListTest, ListsOfSeveralRecordsKeepTheirOrderThroughChanges)
{
	InterpList list;
	std::vector<InterpSetting> expected;
	for (int32_t i = 0; i < 5; i++) {
		InterpSetting record;
		record.tags = i;
		list.insert(list.size() == 0 ? 0 : 1, record);
		expected.insert(expected.begin() + (expected.empty() ? 0 : 1), record);
	}
	list.Swap(0, 4);
	std::swap(expected[0], expected[4]);
	list.erase(2);
	expected.erase(expected.begin() + 2);
	ASSERT_EQ(list.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_EQ(list[i], expected[i]) << i;
	while (list.size() > 0)
		list.erase(0);
	EXPECT_TRUE(list.empty());
	list.push_back(expected[0]);
	EXPECT_EQ(list[0], expected[0]);
}

// More different records than are ever shared: every list still holds its own.
TEST(InterpListTest, ManyDifferentSingleRecordsEachKeepTheirValue)
{
	std::vector<InterpList> lists(300);
	for (size_t i = 0; i < lists.size(); i++) {
		InterpSetting record;
		record.hold = static_cast<int32_t>(i) + 1000;
		lists[i].push_back(record);
	}
	for (size_t i = 0; i < lists.size(); i++)
		EXPECT_EQ(lists[i][0].hold, static_cast<int32_t>(i) + 1000);
}

// New channels begin with alike keys; changing one channel's key leaves the others alone.
TEST(InterpListTest, ChannelsBuiltAlikeChangeApart)
{
	AnimVal first(1.0f);
	AnimVal second(1.0f);
	AnimVal third(first);
	first.SetKeyInterp(0, INTERP_STEP, 0.3f, 0.4f);
	InterpSetting held;
	second.GetKeyInterp(0, held);
	held.hold = 7;
	second.SetKeyInterp(0, held);
	EXPECT_EQ(first.GetKeyInterpMode(0), INTERP_STEP);
	EXPECT_EQ(second.GetKeyInterpMode(0), InterpSetting::EffectiveDefaultInterp());
	EXPECT_EQ(third.GetKeyInterpMode(0), InterpSetting::EffectiveDefaultInterp());
	InterpSetting read;
	third.GetKeyInterp(0, read);
	EXPECT_EQ(read.hold, 0);
	second.GetKeyInterp(0, read);
	EXPECT_EQ(read.hold, 7);
	second.SetKeySelected(0, true);
	EXPECT_TRUE(second.IsKeySelected(0));
	EXPECT_FALSE(first.IsKeySelected(0));
	EXPECT_FALSE(third.IsKeySelected(0));
}

// A channel that holds one key at frame 0 keeps no key lists; every key operation still works
// on it, and the lists go again when it is back to one key at frame 0.
TEST(KeyArrayTest, ChannelsOfOneKeyAtZeroEditLikeOthers)
{
	AnimVal channel(2.0f);
	EXPECT_EQ(channel.CountKeys(), 1);
	EXPECT_EQ(channel.GetKeyWhen(0), 0);
	EXPECT_EQ(channel.GetKeyInterpMode(0), InterpSetting::EffectiveDefaultInterp());
	channel.SetValue(5, 3.0f);
	ASSERT_EQ(channel.CountKeys(), 2);
	EXPECT_EQ(channel.GetKeyWhen(1), 5);
	EXPECT_FLOAT_EQ(channel.GetValue(9), 3.0f);
	channel.DeleteKey(5);
	ASSERT_EQ(channel.CountKeys(), 1);
	EXPECT_FLOAT_EQ(channel.GetValue(9), 2.0f);
	// A record of its own, kept through copies and a move of the key away from frame 0.
	channel.SetKeyInterp(0, INTERP_STEP, 0.3f, 0.4f);
	AnimVal copy(channel);
	EXPECT_EQ(copy.GetKeyInterpMode(0), INTERP_STEP);
	channel.Clear(7);
	ASSERT_EQ(channel.CountKeys(), 1);
	EXPECT_EQ(channel.GetKeyWhen(0), 7);
	EXPECT_FLOAT_EQ(channel.GetValue(0), 2.0f);
	channel.SetKeyWhen(0, 0);
	EXPECT_EQ(channel.GetKeyWhen(0), 0);
	EXPECT_FLOAT_EQ(channel.GetValue(4), 2.0f);
	// A copy of a one-key channel and the original change apart.
	AnimVal plain(1.0f);
	AnimVal twin(plain);
	twin.SetValue(0, 4.0f);
	twin.SetValue(3, 6.0f);
	EXPECT_EQ(plain.CountKeys(), 1);
	EXPECT_FLOAT_EQ(plain.GetValue(3), 1.0f);
	EXPECT_EQ(twin.CountKeys(), 2);
	EXPECT_FLOAT_EQ(twin.GetValue(0), 4.0f);
	// Channels are made by the thousand with one key each: they must stay small.
	EXPECT_LE(sizeof(AnimChannel), 24u);
	EXPECT_LE(sizeof(AnimVal), 32u);
}

// The blending snapshots of the larger kinds are made on first use and copied with the channel.
TEST(KeyArrayTest, SnapshotsStartEmptyAndTravelWithCopies)
{
	AnimString text;
	EXPECT_STREQ(text.PrevSnapshot().Buffer(), "");
	text.PrevSnapshot().Set("before");
	text.NextSnapshot().Set("after");
	AnimString copy;
	copy.Assign(text);
	EXPECT_STREQ(copy.PrevSnapshot().Buffer(), "before");
	EXPECT_STREQ(copy.NextSnapshot().Buffer(), "after");
	copy.PrevSnapshot().Set("changed");
	EXPECT_STREQ(text.PrevSnapshot().Buffer(), "before");
	AnimString fresh;
	copy.Assign(fresh);
	EXPECT_STREQ(copy.NextSnapshot().Buffer(), "");
}

// The spare numbers of the mesh's handle preservation start at 0, travel with copies, and a
// channel given a plain 0 keeps no data for it.
TEST(KeyArrayTest, SpareNumbersStartAtZeroAndTravelWithCopies)
{
	AnimVal channel(1.0f);
	EXPECT_EQ(channel.HandleStore(), 0.0f);
	EXPECT_EQ(channel.SavedValue(), 0.0f);
	channel.SetHandleStore(0.0f);
	channel.SetSavedValue(-0.0f);
	EXPECT_TRUE(std::signbit(channel.SavedValue()));
	channel.SetHandleStore(2.5f);
	AnimVal copy(channel);
	EXPECT_EQ(copy.HandleStore(), 2.5f);
	EXPECT_TRUE(std::signbit(copy.SavedValue()));
	copy.SetHandleStore(0.0f);
	EXPECT_EQ(channel.HandleStore(), 2.5f);
	EXPECT_EQ(AnimVal(channel).CountKeys(), 1);
}

// Every kind keeps its values right as keys come and go: the one value inside the channel, then
// a list, then the one value again, through copies taken at each step.
TEST(KeyArrayTest, ValuesStayRightFromOneKeyToManyAndBack)
{
	AnimBool flag(true);
	AnimString text("zero");
	AnimVec3 vector(VD_Vector3(1.0f, 2.0f, 3.0f));
	flag.SetValue(5, false);
	text.SetValue(5, "five");
	vector.SetValue(5, VD_Vector3(5.0f, 5.0f, 5.0f));
	flag.SetValue(10, true);
	text.SetValue(10, "ten");
	vector.SetValue(10, VD_Vector3(10.0f, 0.0f, 0.0f));
	AnimBool flagCopy(flag);
	AnimString textCopy(text);
	AnimVec3 vectorCopy(vector);
	for (int32_t frame : {5, 10}) {
		flag.DeleteKey(frame);
		text.DeleteKey(frame);
		vector.DeleteKey(frame);
	}
	for (int32_t frame : {0, 5, 7, 10, 12}) {
		SCOPED_TRACE(frame);
		EXPECT_TRUE(flag.GetValue(frame));
		EXPECT_STREQ(text.GetValue(frame), "zero");
		EXPECT_FLOAT_EQ(vector.GetValue(frame).y, 2.0f);
	}
	EXPECT_FALSE(flagCopy.GetValue(7));
	EXPECT_TRUE(flagCopy.GetValue(10));
	EXPECT_STREQ(textCopy.GetValue(7), "five");
	EXPECT_STREQ(textCopy.GetValue(12), "ten");
	EXPECT_STREQ(textCopy.GetValueByID(0), "zero");
	EXPECT_FLOAT_EQ(vectorCopy.GetValue(10).x, 10.0f);
	// A copy of the one-key channel and its original part again on a new key.
	AnimString again(text);
	again.SetValue(3, "three");
	EXPECT_EQ(text.CountKeys(), 1);
	EXPECT_STREQ(text.GetValue(3), "zero");
	EXPECT_STREQ(again.GetValue(3), "three");
}

