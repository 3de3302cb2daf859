#include "vd_base/foundation/vd_observerlist.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"

namespace {

// Publishes "value" (its current text) and remembers the text before the last change.
class Published : public VD_Object {
public:
	bool HasValueForKey(const char* key) const override
	{
		return key != nullptr && strcmp(key, "value") == 0;
	}
	VD_Message* ValueForKey(const char* key) const override { return _Message(key, fValue); }
	VD_Message* PriorValueForKey(const char* key) const override { return _Message(key, fPrior); }

	void SetValue(const std::string& value)
	{
		const bool observed = HasValueObservers("value");
		if (observed)
			NotifyValueWillChange("value");
		fPrior = fValue;
		fValue = value;
		if (observed)
			NotifyValueChanged("value");
	}

private:
	VD_Message* _Message(const char* key, const std::string& text) const
	{
		if (!HasValueForKey(key))
			return nullptr;
		auto* message = new VD_Message;
		message->Set("value", text.c_str());
		return message;
	}

	std::string fValue = "first";
	std::string fPrior;
};

// What one observer was told, reduced to text.
struct Told {
	std::string who;
	std::string key;
	std::string kind;
	std::string prior;
	std::string newValue;
	std::string oldValue;
};

std::string _Value(const VD_Message& change, const char* name)
{
	if (VD_Message* sub = change.GetMessage(name))
		return "msg:" + std::string(sub->GetString("value").Buffer());
	return change.HasKey(name) ? change.GetString(name).Buffer() : "-";
}

// The context of a test observer: its name, the shared journal and what it does when told.
struct Watcher {
	std::string name;
	std::vector<Told>* journal;
	std::function<void(VD_Object* object)> onTold;
};

void Record(VD_Object* object, const char* key, void* context, VD_Message* change)
{
	auto* watcher = static_cast<Watcher*>(context);
	watcher->journal->push_back(Told {watcher->name, key,
	    change->GetString(kValueChangeKindKey).Buffer(), _Value(*change, kValueChangeIsPriorKey),
	    _Value(*change, kValueChangeNewKey), _Value(*change, kValueChangeOldKey)});
	if (watcher->onTold)
		watcher->onTold(object);
}

void OtherCallback(VD_Object*, const char*, void*, VD_Message*)
{
}

std::vector<std::string> Who(const std::vector<Told>& journal)
{
	std::vector<std::string> who;
	for (const Told& told : journal)
		who.push_back(told.who);
	return who;
}

class ValueObserverTest : public ::testing::Test {
protected:
	Watcher& Make(const std::string& name)
	{
		fWatchers.push_back(std::make_unique<Watcher>(Watcher {name, &fJournal, nullptr}));
		return *fWatchers.back();
	}

	std::vector<Told> fJournal;
	std::vector<std::unique_ptr<Watcher>> fWatchers;
};

TEST_F(ValueObserverTest, AnUnpublishedKeyRegistersNothing)
{
	Published object;
	Watcher& watcher = Make("w");
	object.AddValueObserver(Record, kValueObserveInitial | kValueObservePrior, "other", &watcher);
	EXPECT_FALSE(object.HasValueObservers("other"));
	EXPECT_FALSE(object.HasValueObservers(nullptr));
	object.NotifyValueChanged("other");
	EXPECT_TRUE(fJournal.empty());
}

TEST_F(ValueObserverTest, TheInitialOptionTellsTheCurrentValueOnceBeforeReturning)
{
	Published object;
	Watcher& watcher = Make("w");
	object.AddValueObserver(Record, kValueObserveInitial, "value", &watcher);
	ASSERT_EQ(fJournal.size(), 1u);
	EXPECT_EQ(fJournal[0].key, "value");
	EXPECT_EQ(fJournal[0].kind, "1");
	EXPECT_EQ(fJournal[0].prior, "TRUE");
	EXPECT_EQ(fJournal[0].newValue, "first");
	EXPECT_EQ(fJournal[0].oldValue, "-");
	EXPECT_TRUE(object.HasValueObservers("value"));
}

TEST_F(ValueObserverTest, BeforeAndAfterAChangeEachObserverIsToldWhatItAskedFor)
{
	Published object;
	Watcher &plain = Make("plain"), &withOld = Make("old"), &prior1 = Make("prior1"),
	        &prior2 = Make("prior2");
	object.AddValueObserver(Record, kValueObserveNew, "value", &plain);
	object.AddValueObserver(Record, kValueObserveOld, "value", &withOld);
	object.AddValueObserver(Record, kValueObservePrior, "value", &prior1);
	object.AddValueObserver(Record, kValueObservePrior, "value", &prior2);

	object.SetValue("second");

	ASSERT_EQ(Who(fJournal),
	    (std::vector<std::string> {"prior1", "prior2", "plain", "old", "prior1", "prior2"}));
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(fJournal[size_t(i)].prior, "TRUE");
		EXPECT_EQ(fJournal[size_t(i)].oldValue, "first");
		EXPECT_EQ(fJournal[size_t(i)].newValue, "-");
	}
	for (size_t i = 2; i < 6; i++) {
		EXPECT_EQ(fJournal[i].kind, "1");
		EXPECT_EQ(fJournal[i].prior, "-");
		EXPECT_EQ(fJournal[i].newValue, "msg:second");
	}
	EXPECT_EQ(fJournal[2].oldValue, "-");
	EXPECT_EQ(fJournal[3].oldValue, "msg:first");
}

TEST_F(ValueObserverTest, RemovalMatchesTheCallbackAndTheGivenKeyAndContext)
{
	Published object;
	Watcher &a = Make("a"), &b = Make("b");
	object.AddValueObserver(Record, 0, "value", &a);
	object.AddValueObserver(Record, 0, "value", &b);
	object.AddValueObserver(OtherCallback, 0, "value", &a);

	object.RemoveValueObserver(Record, "value", &a);
	object.SetValue("x");
	EXPECT_EQ(Who(fJournal), std::vector<std::string> {"b"});

	object.RemoveValueObserver(Record, nullptr, nullptr);
	EXPECT_TRUE(object.HasValueObservers("value")); // OtherCallback stays
	object.RemoveValueObserver(OtherCallback, "value", nullptr);
	EXPECT_FALSE(object.HasValueObservers("value"));
}

TEST_F(ValueObserverTest, GoingAwayTellsEveryObserverWithItsOwnKeyAndContext)
{
	auto object = std::make_unique<Published>();
	Watcher &a = Make("a"), &b = Make("b");
	object->AddValueObserver(Record, kValueObservePrior, "value", &a);
	object->AddValueObserver(Record, 0, "value", &b);
	object.reset();
	ASSERT_EQ(Who(fJournal), (std::vector<std::string> {"a", "b"}));
	for (const Told& told : fJournal) {
		EXPECT_EQ(told.kind, "5");
		EXPECT_EQ(told.key, "value");
		EXPECT_EQ(told.newValue, "-");
	}
}

// Observers commonly unregister themselves when told the object goes away; that must not make
// the pass skip the observer after them.
TEST_F(ValueObserverTest, AnObserverRemovingItselfWhileToldDoesNotHideTheNextOne)
{
	Watcher &a = Make("a"), &b = Make("b"), &c = Make("c");
	for (Watcher* watcher : {&a, &b}) {
		watcher->onTold = [watcher](VD_Object* object) {
			object->RemoveValueObserver(Record, "value", watcher);
		};
	}

	{
		Published object;
		for (Watcher* watcher : {&a, &b, &c})
			object.AddValueObserver(Record, 0, "value", watcher);
		object.SetValue("changed");
		EXPECT_EQ(Who(fJournal), (std::vector<std::string> {"a", "b", "c"}));
		EXPECT_TRUE(object.HasValueObservers("value")); // c is still there
		fJournal.clear();
		object.AddValueObserver(Record, 0, "value", &a);
		object.AddValueObserver(Record, 0, "value", &b);
	}
	EXPECT_EQ(Who(fJournal), (std::vector<std::string> {"c", "a", "b"}));
}

TEST_F(ValueObserverTest, AnObserverRemovedByAnEarlierOneIsNotTold)
{
	Watcher &a = Make("a"), &b = Make("b"), &c = Make("c");
	a.onTold = [&b](VD_Object* object) { object->RemoveValueObserver(Record, nullptr, &b); };
	auto object = std::make_unique<Published>();
	for (Watcher* watcher : {&a, &b, &c})
		object->AddValueObserver(Record, 0, "value", watcher);
	object.reset();
	EXPECT_EQ(Who(fJournal), (std::vector<std::string> {"a", "c"}));
}

TEST_F(ValueObserverTest, AnObserverAddedWhileToldWaitsForTheNextChange)
{
	Published object;
	Watcher &a = Make("a"), &late = Make("late");
	a.onTold = [&late](VD_Object* target) { target->AddValueObserver(Record, 0, "value", &late); };
	object.AddValueObserver(Record, 0, "value", &a);
	object.SetValue("one");
	EXPECT_EQ(Who(fJournal), std::vector<std::string> {"a"});
	a.onTold = nullptr;
	object.SetValue("two");
	EXPECT_EQ(Who(fJournal), (std::vector<std::string> {"a", "a", "late"}));
}

TEST_F(ValueObserverTest, ACopyStartsWithoutObserversAndAssignmentKeepsThem)
{
	Watcher& watcher = Make("w");
	Published original;
	original.AddValueObserver(Record, 0, "value", &watcher);

	Published copy(original);
	EXPECT_FALSE(copy.HasValueObservers("value"));

	Published other;
	original = other;
	EXPECT_TRUE(original.HasValueObservers("value"));
	copy.SetValue("copy changed");
	EXPECT_TRUE(fJournal.empty());
	original.RemoveValueObserver(Record, nullptr, nullptr);
}

} // namespace
