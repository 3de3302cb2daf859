#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "vd_base/foundation/vd_path.h"

namespace {

KovoLayerRef RefOf(const KovoLayer& layer)
{
	KovoLayerRef ref;
	layer.GetLayerRefInfo(ref);
	return ref;
}

// Marks the layer changed at a later process-clock reading than the given one.
void TouchAfter(KovoLayer& layer, int32_t stamp)
{
	do {
		layer.Touch();
	} while (layer.ModificationStamp() <= stamp);
}

class TempFile {
public:
	TempFile()
	{
		char pattern[] = "/tmp/kovo_ref_XXXXXX";
		const char* made = mkdtemp(pattern);
		EXPECT_NE(made, nullptr);
		fFolder = made != nullptr ? made : "/tmp";
		fPath = fFolder + "/source.kovo";
		Write();
	}
	~TempFile()
	{
		std::remove(fPath.c_str());
		rmdir(fFolder.c_str());
	}
	void Write()
	{
		FILE* file = std::fopen(fPath.c_str(), "w");
		ASSERT_NE(file, nullptr);
		std::fputs("{}", file);
		std::fclose(file);
	}
	const char* Path() const { return fPath.c_str(); }

private:
	std::string fFolder;
	std::string fPath;
};

// Sets the shared source-document slot for one test.
class SharedSourceDocument {
public:
	explicit SharedSourceDocument(KovoDoc* document)
	{
		KovoModelState::Instance().referenceSourceDocument = document;
	}
	~SharedSourceDocument() { KovoModelState::Instance().referenceSourceDocument = nullptr; }
};

// A document with a source layer and a same-document reference to it.
class SameDocumentReference : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto layer = std::make_unique<KovoLayer>();
		layer->SetName("Source");
		source = layer.get();
		ASSERT_TRUE(document.AddLayer(std::move(layer)));
		std::unique_ptr<KovoLayer> copy = source->DuplicateAsReference();
		reference = copy.get();
		ASSERT_TRUE(document.AddLayer(std::move(copy)));
	}

	KovoDoc document;
	KovoLayer* source = nullptr;
	KovoLayer* reference = nullptr;
};

} // namespace

TEST(KovoLayerReferenceTest, PlainLayerIsNoReference)
{
	KovoLayer layer;
	KovoLayerRefSyncOptions options;
	EXPECT_FALSE(layer.IsReferencedLayer());
	EXPECT_FALSE(layer.IsReferenceOutdated());
	EXPECT_FALSE(layer.UpdateReferencedLayer(&options));
	EXPECT_FALSE(layer.UpdateReferencedLayer(nullptr));
}

TEST(KovoLayerReferenceTest, ExternalReferenceIsOutdatedWhenTheFileChangesOrGoes)
{
	TempFile file;
	KovoLayer layer;
	KovoLayerRef ref;
	ref.fDocPath.Set(file.Path());
	ref.fLayerUUID.Set("source-uuid");
	layer.SetLayerRef(ref);
	EXPECT_TRUE(layer.IsReferenceExternal());
	EXPECT_EQ(uint32_t(RefOf(layer).modificationDate), VD_Path(file.Path()).ModificationTime());
	EXPECT_FALSE(layer.IsReferenceOutdated());

	layer.MarkReferenceOutdated();
	EXPECT_TRUE(layer.IsReferenceOutdated());

	// A deleted file is outdated, but updating from it changes nothing.
	std::remove(file.Path());
	KovoLayerRefSyncOptions options;
	layer.SetOrigin(VD_Vector2(1.0f, 2.0f));
	EXPECT_TRUE(layer.IsReferenceOutdated());
	EXPECT_FALSE(layer.UpdateReferencedLayer(&options));
	EXPECT_FLOAT_EQ(layer.Origin().x, 1.0f);
	EXPECT_STREQ(RefOf(layer).fDocPath.Buffer(), file.Path());
}

TEST(KovoLayerReferenceTest, SameDocumentReferenceIsNeverOutdated)
{
	KovoLayer layer;
	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set("x");
	layer.SetLayerRef(ref);
	EXPECT_FALSE(layer.IsReferenceOutdated());
}

TEST_F(SameDocumentReference, DuplicateAsReferenceFollowsTheSourceOnEveryChannel)
{
	EXPECT_TRUE(reference->IsReferencedLayer());
	EXPECT_FALSE(reference->IsReferenceExternal());
	EXPECT_STRNE(reference->UUID(), source->UUID());
	const KovoLayerRef ref = RefOf(*reference);
	EXPECT_TRUE(ref.fSameDoc);
	EXPECT_STREQ(ref.fLayerUUID.Buffer(), source->UUID());
	EXPECT_EQ(ref.layer, source);
	EXPECT_TRUE(reference->fRotationZ.LayerChannelFlag());
	EXPECT_TRUE(reference->fTranslation.LayerChannelFlag());
	EXPECT_FALSE(source->fRotationZ.LayerChannelFlag());
}

TEST_F(SameDocumentReference, UpdateTakesOverChangesOnce)
{
	reference->SetName("Stand-in");
	source->SetOrigin(VD_Vector2(0.5f, 0.25f));
	source->fRotationZ.SetValue(12, 1.5f);
	TouchAfter(*source, RefOf(*reference).modificationDate);
	EXPECT_TRUE(reference->UpdateReferencedLayer(nullptr));
	EXPECT_FLOAT_EQ(reference->Origin().x, 0.5f);
	EXPECT_TRUE(reference->fRotationZ.HasKey(12));
	EXPECT_FLOAT_EQ(reference->fRotationZ.GetValue(12), 1.5f);
	// A same-document update keeps the layer's own name.
	EXPECT_STREQ(reference->Name(), "Stand-in");

	// Nothing changed since: the stored date is not older than the source's stamp.
	EXPECT_FALSE(reference->UpdateReferencedLayer(nullptr));
	EXPECT_TRUE(reference->fRotationZ.LayerChannelFlag());
}

TEST_F(SameDocumentReference, UnflaggedChannelKeepsKeysButGainsActions)
{
	reference->fRotationZ.SetLayerChannelFlag(false);
	reference->fRotationZ.SetValue(3, 9.0f);
	reference->fRotationZ.ActivateAction("Local");
	reference->fRotationZ.SetValue(4, 4.0f);
	reference->fRotationZ.ActivateAction(nullptr);

	source->fRotationZ.SetValue(20, 2.0f);
	source->fRotationZ.ActivateAction("Wave");
	source->fRotationZ.SetValue(5, 7.0f);
	source->fRotationZ.ActivateAction(nullptr);
	source->ActivateAction("Wave");
	source->ActivateAction(nullptr);
	TouchAfter(*source, RefOf(*reference).modificationDate);

	ASSERT_TRUE(reference->UpdateReferencedLayer(nullptr));
	AnimVal& rotation = reference->fRotationZ;
	EXPECT_FALSE(rotation.LayerChannelFlag());
	EXPECT_TRUE(rotation.HasKey(3));
	EXPECT_FALSE(rotation.HasKey(20));
	ASSERT_NE(rotation.ActionByName("Wave"), nullptr);
	EXPECT_TRUE(rotation.ActionByName("Wave")->HasKey(5));
	ASSERT_NE(rotation.ActionByName("Local"), nullptr);
	EXPECT_TRUE(rotation.ActionByName("Local")->HasKey(4));
	EXPECT_STREQ(rotation.CurrentAction(), "");
	EXPECT_TRUE(reference->HasAction("Wave"));
}

TEST_F(SameDocumentReference, DuplicatingAReferenceAsReferenceKeepsTheSource)
{
	std::unique_ptr<KovoLayer> second = reference->DuplicateAsReference();
	const KovoLayerRef ref = RefOf(*second);
	EXPECT_STREQ(ref.fLayerUUID.Buffer(), source->UUID());
	EXPECT_TRUE(ref.fSameDoc);
	EXPECT_STRNE(second->UUID(), reference->UUID());
}

TEST_F(SameDocumentReference, SourceLostFromTheDocumentIsFoundByUuid)
{
	KovoLayerRef ref = RefOf(*reference);
	ref.layer = nullptr;
	reference->SetLayerRefInfo(ref);
	source->fAlpha.SetValue(6, 0.5f);
	TouchAfter(*source, 0);
	EXPECT_TRUE(reference->UpdateReferencedLayer(nullptr));
	EXPECT_EQ(RefOf(*reference).layer, source);
	EXPECT_TRUE(reference->fAlpha.HasKey(6));

	// A uuid the document does not know updates nothing.
	ref = RefOf(*reference);
	ref.layer = nullptr;
	ref.fLayerUUID.Set("missing");
	reference->SetLayerRefInfo(ref);
	EXPECT_FALSE(reference->UpdateReferencedLayer(nullptr));
}

TEST(KovoLayerReferenceTest, ReferenceToAnAncestorIsNeverUpdated)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* parent = group.get();
	ASSERT_TRUE(document.AddLayer(std::move(group)));
	auto child = std::make_unique<KovoLayer>();
	KovoLayer* layer = child.get();
	ASSERT_TRUE(parent->AddLayer(std::move(child), true));
	layer->SetDocument(&document);

	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set(parent->UUID());
	ref.layer = parent;
	layer->SetLayerRef(ref);
	parent->fRotationZ.SetValue(9, 1.0f);
	TouchAfter(*parent, 0);
	EXPECT_FALSE(layer->UpdateReferencedLayer(nullptr));
	EXPECT_FALSE(layer->fRotationZ.HasKey(9));
}

TEST(KovoLayerReferenceTest, ChainsCollapseOntoTheFirstSourceAndRingsEnd)
{
	KovoDoc document;
	KovoLayer* layers[3] = {};
	for (KovoLayer*& slot : layers) {
		auto layer = std::make_unique<KovoLayer>();
		slot = layer.get();
		ASSERT_TRUE(document.AddLayer(std::move(layer)));
	}
	auto refer = [](KovoLayer& from, KovoLayer& to) {
		KovoLayerRef ref;
		ref.fSameDoc = true;
		ref.fLayerUUID.Set(to.UUID());
		ref.layer = &to;
		from.SetLayerRef(ref);
	};
	refer(*layers[1], *layers[0]);
	refer(*layers[2], *layers[1]);
	EXPECT_STREQ(RefOf(*layers[2]).fLayerUUID.Buffer(), layers[0]->UUID());
	EXPECT_EQ(RefOf(*layers[2]).layer, layers[0]);

	// 0 -> 2 -> 0 would go round for ever; it stops where the ring closes.
	refer(*layers[0], *layers[2]);
	EXPECT_TRUE(layers[0]->IsReferencedLayer());
}

TEST(KovoLayerReferenceTest, GroupDuplicatePairsChildrenByIndex)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* source = group.get();
	ASSERT_TRUE(document.AddLayer(std::move(group)));
	for (int32_t i = 0; i < 2; i++)
		ASSERT_TRUE(source->AddLayer(std::make_unique<KovoLayer>(), true));

	std::unique_ptr<KovoLayer> copy = source->DuplicateAsReference();
	auto* copyGroup = dynamic_cast<GroupLayer*>(copy.get());
	ASSERT_NE(copyGroup, nullptr);
	ASSERT_EQ(copyGroup->CountLayers(), 2);
	for (int32_t i = 0; i < 2; i++) {
		const KovoLayerRef ref = RefOf(*copyGroup->Layer(i));
		EXPECT_STREQ(ref.fLayerUUID.Buffer(), source->Layer(i)->UUID()) << i;
		EXPECT_EQ(ref.layer, source->Layer(i)) << i;
		EXPECT_TRUE(ref.fSameDoc);
	}

	// Breaking the group's reference breaks the children's too.
	copy->BreakLayerReference();
	EXPECT_FALSE(copy->IsReferencedLayer());
	for (int32_t i = 0; i < 2; i++)
		EXPECT_FALSE(copyGroup->Layer(i)->IsReferencedLayer()) << i;

	// Differing child counts leave the children unpaired.
	GroupLayer other;
	ASSERT_TRUE(other.AddLayer(std::make_unique<KovoLayer>(), true));
	KovoLayer::SetChildLayerRefs(source, &other, true, "");
	EXPECT_FALSE(other.Layer(0)->IsReferencedLayer());
}

TEST(KovoLayerReferenceTest, ExternalRefPathsReachNestedExternalReferencesOnly)
{
	GroupLayer outer;
	auto inner = std::make_unique<GroupLayer>();
	GroupLayer* innerGroup = inner.get();
	ASSERT_TRUE(outer.AddLayer(std::move(inner), true));
	auto makeRef = [](bool sameDoc) {
		auto layer = std::make_unique<KovoLayer>();
		KovoLayerRef ref;
		ref.fSameDoc = sameDoc;
		ref.fDocPath.Set(sameDoc ? "" : "/old/path.kovo");
		ref.fLayerUUID.Set("u");
		ref.modificationDate = 77;
		layer->SetLayerRefInfo(ref);
		return layer;
	};
	ASSERT_TRUE(innerGroup->AddLayer(makeRef(false), true));
	ASSERT_TRUE(outer.AddLayer(makeRef(true), true));
	ASSERT_TRUE(outer.AddLayer(std::make_unique<KovoLayer>(), true));

	outer.SetExternalRefPaths("/new/path.kovo");
	const KovoLayerRef nested = RefOf(*innerGroup->Layer(0));
	EXPECT_STREQ(nested.fDocPath.Buffer(), "/new/path.kovo");
	EXPECT_EQ(nested.modificationDate, 0);
	for (int32_t i = 0; i < outer.CountLayers(); i++) {
		KovoLayer* child = outer.Layer(i);
		if (child->IsGroupType())
			continue;
		const KovoLayerRef ref = RefOf(*child);
		EXPECT_STRNE(ref.fDocPath.Buffer(), "/new/path.kovo") << i;
	}
}

TEST(KovoLayerReferenceTest, ExternalUpdateFromTheSharedSourceDocument)
{
	TempFile file;
	KovoDoc sourceDoc;
	sourceDoc.SetFilePath(file.Path());
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName("Arm");
	layer->SetLayerParentBone(3);
	layer->SetOrigin(VD_Vector2(2.0f, 0.0f));
	layer->fScale.SetValue(4, VD_Vector3(2.0f, 2.0f, 1.0f));
	KovoLayer* source = layer.get();
	ASSERT_TRUE(sourceDoc.AddLayer(std::move(layer)));
	auto shared = std::make_unique<K_Style>();
	shared->fName.Set("Skin");
	shared->fLineWidth = 0.5f;
	sourceDoc.AddStyle(std::move(shared));
	auto added = std::make_unique<K_Style>();
	added->fName.Set("Cloth");
	sourceDoc.AddStyle(std::move(added));

	KovoDoc document;
	auto own = std::make_unique<K_Style>();
	own->fName.Set("Skin");
	own->fUUID.Set("own-style-uuid");
	document.AddStyle(std::move(own));
	auto referencing = std::make_unique<KovoLayer>();
	KovoLayer* reference = referencing.get();
	ASSERT_TRUE(document.AddLayer(std::move(referencing)));
	KovoLayerRef ref;
	ref.fDocPath.Set(file.Path());
	ref.fLayerUUID.Set(source->UUID());
	reference->SetLayerRef(ref);
	reference->MarkReferenceOutdated();

	KovoLayerRefSyncOptions options;
	// Without options an external reference is not updated.
	EXPECT_FALSE(reference->UpdateReferencedLayer(nullptr));
	{
		SharedSourceDocument slot(&sourceDoc);
		ASSERT_TRUE(reference->UpdateReferencedLayer(&options));
		EXPECT_FALSE(reference->UpdateReferencedLayer(&options));
	}
	EXPECT_STREQ(reference->Name(), "Arm");
	EXPECT_EQ(reference->LayerParentBone(), 3);
	EXPECT_FLOAT_EQ(reference->Origin().x, 2.0f);
	EXPECT_TRUE(reference->fScale.HasKey(4));
	EXPECT_FALSE(reference->IsReferenceOutdated());
	ASSERT_EQ(document.CountStyles(), 2);
	K_Style* skin = document.Style("Skin");
	ASSERT_NE(skin, nullptr);
	EXPECT_FLOAT_EQ(skin->fLineWidth, 0.5f);
	EXPECT_STREQ(skin->fUUID.Buffer(), "own-style-uuid");
	EXPECT_NE(document.Style("Cloth"), nullptr);
}

TEST(KovoLayerReferenceTest, ExternalSourceMissingFromItsFileMarksTheReferenceBad)
{
	TempFile file;
	KovoDoc sourceDoc;
	sourceDoc.SetFilePath(file.Path());
	KovoLayer layer;
	KovoLayerRef ref;
	ref.fDocPath.Set(file.Path());
	ref.fLayerUUID.Set("not-in-the-file");
	layer.SetLayerRef(ref);
	layer.MarkReferenceOutdated();

	KovoLayerRefSyncOptions options;
	SharedSourceDocument slot(&sourceDoc);
	EXPECT_FALSE(layer.UpdateReferencedLayer(&options));
	EXPECT_STREQ(RefOf(layer).fDocPath.Buffer(), "* bad ref *");
	EXPECT_STREQ(RefOf(layer).fLayerUUID.Buffer(), "not-in-the-file");
}

TEST(KovoLayerReferenceTest, ExternalVectorUpdateTakesBindingsAndInheritedStyles)
{
	TempFile file;
	KovoDoc sourceDoc;
	sourceDoc.SetFilePath(file.Path());
	auto sourceLayer = std::make_unique<MeshLayer>();
	K_Mesh* sourceMesh = sourceLayer->Mesh();
	sourceMesh->AddPoint(VD_Vector2(0.0f, 0.0f), -1, 0);
	sourceMesh->AddPoint(VD_Vector2(1.0f, 0.0f), -1, 0);
	sourceMesh->Point(0)->fParent = 5;
	sourceMesh->Point(1)->fParent = 6;
	K_Shape* sourceShape = sourceMesh->AddShape(std::make_unique<K_Shape>());
	sourceShape->SetShapeID(9);
	sourceShape->fInheritedStyleName.Set("Skin");
	const std::string sourceUUID = sourceLayer->UUID();
	ASSERT_TRUE(sourceDoc.AddLayer(std::move(sourceLayer)));
	auto skin = std::make_unique<K_Style>();
	skin->fName.Set("Skin");
	sourceDoc.AddStyle(std::move(skin));

	KovoDoc document;
	auto layer = std::make_unique<MeshLayer>();
	MeshLayer* reference = layer.get();
	K_Mesh* mesh = reference->Mesh();
	mesh->AddPoint(VD_Vector2(0.0f, 0.0f), -1, 0);
	mesh->AddPoint(VD_Vector2(1.0f, 0.0f), -1, 0);
	K_Shape* shape = mesh->AddShape(std::make_unique<K_Shape>());
	shape->SetShapeID(9);
	ASSERT_TRUE(document.AddLayer(std::move(layer)));
	KovoLayerRef ref;
	ref.fDocPath.Set(file.Path());
	ref.fLayerUUID.Set(sourceUUID.c_str());
	reference->SetLayerRef(ref);
	reference->MarkReferenceOutdated();

	KovoLayerRefSyncOptions options;
	SharedSourceDocument slot(&sourceDoc);
	ASSERT_TRUE(reference->UpdateReferencedLayer(&options));
	EXPECT_EQ(mesh->Point(0)->fParent, 5);
	EXPECT_EQ(mesh->Point(1)->fParent, 6);
	EXPECT_STREQ(shape->fInheritedStyleName.Buffer(), "Skin");
	// Resolved in the layer's own document, which took the style over.
	ASSERT_NE(shape->fInheritedStyle, nullptr);
	EXPECT_EQ(shape->fInheritedStyle, document.Style("Skin"));
	EXPECT_EQ(shape->fInheritedStyle2, nullptr);
}

TEST(KovoLayerReferenceTest, ExternalNoteUpdateDropsQuotes)
{
	TempFile file;
	KovoDoc sourceDoc;
	sourceDoc.SetFilePath(file.Path());
	auto note = std::make_unique<NoteLayer>();
	note->SetNoteText("say \"hi\"");
	const std::string uuid = note->UUID();
	ASSERT_TRUE(sourceDoc.AddLayer(std::move(note)));

	NoteLayer reference;
	KovoLayerRef ref;
	ref.fDocPath.Set(file.Path());
	ref.fLayerUUID.Set(uuid.c_str());
	reference.SetLayerRef(ref);
	reference.MarkReferenceOutdated();
	KovoLayerRefSyncOptions options;
	SharedSourceDocument slot(&sourceDoc);
	ASSERT_TRUE(reference.UpdateReferencedLayer(&options));
	EXPECT_STREQ(reference.NoteText(), "say hi");
}

TEST_F(SameDocumentReference, SplitAxisFollowsTheSourceOnItsOwn)
{
	source->fTranslation.SplitDimensions(true);
	reference->fTranslation.SplitDimensions(true);
	reference->fTranslation.SetLayerChannelFlag(false);
	reference->fTranslation.DimensionChannel(0)->SetLayerChannelFlag(true);
	reference->fTranslation.DimensionChannel(1)->SetLayerChannelFlag(false);
	source->fTranslation.DimensionChannel(0)->SetValue(7, 3.0f);
	source->fTranslation.DimensionChannel(1)->SetValue(7, 4.0f);
	TouchAfter(*source, RefOf(*reference).modificationDate);

	ASSERT_TRUE(reference->UpdateReferencedLayer(nullptr));
	AnimVal* x = reference->fTranslation.DimensionChannel(0);
	AnimVal* y = reference->fTranslation.DimensionChannel(1);
	ASSERT_NE(x, nullptr);
	ASSERT_NE(y, nullptr);
	EXPECT_TRUE(x->HasKey(7));
	EXPECT_FLOAT_EQ(x->GetValue(7), 3.0f);
	EXPECT_TRUE(x->LayerChannelFlag());
	EXPECT_FALSE(y->HasKey(7));
}

// Without a source document at hand, an external reference reads its source file itself.
TEST(KovoLayerReferenceTest, ExternalUpdateLoadsItsSourceFile)
{
	TempFile file;
	KovoDoc sourceDoc;
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName("Arm");
	layer->SetOrigin(VD_Vector2(2.0f, 0.0f));
	const std::string uuid = layer->UUID();
	ASSERT_TRUE(sourceDoc.AddLayer(std::move(layer)));
	ASSERT_EQ(sourceDoc.SaveToFile(file.Path(), 3, nullptr, false, nullptr, 0, false), 0);

	struct Case {
		const char* name;
		const char* layerUUID;
		bool writeGarbage;
		bool updated;
		const char* docPathAfter;
	};
	const Case cases[] = {
	    {"source found", uuid.c_str(), false, true, file.Path()},
	    {"source missing from the file", "not-in-the-file", false, false, "* bad ref *"},
	    {"file is no document", uuid.c_str(), true, false, file.Path()},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.writeGarbage)
			file.Write();
		KovoDoc document;
		auto referencing = std::make_unique<MeshLayer>();
		MeshLayer* reference = referencing.get();
		ASSERT_TRUE(document.AddLayer(std::move(referencing)));
		KovoLayerRef ref;
		ref.fDocPath.Set(file.Path());
		ref.fLayerUUID.Set(c.layerUUID);
		reference->SetLayerRef(ref);
		reference->MarkReferenceOutdated();

		KovoLayerRefSyncOptions options;
		EXPECT_EQ(reference->UpdateReferencedLayer(&options), c.updated);
		EXPECT_STREQ(RefOf(*reference).fDocPath.Buffer(), c.docPathAfter);
		if (c.updated) {
			EXPECT_STREQ(reference->Name(), "Arm");
			EXPECT_FLOAT_EQ(reference->Origin().x, 2.0f);
			EXPECT_FALSE(reference->IsReferenceOutdated());
		} else {
			EXPECT_FLOAT_EQ(reference->Origin().x, 0.0f);
		}
	}
}

// Vector layers, so that the undo step reads the layer back whole.
TEST(KovoLayerReferenceTest, ResyncAllChannelsTakesTheSourceOverAgainInOneUndoStep)
{
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* source = owned.get();
	ASSERT_TRUE(document.AddLayer(std::move(owned)));
	std::unique_ptr<KovoLayer> copy = source->DuplicateAsReference();
	KovoLayer* reference = copy.get();
	ASSERT_TRUE(document.AddLayer(std::move(copy)));
	reference->fRotationZ.SetValue(3, 9.0f);
	ASSERT_FALSE(reference->fRotationZ.LayerChannelFlag());
	source->fRotationZ.SetValue(20, 2.0f);
	TouchAfter(*source, RefOf(*reference).modificationDate);
	ASSERT_TRUE(reference->UpdateReferencedLayer(nullptr));
	// The reference's own keys win while its channel is off the reference.
	ASSERT_TRUE(reference->fRotationZ.HasKey(3));
	ASSERT_FALSE(reference->fRotationZ.HasKey(20));
	const int32_t position = document.UndoPosition();
	const std::string uuid = reference->UUID();

	reference->ResyncAllChannels();
	EXPECT_EQ(document.UndoPosition(), position + 1);
	EXPECT_TRUE(document.IsModified());
	EXPECT_TRUE(reference->fRotationZ.LayerChannelFlag());
	EXPECT_EQ(RefOf(*reference).modificationDate, 0);
	// The next update takes every channel over, though the source did not change since.
	EXPECT_TRUE(reference->UpdateReferencedLayer(nullptr));
	EXPECT_TRUE(reference->fRotationZ.HasKey(20));
	EXPECT_FALSE(reference->fRotationZ.HasKey(3));

	document.Undo();
	KovoLayer* back = document.LayerByUUID(uuid.c_str());
	ASSERT_NE(back, nullptr);
	EXPECT_TRUE(back->fRotationZ.HasKey(3));
	EXPECT_FALSE(back->fRotationZ.HasKey(20));
	EXPECT_FALSE(back->fRotationZ.LayerChannelFlag());
}

TEST_F(SameDocumentReference, ResyncAllChannelsLeavesALayerThatIsNoReference)
{
	source->fRotationZ.SetValue(3, 9.0f);
	const int32_t position = document.UndoPosition();
	source->ResyncAllChannels();
	EXPECT_EQ(document.UndoPosition(), position);
	EXPECT_FALSE(source->fRotationZ.LayerChannelFlag());
}
