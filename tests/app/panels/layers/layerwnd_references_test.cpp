// The Layers panel's reference commands: locating the original in the same document or in
// another file, the question about a missing original answered as a person does, relinking to a
// moved file, and breaking a reference.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "mainwindow/alert_answers.h"
#include "layerwnd_panel_fixture.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/referencesource.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "test_picture.h"

namespace {

void LayerRefTestPoint(KovoLayer* layer, const char* uuid, bool sameDoc, const std::string& path,
    int32_t date = 0)
{
	KovoLayerRef ref;
	ref.fSameDoc = sameDoc;
	ref.fDocPath = VD_Path(path.c_str());
	ref.fLayerUUID.Set(uuid);
	ref.modificationDate = date;
	layer->SetLayerRefInfo(ref);
}

KovoLayerRef LayerRefTestRead(const KovoLayer* layer)
{
	KovoLayerRef ref;
	layer->GetLayerRefInfo(ref);
	return ref;
}

// A new document with the document controller's settings.
std::unique_ptr<KovoDoc> LayerRefTestControllerDocument()
{
	std::unique_ptr<KovoDoc> document;
	KovoDocController::Instance()->NewDocument(document);
	return document;
}

class LayerWndReferencesTest : public LayerWndPanelFixture {
protected:
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
		Pump();
	}
	bool Sent(int32_t code) const
	{
		return std::find(fRecording->codes.begin(), fRecording->codes.end(), code)
		    != fRecording->codes.end();
	}
};

} // namespace

TEST_F(LayerWndReferencesTest, LocatingAnOriginalInTheSameDocumentSelectsExpandsAndShowsIt)
{
	auto* outer = AddLayer<GroupLayer>("Outer");
	auto* inner = AddLayer<GroupLayer>("Inner", outer);
	for (int32_t i = 0; i < 40; i++)
		AddLayer(("filler " + std::to_string(i)).c_str(), inner);
	KovoLayer* original = AddLayer("Original", inner);
	KovoLayer* reference = AddLayer("Reference");
	outer->Expand(false);
	inner->Expand(false);
	LayerRefTestPoint(reference, original->UUID(), true, "");
	OpenPanel();
	fDoc->SetSelLayer(reference, false, false);
	ASSERT_FALSE(Listed(original));

	Send(LayerWnd::kLocateOriginalLayer);
	EXPECT_EQ(fDoc->CurrentLayer(), original);
	EXPECT_TRUE(outer->IsExpanded());
	EXPECT_TRUE(inner->IsExpanded());
	EXPECT_TRUE(Listed(original));
}

TEST_F(LayerWndReferencesTest, AnOriginalInAnotherExistingFileIsOpened)
{
	const std::string path = fFolder.Write("original.kovo", "{}");
	KovoLayer* reference = AddLayer("Reference");
	LayerRefTestPoint(reference, "some-uuid", false, path);
	OpenPanel();
	fDoc->SetSelLayer(reference, false, false);
	AlertAnswers answers(fFake);
	fRecording->codes.clear();
	Send(LayerWnd::kLocateOriginalLayer);
	EXPECT_TRUE(answers.Seen().empty());
	EXPECT_TRUE(Sent(3111));
}

TEST_F(LayerWndReferencesTest, AMissingOriginalAsksAndAfterLocatingOpensTheNewFile)
{
	const std::string moved = fFolder.Write("moved.kovo", "{}");
	KovoLayer* reference = AddLayer("Reference");
	LayerRefTestPoint(reference, "some-uuid", false, fFolder.File("gone.kovo"), 1234);
	OpenPanel();
	fDoc->SetSelLayer(reference, false, false);

	AlertAnswers answers(fFake);
	answers.Press(0);
	fChooserPaths.push_back(moved);
	fRecording->codes.clear();
	Send(LayerWnd::kLocateOriginalLayer);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message,
	    "The original file appears to be missing. Would you like to locate it?");
	EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
	const KovoLayerRef ref = LayerRefTestRead(reference);
	EXPECT_EQ(std::string(ref.fDocPath.Buffer()), moved);
	EXPECT_EQ(ref.modificationDate, 0);
	EXPECT_TRUE(Sent(3111));
}

TEST_F(LayerWndReferencesTest, AFifoAsOriginalCountsAsMissingAndNoLeavesEverything)
{
	const std::string fifo = fFolder.File("pipe.kovo");
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	EXPECT_FALSE(LayerWnd::IsUsableReferenceFile(fifo.c_str()));
	EXPECT_FALSE(LayerWnd::IsUsableReferenceFile(fFolder.Path().c_str()));
	EXPECT_FALSE(LayerWnd::IsUsableReferenceFile(fFolder.Write("notes.txt", "x").c_str()));
	EXPECT_TRUE(LayerWnd::IsUsableReferenceFile(fFolder.Write("doc.kovoproj", "{}").c_str()));

	KovoLayer* reference = AddLayer("Reference");
	LayerRefTestPoint(reference, "some-uuid", false, fifo, 77);
	OpenPanel();
	fDoc->SetSelLayer(reference, false, false);
	AlertAnswers answers(fFake);
	answers.Press(1);
	fRecording->codes.clear();
	Send(LayerWnd::kLocateOriginalLayer);
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_FALSE(Sent(3111));
	EXPECT_EQ(std::string(LayerRefTestRead(reference).fDocPath.Buffer()), fifo);
	EXPECT_EQ(LayerRefTestRead(reference).modificationDate, 77);
}

TEST_F(LayerWndReferencesTest, RelinkingAGroupFollowsNestedReferencesIntoOtherFilesOnly)
{
	const std::string old = fFolder.File("old.kovo");
	const std::string moved = fFolder.Write("new.kovo", "{}");
	auto* group = AddLayer<GroupLayer>("Group");
	LayerRefTestPoint(group, "g", false, old, 5);
	KovoLayer* external = AddLayer("External", group);
	LayerRefTestPoint(external, "e", false, old, 5);
	KovoLayer* local = AddLayer("Local", group);
	LayerRefTestPoint(local, "l", true, old, 5);
	auto* plain = AddLayer<GroupLayer>("Plain", group);
	KovoLayer* underPlain = AddLayer("Under plain", plain);
	LayerRefTestPoint(underPlain, "u", false, old, 5);
	OpenPanel();
	fDoc->SetSelLayer(group, false, false);

	struct Case {
		const char* label;
		std::string chosen;
		bool relinked;
	};
	const Case cases[] = {
	    {"cancelled", "", false},
	    {"a folder", fFolder.Path(), false},
	    {"the moved file", moved, true},
	};
	for (const Case& one : cases) {
		SCOPED_TRACE(one.label);
		fChooserPaths.push_back(one.chosen);
		EXPECT_EQ(fPanel->LocateReferenceSource(), one.relinked);
	}
	EXPECT_EQ(std::string(LayerRefTestRead(group).fDocPath.Buffer()), moved);
	EXPECT_EQ(LayerRefTestRead(group).modificationDate, 0);
	EXPECT_EQ(std::string(LayerRefTestRead(external).fDocPath.Buffer()), moved);
	EXPECT_EQ(LayerRefTestRead(external).modificationDate, 0);
	EXPECT_EQ(std::string(LayerRefTestRead(local).fDocPath.Buffer()), old);
	EXPECT_EQ(LayerRefTestRead(local).modificationDate, 5);
	EXPECT_EQ(std::string(LayerRefTestRead(underPlain).fDocPath.Buffer()), old);

	// The same file again still clears the stored time.
	LayerRefTestPoint(group, "g", false, moved, 9);
	fChooserPaths.push_back(moved);
	EXPECT_TRUE(fPanel->LocateReferenceSource());
	EXPECT_EQ(LayerRefTestRead(group).modificationDate, 0);
}

TEST_F(LayerWndReferencesTest, BreakingAReferenceIsOneUndoStep)
{
	KovoLayer* original = AddLayer("Original");
	KovoLayer* reference = AddLayer("Reference");
	const std::string uuid = original->UUID();
	LayerRefTestPoint(reference, uuid.c_str(), true, "");
	OpenPanel();
	fDoc->SetSelLayer(reference, false, false);
	Send(LayerWnd::kBreakLayerReference);
	EXPECT_TRUE(LayerRefTestRead(fDoc->LayerByName("Reference")).fLayerUUID.IsEmpty());
	fDoc->Undo();
	EXPECT_EQ(std::string(LayerRefTestRead(fDoc->LayerByName("Reference")).fLayerUUID.Buffer()),
	    uuid);
}

namespace {

// Records the original path each run of the options dialog sees, and answers OK or Cancel.
struct LayerRefTestRunner {
	std::vector<std::string> seenPaths;
	bool ok = true;
};

} // namespace

TEST_F(LayerWndReferencesTest, UpdatingSeveralSelectedReferencesIsOneUndoStep)
{
	auto* original = AddLayer("Original");
	original->Mesh()->AddPoint(VD_Vector2(0.1f, 0.2f), -1, 0);
	original->Mesh()->AddPoint(VD_Vector2(0.3f, 0.4f), 0, 0);
	const std::string uuid = original->UUID();
	const int32_t points = original->Mesh()->CountPoints();
	ASSERT_GT(points, 0);
	auto* first = AddLayer("First");
	auto* second = AddLayer("Second");
	LayerRefTestPoint(first, uuid.c_str(), true, "");
	LayerRefTestPoint(second, uuid.c_str(), true, "");
	OpenPanel();
	fDoc->SetSelLayer(first, false, false);
	fDoc->SetSelLayer(second, true, false);
	ASSERT_EQ(fDoc->CountSelectedLayers(), 2);
	LayerRefTestRunner seen;
	LayerWnd::SetReferenceOptionsRunner([&](LayerWnd&, KovoLayer* layer, KovoLayerRefSyncOptions& options) {
		seen.seenPaths.emplace_back(layer->Name());
		EXPECT_TRUE(options.fAddNewLayers);
		EXPECT_TRUE(options.fRemoveMissingLayers);
		EXPECT_FALSE(options.fReplaceMismatchedVectors);
		EXPECT_TRUE(options.fReplaceMismatchedBones);
		// The dialog's answer is what the update uses: the empty copies differ from the original.
		options.fReplaceMismatchedVectors = true;
		return seen.ok;
	});

	Send(LayerWnd::kUpdateLayerReference);
	EXPECT_EQ(seen.seenPaths.size(), 1u);
	EXPECT_EQ(static_cast<MeshLayer*>(fDoc->LayerByName("First"))->Mesh()->CountPoints(), points);
	EXPECT_EQ(static_cast<MeshLayer*>(fDoc->LayerByName("Second"))->Mesh()->CountPoints(), points);
	fDoc->Undo();
	EXPECT_EQ(static_cast<MeshLayer*>(fDoc->LayerByName("First"))->Mesh()->CountPoints(), 0);
	EXPECT_EQ(static_cast<MeshLayer*>(fDoc->LayerByName("Second"))->Mesh()->CountPoints(), 0);

	// A cancelled dialog changes nothing.
	seen.ok = false;
	fDoc->SetSelLayer(fDoc->LayerByName("First"), false, false);
	Send(LayerWnd::kUpdateLayerReference);
	EXPECT_EQ(static_cast<MeshLayer*>(fDoc->LayerByName("First"))->Mesh()->CountPoints(), 0);
	LayerWnd::SetReferenceOptionsRunner({});
}

// Two selected references to two files are both read with the program's source roots: each
// finds its picture under the custom root its file names it by.
TEST_F(LayerWndReferencesTest, UpdatingReferencesToSeveralFilesReadsEachWithTheSourceRoots)
{
	// As the program's start installs them.
	static const ReferenceSourceHooks hooks {nullptr, &LayerRefTestControllerDocument};
	SetReferenceSourceHooks(&hooks);
	RootedPathSet& roots = KovoDocController::Instance()->SourceRoots();
	const RootedPathSet savedRoots = roots;
	const std::string props = fFolder.Folder("props");
	roots.Add(props.c_str(), ROOT_CUSTOM, "Props");

	const std::string originals = fFolder.Folder("originals");
	std::vector<std::string> pictures;
	std::vector<std::string> uuids;
	std::vector<std::string> files;
	for (const char* name : {"red", "blue"}) {
		pictures.push_back(props + "/" + name + ".png");
		ASSERT_TRUE(WriteTestPicture(pictures.back()));
		KovoDoc original;
		original.SetSearchRoots(roots);
		auto layer = std::make_unique<ImageLayer>();
		layer->SetSourceImage(pictures.back().c_str());
		uuids.emplace_back(layer->UUID());
		original.AddLayer(std::move(layer));
		files.push_back(originals + "/" + name + ".kovoproj");
		ASSERT_EQ(original.SaveToFile(files.back().c_str(), 3, "", false, nullptr, 0, false), 0);
		ASSERT_NE(FileText(files.back()).find("Props"), std::string::npos);
	}
	auto* first = AddLayer<ImageLayer>("First");
	auto* second = AddLayer<ImageLayer>("Second");
	LayerRefTestPoint(first, uuids[0].c_str(), false, files[0]);
	LayerRefTestPoint(second, uuids[1].c_str(), false, files[1]);
	OpenPanel();
	fDoc->SetSelLayer(first, false, false);
	fDoc->SetSelLayer(second, true, false);
	LayerWnd::SetReferenceOptionsRunner(
	    [](LayerWnd&, KovoLayer*, KovoLayerRefSyncOptions&) { return true; });
	Send(LayerWnd::kUpdateLayerReference);
	EXPECT_STREQ(first->SourceImage().Buffer(), pictures[0].c_str());
	EXPECT_STREQ(second->SourceImage().Buffer(), pictures[1].c_str());

	LayerWnd::SetReferenceOptionsRunner({});
	roots = savedRoots;
	SetReferenceSourceHooks(nullptr);
}

TEST_F(LayerWndReferencesTest, UpdatingAReferenceToAMovedFileAsksThenRunsWithTheNewPath)
{
	const std::string moved = fFolder.Write("moved.kovo", "{}");
	KovoLayer* reference = AddLayer("Reference");
	LayerRefTestPoint(reference, "some-uuid", false, fFolder.File("gone.kovo"), 3);
	OpenPanel();
	fDoc->SetSelLayer(reference, false, false);
	std::vector<std::string> seenPaths;
	LayerWnd::SetReferenceOptionsRunner([&](LayerWnd&, KovoLayer* layer, KovoLayerRefSyncOptions&) {
		seenPaths.emplace_back(LayerRefTestRead(layer).fDocPath.Buffer());
		return false;
	});
	AlertAnswers answers(fFake);
	answers.Press(0);
	fChooserPaths.push_back(moved);
	Send(LayerWnd::kUpdateLayerReference);
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(seenPaths, (std::vector<std::string>{moved}));

	// No, for a FIFO as much as for a missing file, ends the command before the dialog.
	const std::string fifo = fFolder.File("pipe.kovo");
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	LayerRefTestPoint(reference, "some-uuid", false, fifo, 3);
	answers.Press(1);
	Send(LayerWnd::kUpdateLayerReference);
	EXPECT_EQ(answers.Seen().size(), 2u);
	EXPECT_EQ(seenPaths.size(), 1u);
	LayerWnd::SetReferenceOptionsRunner({});
}

TEST_F(LayerWndReferencesTest, SyncAllChannelsPutsEveryChannelBackOnTheOriginalInOneUndoStep)
{
	KovoLayer* original = AddLayer("Original");
	KovoLayer* reference = AddLayer("Reference");
	LayerRefTestPoint(reference, original->UUID(), true, "");
	reference->fRotationZ.SetValue(3, 9.0f);
	original->fRotationZ.SetValue(20, 2.0f);
	ASSERT_FALSE(reference->fRotationZ.LayerChannelFlag());
	OpenPanel();
	const int32_t position = fDoc->UndoPosition();

	// Another current layer, no reference: nothing.
	fDoc->SetSelLayer(original, false, false);
	Send(LayerWnd::kResyncAllChannels);
	EXPECT_EQ(fDoc->UndoPosition(), position);

	fDoc->SetSelLayer(reference, false, false);
	Send(LayerWnd::kResyncAllChannels);
	EXPECT_EQ(fDoc->UndoPosition(), position + 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_TRUE(reference->fRotationZ.LayerChannelFlag());
	EXPECT_EQ(LayerRefTestRead(reference).modificationDate, 0);
	(void)reference->UpdateReferencedLayer(nullptr);
	EXPECT_TRUE(reference->fRotationZ.HasKey(20));
	EXPECT_FALSE(reference->fRotationZ.HasKey(3));

	fDoc->Undo();
	KovoLayer* back = fDoc->LayerByName("Reference");
	ASSERT_NE(back, nullptr);
	EXPECT_TRUE(back->fRotationZ.HasKey(3));
	EXPECT_FALSE(back->fRotationZ.LayerChannelFlag());
}
