#include "lib_kovo/group/grouplayer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/image/imagelayer.h"

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/vector/meshlayer.h"
#include "support/fifo_watch.h"

namespace {

// The document kind of a plain JSON project file.
constexpr int32_t kGroupRefJsonKind = 3;

KovoLayerRef GroupRefOf(const KovoLayer& layer)
{
	KovoLayerRef ref;
	layer.GetLayerRefInfo(ref);
	return ref;
}

KovoLayer* AddNamedChild(GroupLayer& group, const char* name, bool vector = false)
{
	std::unique_ptr<KovoLayer> child;
	if (vector)
		child = std::make_unique<MeshLayer>();
	else
		child = std::make_unique<GroupLayer>();
	child->SetName(name);
	KovoLayer* added = child.get();
	(void)group.AddLayer(std::move(child), true);
	return added;
}

// A document holding a group of two children and a same-document reference to that group.
class GroupReference : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto owned = std::make_unique<GroupLayer>();
		owned->SetName("Source");
		source = owned.get();
		ASSERT_TRUE(document.AddLayer(std::move(owned)));
		first = AddNamedChild(*source, "First", true);
		second = AddNamedChild(*source, "Second", true);
		std::unique_ptr<KovoLayer> copy = source->DuplicateAsReference();
		reference = static_cast<GroupLayer*>(copy.get());
		ASSERT_TRUE(document.AddLayer(std::move(copy)));
		ASSERT_EQ(reference->CountLayers(), 2);
	}

	KovoDoc document;
	GroupLayer* source = nullptr;
	GroupLayer* reference = nullptr;
	KovoLayer* first = nullptr;
	KovoLayer* second = nullptr;
};

} // namespace

TEST_F(GroupReference, ASourceThatGainedAChildIsOutdatedAndTheCopyArrivesAtItsPlace)
{
	EXPECT_FALSE(reference->IsReferenceOutdated());
	auto middle = std::make_unique<MeshLayer>();
	middle->SetName("Middle");
	KovoLayer* added = middle.get();
	source->InsertLayer(std::move(middle), second, false, true);
	source->EnableLayerOrdering(true);
	const std::string order
	    = std::string(second->UUID()) + "|" + added->UUID() + "|" + first->UUID() + "|";
	source->GetLayerOrdering()->SetValue(0, order.c_str());
	source->Touch();
	EXPECT_TRUE(reference->IsReferenceOutdated());

	KovoLayerRefSyncOptions options;
	options.fAddNewLayers = true;
	(void)reference->UpdateReferencedLayer(&options);

	ASSERT_EQ(reference->CountLayers(), 3);
	const KovoLayerRef ref = GroupRefOf(*reference->Layer(1));
	EXPECT_TRUE(ref.fSameDoc);
	EXPECT_STREQ(ref.fLayerUUID.Buffer(), added->UUID());
	EXPECT_EQ(ref.layer, added);
	EXPECT_STRNE(reference->Layer(1)->UUID(), added->UUID());
	EXPECT_FALSE(reference->IsReferenceOutdated());
	// The copied layer order names the reference's own children.
	const std::string local = std::string(reference->Layer(2)->UUID()) + "|"
	    + reference->Layer(1)->UUID() + "|" + reference->Layer(0)->UUID() + "|";
	EXPECT_EQ(std::string(reference->GetLayerOrdering()->GetValue(0)), local);
}

TEST_F(GroupReference, WithoutTheOptionsNoChildIsAddedOrRemoved)
{
	AddNamedChild(*source, "Third");
	source->Touch();
	KovoLayerRefSyncOptions none;
	(void)reference->UpdateReferencedLayer(&none);
	(void)reference->UpdateReferencedLayer(nullptr);
	EXPECT_EQ(reference->CountLayers(), 2);

	(void)source->RemoveLayer(first, true);
	(void)reference->UpdateReferencedLayer(&none);
	EXPECT_EQ(reference->CountLayers(), 2);
}

TEST_F(GroupReference, AChildWhoseSourceIsGoneIsRemoved)
{
	const std::string kept = reference->Layer(1)->UUID();
	(void)source->RemoveLayer(first, true);
	KovoLayerRefSyncOptions options;
	options.fRemoveMissingLayers = true;
	(void)reference->UpdateReferencedLayer(&options);
	ASSERT_EQ(reference->CountLayers(), 1);
	EXPECT_EQ(std::string(reference->Layer(0)->UUID()), kept);
}

TEST(GroupReferenceTest, AGroupCannotTakeInItsOwnAncestor)
{
	KovoDoc document;
	auto outerOwned = std::make_unique<GroupLayer>();
	GroupLayer* outer = outerOwned.get();
	ASSERT_TRUE(document.AddLayer(std::move(outerOwned)));
	auto* inner = static_cast<GroupLayer*>(AddNamedChild(*outer, "Inner"));
	AddNamedChild(*outer, "Sibling");
	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set(outer->UUID());
	ref.layer = outer;
	inner->SetLayerRefInfo(ref);

	KovoLayerRefSyncOptions all;
	all.fAddNewLayers = true;
	all.fRemoveMissingLayers = true;
	EXPECT_FALSE(inner->UpdateReferencedLayer(&all));
	EXPECT_EQ(inner->CountLayers(), 0);
	EXPECT_EQ(outer->CountLayers(), 2);
}

TEST(GroupReferenceTest, DuplicatingRelinksInnerReferencesAndRenewsEveryUuid)
{
	KovoDoc document;
	auto groupOwned = std::make_unique<GroupLayer>();
	GroupLayer* group = groupOwned.get();
	ASSERT_TRUE(document.AddLayer(std::move(groupOwned)));
	KovoLayer* body = AddNamedChild(*group, "Body", true);
	auto* nested = static_cast<GroupLayer*>(AddNamedChild(*group, "Nested"));
	AddNamedChild(*nested, "Deep", true);
	std::unique_ptr<KovoLayer> shadow = body->DuplicateAsReference();
	shadow->SetName("Shadow");
	(void)group->AddLayer(std::move(shadow), true);
	group->EnableLayerOrdering(true);
	const std::string order
	    = std::string(nested->UUID()) + "|" + body->UUID() + "|" + group->Layer(2)->UUID() + "|";
	group->GetLayerOrdering()->SetValue(0, order.c_str());

	std::unique_ptr<KovoLayer> copyOwned = group->Duplicate();
	auto* copy = static_cast<GroupLayer*>(copyOwned.get());
	ASSERT_EQ(copy->CountLayers(), 3);

	const KovoLayerRef ref = GroupRefOf(*copy->Layer(2));
	EXPECT_EQ(ref.layer, copy->Layer(0));
	EXPECT_STREQ(ref.fLayerUUID.Buffer(), copy->Layer(0)->UUID());

	std::set<std::string> originals = {group->UUID(), body->UUID(), nested->UUID(),
	    nested->Layer(0)->UUID(), group->Layer(2)->UUID()};
	const KovoLayer* copies[] = {copy, copy->Layer(0), copy->Layer(1),
	    static_cast<GroupLayer*>(copy->Layer(1))->Layer(0), copy->Layer(2)};
	std::set<std::string> seen;
	for (const KovoLayer* layer : copies) {
		EXPECT_EQ(originals.count(layer->UUID()), 0u) << layer->Name();
		EXPECT_TRUE(seen.insert(layer->UUID()).second) << layer->Name();
	}
	const std::string renewed = std::string(copy->Layer(1)->UUID()) + "|" + copy->Layer(0)->UUID()
	    + "|" + copy->Layer(2)->UUID() + "|";
	EXPECT_EQ(std::string(copy->GetLayerOrdering()->GetValue(0)), renewed);
}

TEST(GroupReferenceTest, RenewingDropsOrderEntriesOfLayersThatAreGone)
{
	GroupLayer group;
	KovoLayer* kept = AddNamedChild(group, "Kept");
	group.EnableLayerOrdering(true);
	const std::string order = std::string("no-such-layer|") + kept->UUID() + "|";
	group.GetLayerOrdering()->SetValue(0, order.c_str());
	group.RenewUUIDs();
	EXPECT_EQ(std::string(group.GetLayerOrdering()->GetValue(0)), std::string(kept->UUID()) + "|");
}

TEST(GroupReferenceTest, AnExternalGroupReferenceLoadsTheOtherDocumentOnce)
{
	char pattern[] = "/tmp/kovo_groupref_XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string folder = pattern;
	const std::string path = folder + "/source.kovoproj";
	std::string sourceUuid;
	{
		KovoDoc other;
		auto owned = std::make_unique<GroupLayer>();
		owned->SetName("Character");
		GroupLayer* character = owned.get();
		ASSERT_TRUE(other.AddLayer(std::move(owned)));
		AddNamedChild(*character, "Head", true);
		AddNamedChild(*character, "Hat", true);
		sourceUuid = character->UUID();
		ASSERT_EQ(
		    other.SaveToFile(path.c_str(), kGroupRefJsonKind, nullptr, false, nullptr, 0, true), 0);
	}

	KovoDoc document;
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* reference = owned.get();
	ASSERT_TRUE(document.AddLayer(std::move(owned)));
	KovoLayerRef ref;
	ref.fDocPath.Set(path.c_str());
	ref.fLayerUUID.Set(sourceUuid.c_str());
	reference->SetLayerRef(ref);
	EXPECT_FALSE(reference->IsReferenceOutdated());
	reference->MarkReferenceOutdated();
	EXPECT_TRUE(reference->IsReferenceOutdated());

	KovoLayerRefSyncOptions options;
	options.fAddNewLayers = true;
	EXPECT_TRUE(reference->UpdateReferencedLayer(&options));
	ASSERT_EQ(reference->CountLayers(), 2);
	EXPECT_STREQ(reference->Name(), "Character");
	EXPECT_STREQ(reference->Layer(1)->Name(), "Hat");
	const KovoLayerRef childRef = GroupRefOf(*reference->Layer(1));
	EXPECT_FALSE(childRef.fSameDoc);
	EXPECT_STREQ(childRef.fDocPath.Buffer(), path.c_str());
	EXPECT_EQ(childRef.layer, nullptr);
	EXPECT_FALSE(reference->IsReferenceOutdated());

	// Nothing changed in the file since: the second update takes nothing over.
	EXPECT_FALSE(reference->UpdateReferencedLayer(&options));
	EXPECT_EQ(reference->CountLayers(), 2);

	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}

TEST(GroupReferenceTest, AReferenceToAFifoIsNeverOpenedByAnyLayerKind)
{
	char pattern[] = "/tmp/kovo_groupref_fifo_XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string fifo = std::string(pattern) + "/source.kovoproj";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

	const std::function<std::unique_ptr<KovoLayer>()> makers[] = {
	    [] { return std::make_unique<GroupLayer>(); },
	    [] { return std::make_unique<BoneLayer>(); },
	    [] { return std::make_unique<MeshLayer>(); },
	    [] { return std::make_unique<ImageLayer>(); },
	};
	for (const auto& make : makers) {
		KovoDoc document;
		std::unique_ptr<KovoLayer> owned = make();
		KovoLayer* layer = owned.get();
		SCOPED_TRACE(layer->ClassName());
		ASSERT_TRUE(document.AddLayer(std::move(owned)));
		KovoLayerRef ref;
		ref.fDocPath.Set(fifo.c_str());
		ref.fLayerUUID.Set("11111111-2222-3333-4444-555555555555");
		layer->SetLayerRef(ref);
		layer->MarkReferenceOutdated();
		KovoLayerRefSyncOptions options;
		options.fAddNewLayers = true;
		options.fRemoveMissingLayers = true;
		options.fReplaceMismatchedVectors = true;
		options.fReplaceMismatchedBones = true;

		EXPECT_FALSE(FifoReaderWaits(
		    fifo, [&] { EXPECT_FALSE(layer->UpdateReferencedLayer(&options)); }));
	}

	std::error_code ignored;
	std::filesystem::remove_all(pattern, ignored);
}
