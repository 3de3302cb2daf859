// The internal clipboard and the Edit menu's commands: points, bones and layers copied and
// pasted, undo and redo, selection, layer locks and scale normalisation.
#include "mainlayer/jsonclipboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/copyframedlog.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer_fixture.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "scripting/scripting_test_util.h"
#include "scripting/interface/scriptinterface.h"
#include "samplescene.h"
#include "mainlayer/editcommands.h"

namespace {

using namespace editcommand;

TEST(JSONClipboardTest, HasContentOnlyAfterAWriteAndReadsWhatWasWritten)
{
	JSONClipboard clipboard;
	EXPECT_FALSE(clipboard.HasContent());
	bool called = false;
	EXPECT_FALSE(clipboard.Read([&](KovoDocReader&) { return called = true; }));
	EXPECT_FALSE(called);

	// Even nothing written leaves the braces.
	clipboard.Write([](KovoDocWriter&) {});
	EXPECT_TRUE(clipboard.HasContent());

	clipboard.Write([](KovoDocWriter& writer) { writer.WriteInt("answer", 42); });
	for (int32_t round = 0; round < 2; round++) {
		int32_t value = 0;
		EXPECT_TRUE(clipboard.Read(
		    [&](KovoDocReader& reader) { return reader.GetInt("answer", value, true); }));
		EXPECT_EQ(value, 42);
	}
	// A reader error (a required member missing) answers false and does not throw.
	EXPECT_FALSE(clipboard.Read([&](KovoDocReader& reader) {
		int32_t missing = 0;
		return reader.GetInt("missing", missing, true);
	}));
}

std::unique_ptr<K_Style> NamedStyle(const char* name, rgb_color fill)
{
	auto style = std::make_unique<K_Style>();
	style->fName.Set(name);
	style->fDefineFillCol = true;
	style->fFillCol.SetValue(0, fill);
	return style;
}

// A vector layer with one closed ring of points filled by one shape that uses the style name.
MeshLayer* AddRing(KovoDoc& document, GroupLayer* parent, int32_t points, const char* styleName,
    const char* name = "Ring")
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	layer->SetName(name);
	K_Mesh& mesh = *layer->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (int32_t i = 0; i < points; i++) {
		const float angle = 6.2831853f * float(i) / float(points);
		const VD_Vector2 at(std::cos(angle), std::sin(angle));
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(at, 0);
		point->fPos = at;
		point->fParent = -1;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.3f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < points; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = true;
	shape->fInheritedStyleName.Set(styleName);
	if (parent != nullptr)
		parent->AddLayer(std::move(owned), true);
	else
		document.AddLayer(std::move(owned));
	return layer;
}

// The document as saved, without the next free shape id, which an undo leaves at its highest
// (ids stay unique either way), and without the dates: an unsaved document is written as
// created and modified now.
std::string State(KovoDoc& document)
{
	std::istringstream lines(SampleSceneJson(document, "/tmp/edit.kovoproj"));
	std::string kept;
	for (std::string line; std::getline(lines, line);) {
		if (line.find("\"next_shape_id\"") == std::string::npos
		    && line.find("_date\"") == std::string::npos)
			kept += line + "\n";
	}
	return kept;
}

int32_t CountSegments(const K_Mesh& mesh)
{
	int32_t segments = 0;
	for (int32_t c = 0; c < mesh.CountCurves(); c++) {
		const K_Curve* curve = mesh.Curve(c);
		segments += curve->fClosed ? curve->CountPoints() : curve->CountPoints() - 1;
	}
	return segments;
}

// Two documents of the main layer: a source with a ring under the bone layer "Bones" and a
// target with an empty vector layer of its own.
class ClipboardCommandsTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		fSource = std::make_unique<KovoDoc>();
		fSource->AddStyle(NamedStyle("Skin", rgb_color {200, 150, 120, 255}));
		auto bones = std::make_unique<BoneLayer>();
		bones->SetName("Bones");
		fSourceBones = bones.get();
		// A bone layer controls its layers only once it has bones.
		for (int32_t i = 0; i < 3; i++)
			fSourceBones->Skeleton()->AddBone(0);
		fSource->AddLayer(std::move(bones));
		fRing = AddRing(*fSource, fSourceBones, 5, "Skin");
		fSource->SetCurrentLayer(fRing);
		fSource->RelinkStyles(nullptr, false, false);
		fTarget = std::make_unique<KovoDoc>();
		fEmpty = AddRing(*fTarget, nullptr, 3, "", "Empty");
		fEmpty->Mesh()->SelectAll();
		fEmpty->Mesh()->DeleteSelectedPoints();
		fTarget->SetCurrentLayer(fEmpty);
	}
	void TearDown() override
	{
		fMain->ClearDocument();
		MainLayerFixture::TearDown();
	}
	void Use(KovoDoc* document)
	{
		fMain->SetDocument(document);
		fWnd->Clear();
	}
	void SendWith(int32_t code, const std::function<void(VD_Message&)>& fill)
	{
		VD_Message message(code);
		fill(message);
		fMain->HandleMessage(&message);
	}
	// Runs the command: one undo step (and a change a saved file shows, when visible), undo gives
	// the document back and redo the change. It is left undone, with its layers found again:
	// a whole-document step brings back new layer objects.
	void ExpectOneUndoStep(const std::function<void()>& run, bool visible = true)
	{
		const std::string before = State(*fSource);
		const int32_t steps = fSource->UndoPosition();
		run();
		const std::string after = State(*fSource);
		// The texts are long: only whether they match is shown.
		if (visible) {
			EXPECT_TRUE(after != before);
		}
		EXPECT_EQ(fSource->UndoPosition(), steps + 1);
		Send(kUndo);
		EXPECT_TRUE(State(*fSource) == before);
		Send(kRedo);
		EXPECT_TRUE(State(*fSource) == after);
		Send(kUndo);
		fSourceBones = static_cast<BoneLayer*>(fSource->Layer(0));
		fRing = static_cast<MeshLayer*>(fSourceBones->Layer(0));
	}
	// On a locked layer: no change and no step.
	void ExpectNoChange(const std::function<void()>& run)
	{
		const std::string before = State(*fSource);
		const int32_t steps = fSource->UndoPosition();
		run();
		EXPECT_TRUE(State(*fSource) == before);
		EXPECT_EQ(fSource->UndoPosition(), steps);
	}
	void Select(K_Mesh& mesh, std::initializer_list<int32_t> points)
	{
		mesh.SelectNone();
		for (int32_t i : points)
			mesh.Point(i)->fSelected = true;
	}

	std::unique_ptr<KovoDoc> fSource;
	std::unique_ptr<KovoDoc> fTarget;
	BoneLayer* fSourceBones = nullptr;
	MeshLayer* fRing = nullptr;
	MeshLayer* fEmpty = nullptr;
};

TEST_F(ClipboardCommandsTest, CopyKeepsTheSelectedPointsAndOnlyTheEdgesBetweenThem)
{
	Use(fSource.get());
	// Three neighbours of the closed five-point ring: two edges between them.
	Select(*fRing->Mesh(), {4, 0, 1});
	Send(kCopy);
	ASSERT_TRUE(fMain->MeshClipboard().HasContent());
	EXPECT_STREQ(fMain->CopiedBoneLayerName().Buffer(), "Bones");
	// The source is left as it was.
	EXPECT_EQ(fRing->Mesh()->CountPoints(), 5);
	EXPECT_EQ(CountSegments(*fRing->Mesh()), 5);

	Use(fTarget.get());
	Send(kPaste);
	K_Mesh& pasted = *fEmpty->Mesh();
	EXPECT_EQ(pasted.CountPoints(), 3);
	EXPECT_EQ(CountSegments(pasted), 2);

	// Points apart from each other keep no edge at all.
	Use(fSource.get());
	Select(*fRing->Mesh(), {0, 2});
	Send(kCopy);
	Use(fTarget.get());
	fEmpty->Mesh()->SelectAll();
	fEmpty->Mesh()->DeleteSelectedPoints();
	Send(kPaste);
	EXPECT_EQ(fEmpty->Mesh()->CountPoints(), 2);
	EXPECT_EQ(CountSegments(*fEmpty->Mesh()), 0);
}

TEST_F(ClipboardCommandsTest, ASelectionWithoutPointsLeavesThePreviousContent)
{
	Use(fSource.get());
	Select(*fRing->Mesh(), {0, 1});
	Send(kCopy);
	Select(*fRing->Mesh(), {});
	Send(kCopy);
	Use(fTarget.get());
	Send(kPaste);
	EXPECT_EQ(fEmpty->Mesh()->CountPoints(), 2);
}

TEST_F(ClipboardCommandsTest, PastingTwiceGivesTwoCopiesAndOneStyle)
{
	Use(fSource.get());
	fRing->Mesh()->SelectAll();
	Send(kCopy);
	Use(fTarget.get());
	ASSERT_EQ(fTarget->CountStyles(), 0);
	Send(kPaste);
	Send(kPaste);
	EXPECT_EQ(fEmpty->Mesh()->CountPoints(), 10);
	EXPECT_EQ(fEmpty->Mesh()->CountShapes(), 2);
	ASSERT_EQ(fTarget->CountStyles(), 1);
	EXPECT_STREQ(fTarget->StyleByID(0)->fName.Buffer(), "Skin");
	// Each paste is one undo step, and the pasted points are what is selected.
	EXPECT_EQ(fTarget->UndoPosition(), 2);
	for (int32_t i = 0; i < 5; i++)
		EXPECT_FALSE(fEmpty->Mesh()->Point(i)->fSelected);
	for (int32_t i = 5; i < 10; i++)
		EXPECT_TRUE(fEmpty->Mesh()->Point(i)->fSelected);
}

TEST_F(ClipboardCommandsTest, AStyleOfTheSameNameInTheTargetIsKept)
{
	fTarget->AddStyle(NamedStyle("Skin", rgb_color {0, 255, 0, 255}));
	const K_Style* existing = fTarget->StyleByID(0);

	Use(fSource.get());
	fRing->Mesh()->SelectAll();
	Send(kCopy);
	Use(fTarget.get());
	Send(kPaste);
	ASSERT_EQ(fTarget->CountStyles(), 1);
	EXPECT_EQ(fTarget->StyleByID(0), existing);
	// The pasted shape names the target's style.
	EXPECT_EQ(fTarget->Style(fEmpty->Mesh()->Shape(0)->fInheritedStyleName.Buffer()), existing);
}

TEST_F(ClipboardCommandsTest, BoneIndicesSurviveOnlyUnderABoneLayerOfTheSameName)
{
	fRing->Mesh()->Point(0)->fParent = 2;
	Use(fSource.get());
	Select(*fRing->Mesh(), {0});
	Send(kCopy);
	SendWith(kCopy, [](VD_Message& m) { m.Set("alternate", true); });

	// A target layer under its own bone layer named "Bones".
	auto bones = std::make_unique<BoneLayer>();
	bones->SetName("Bones");
	BoneLayer* targetBones = bones.get();
	for (int32_t i = 0; i < 3; i++)
		targetBones->Skeleton()->AddBone(0);
	fTarget->AddLayer(std::move(bones));
	MeshLayer* bound = AddRing(*fTarget, targetBones, 3, "", "Bound");
	bound->Mesh()->SelectAll();
	bound->Mesh()->DeleteSelectedPoints();

	struct Case {
		const char* what;
		MeshLayer* layer;
		bool alternate;
		int32_t expected;
	};
	const Case cases[] = {
	    {"under Bones", bound, false, 2},
	    {"no bone layer", fEmpty, false, -2},
	    {"alternate, no bone layer", fEmpty, true, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fTarget->SetCurrentLayer(c.layer);
		Use(fTarget.get());
		const int32_t before = c.layer->Mesh()->CountPoints();
		SendWith(kPaste, [&](VD_Message& m) {
			if (c.alternate)
				m.Set("alternate", true);
		});
		ASSERT_EQ(c.layer->Mesh()->CountPoints(), before + 1);
		EXPECT_EQ(c.layer->Mesh()->Point(before)->fParent, c.expected);
	}
}

TEST_F(ClipboardCommandsTest, AbbreviatedPasteTakesNoUndoStepAndKeepsTheSelection)
{
	Use(fSource.get());
	fRing->Mesh()->SelectAll();
	Send(kCopy);
	Use(fTarget.get());
	SendWith(kPaste, [](VD_Message& m) { m.Set("abbreviatedPaste", true); });
	EXPECT_EQ(fEmpty->Mesh()->CountPoints(), 5);
	EXPECT_EQ(fTarget->UndoPosition(), 0);
	// An empty clipboard pastes nothing and records nothing.
	Use(fSource.get());
	MeshLayer* other = AddRing(*fSource, nullptr, 4, "", "Other");
	fSource->SetCurrentLayer(other);
	SendWith(kPaste, [](VD_Message& m) { m.Set("alternate", true); });
	EXPECT_EQ(other->Mesh()->CountPoints(), 4);
	EXPECT_EQ(fSource->UndoPosition(), 0);
}

TEST_F(ClipboardCommandsTest, TheMeshParameterCountsOnlyAsAMeshOfTheCurrentDocument)
{
	// The target's own vector layer, named by the parameter, is copied.
	MeshLayer* second = AddRing(*fTarget, nullptr, 4, "", "Second");
	second->Mesh()->SelectAll();
	Use(fTarget.get());
	SendWith(kCopy, [&](VD_Message& m) {
		m.Set("alternate", true);
		m.SetPtr("mesh", second->Mesh());
	});
	ASSERT_TRUE(fMain->AltMeshClipboard().HasContent());

	// Another document's mesh and a freed address both fall back to the current layer's mesh,
	// which has no points: nothing is written over the content.
	fRing->Mesh()->SelectAll();
	auto freed = std::make_unique<K_Mesh>();
	const void* gone = freed.get();
	freed.reset();
	for (const void* address : {static_cast<const void*>(fRing->Mesh()), gone}) {
		SendWith(kCopy, [&](VD_Message& m) {
			m.Set("alternate", true);
			m.SetPtr("mesh", address);
		});
	}
	fTarget->SetCurrentLayer(fEmpty);
	Use(fTarget.get());
	SendWith(kPaste, [](VD_Message& m) { m.Set("alternate", true); });
	EXPECT_EQ(fEmpty->Mesh()->CountPoints(), 4);
	EXPECT_EQ(fRing->Mesh()->CountPoints(), 5);
}

TEST_F(ClipboardCommandsTest, BonesCopyAndPasteIntoAnotherBoneLayer)
{
	K_Skeleton* skeleton = fSourceBones->Skeleton();
	skeleton->SelectNone();
	skeleton->Bone(0)->fSelected = true;
	skeleton->Bone(2)->fSelected = true;
	fSource->SetCurrentLayer(fSourceBones);
	Use(fSource.get());
	Send(kCopy);
	ASSERT_TRUE(fMain->BoneClipboard().HasContent());

	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* into = owned.get();
	fTarget->AddLayer(std::move(owned));
	fTarget->SetCurrentLayer(into);
	Use(fTarget.get());
	Send(kPaste);
	EXPECT_EQ(into->Skeleton()->CountBones(), 2);
	EXPECT_EQ(fTarget->UndoPosition(), 1);
	Send(kUndo);
	EXPECT_EQ(into->Skeleton()->CountBones(), 0);
}

TEST_F(ClipboardCommandsTest, PasteLayerIntoAnotherDocumentBringsOnlyTheStylesItUses)
{
	fSource->AddStyle(NamedStyle("Unused", rgb_color {1, 2, 3, 255}));
	fSource->SetCurrentLayer(fRing);
	Use(fSource.get());
	Send(kCopyLayer);
	ASSERT_TRUE(fMain->LayerClipboard().HasContent());

	// Into the same document: a second ring, and no style added.
	Send(kPasteLayer);
	EXPECT_EQ(fSource->CountStyles(), 2);
	EXPECT_EQ(fSourceBones->CountLayers(), 2);
	EXPECT_NE(std::string(fSourceBones->Layer(0)->UUID()), fSourceBones->Layer(1)->UUID());

	// The source closes; the layer still pastes into another document with its one style.
	fMain->ClearDocument();
	fMain->ForgetLayerClipboardSource(fSource.get());
	fSource.reset();
	Use(fTarget.get());
	const int32_t layers = fTarget->CountLayers();
	Send(kPasteLayer);
	EXPECT_EQ(fTarget->CountLayers(), layers + 1);
	ASSERT_EQ(fTarget->CountStyles(), 1);
	EXPECT_STREQ(fTarget->StyleByID(0)->fName.Buffer(), "Skin");
	ASSERT_NE(fTarget->CurrentLayer(), nullptr);
	EXPECT_STREQ(fTarget->CurrentLayer()->Name(), "Ring");
	Send(kUndo);
	EXPECT_EQ(fTarget->CountLayers(), layers);
}

TEST_F(ClipboardCommandsTest, PasteLayerIntoASwitchLayerShowsThePastedLayer)
{
	Use(fSource.get());
	Send(kCopyLayer);
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switcher = owned.get();
	fTarget->AddLayer(std::move(owned));
	MeshLayer* sibling = AddRing(*fTarget, switcher, 3, "", "Ring");
	fTarget->SetCurrentLayer(sibling);
	fTarget->Refresh(4, false, false);
	Use(fTarget.get());
	Send(kPasteLayer);
	ASSERT_EQ(switcher->CountLayers(), 2);
	KovoLayer* pasted = fTarget->CurrentLayer();
	ASSERT_NE(pasted, sibling);
	EXPECT_EQ(pasted->Parent(), switcher);
	EXPECT_STREQ(pasted->Name(), "Ring 2");
	EXPECT_STREQ(switcher->SwitchValues()->GetValue(4), "Ring 2");
}

TEST_F(ClipboardCommandsTest, APastedLayerUsesTheTargetsStyleOfTheSameName)
{
	fTarget->AddStyle(NamedStyle("Skin", rgb_color {0, 255, 0, 255}));
	const K_Style* existing = fTarget->StyleByID(0);
	Use(fSource.get());
	Send(kCopyLayer);
	Use(fTarget.get());
	Send(kPasteLayer);
	ASSERT_EQ(fTarget->CountStyles(), 1);
	auto* pasted = static_cast<MeshLayer*>(fTarget->CurrentLayer());
	ASSERT_EQ(pasted->LayerType(), LT_VECTOR);
	EXPECT_EQ(pasted->Mesh()->Shape(0)->fInheritedStyle, existing);
}

TEST_F(ClipboardCommandsTest, SelectCommandsActOnTheMeshAndTheSkeleton)
{
	Use(fSource.get());
	K_Mesh& mesh = *fRing->Mesh();
	Send(kSelectAll);
	for (int32_t i = 0; i < 5; i++)
		EXPECT_TRUE(mesh.Point(i)->fSelected);
	Send(kSelectNone);
	for (int32_t i = 0; i < 5; i++)
		EXPECT_FALSE(mesh.Point(i)->fSelected);
	mesh.Point(1)->fSelected = true;
	Send(kSelectInverse);
	for (int32_t i = 0; i < 5; i++)
		EXPECT_EQ(mesh.Point(i)->fSelected, i != 1);
}

// Every Edit command that changes the document records one step that undo reverses exactly,
// and redo brings the change back.
TEST_F(ClipboardCommandsTest, EachChangingCommandIsOneUndoStep)
{
	struct Case {
		const char* what;
		std::function<void()> prepare;
		std::function<void()> run;
	};
	fRing->Mesh()->SelectAll();
	const Case cases[] = {
	    {"paste", [&] {}, [&] { Send(kPaste); }},
	    {"paste layer", [&] { Send(kCopyLayer); }, [&] { Send(kPasteLayer); }},
	    {"normalize",
	        [&] {
		        fRing->SetSecondarySelection(true);
		        fRing->fScale.SetValue(0, VD_Vector3(2.0f, 2.0f, 1.0f));
	        },
	        [&] { Send(kNormalizeScale); }},
	    {"reset normalisation", [&] { fRing->SetScaleNormalization(3.0f); },
	        [&] { Send(kResetScale); }},
	};
	Use(fSource.get());
	Send(kCopy);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fSource->SetCurrentLayer(fRing);
		Use(fSource.get());
		c.prepare();
		ExpectOneUndoStep(c.run);
	}
}

TEST_F(ClipboardCommandsTest, LockAndUnlockTakeOneStepEachThatUndoReverses)
{
	fSource->SetCurrentLayer(fRing);
	Use(fSource.get());
	Send(kLockLayer);
	EXPECT_TRUE(fRing->IsLocked());
	EXPECT_EQ(fSource->UndoPosition(), 1);
	// Locking a locked layer does nothing.
	Send(kLockLayer);
	EXPECT_EQ(fSource->UndoPosition(), 1);
	Send(kUnlockLayer);
	EXPECT_FALSE(fRing->IsLocked());
	EXPECT_EQ(fSource->UndoPosition(), 2);
	Send(kUndo);
	EXPECT_TRUE(static_cast<MeshLayer*>(fSourceBones->Layer(0))->IsLocked());
	Send(kUndo);
	EXPECT_FALSE(static_cast<MeshLayer*>(fSourceBones->Layer(0))->IsLocked());
}

TEST_F(ClipboardCommandsTest, UndoAndRedoWithoutStepsDoNothing)
{
	Use(fSource.get());
	const std::string before = State(*fSource);
	Send(kUndo);
	Send(kRedo);
	EXPECT_TRUE(State(*fSource) == before);
	EXPECT_EQ(fWnd->codes, std::vector<int32_t> {});
}

TEST_F(ClipboardCommandsTest, NormalizeDividesByTheAncestorsMeanScaleSkippingZero)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	fSource->AddLayer(std::move(owned));
	MeshLayer* inner = AddRing(*fSource, group, 3, "", "Inner");
	inner->fScale.SetValue(0, VD_Vector3(2.0f, 2.0f, 1.0f));
	group->fScale.SetValue(0, VD_Vector3(0.5f, 0.5f, 1.0f));
	inner->SetSecondarySelection(true);
	fSource->SetCurrentLayer(inner);
	Use(fSource.get());
	Send(kNormalizeScale);
	EXPECT_FLOAT_EQ(inner->ScaleNormalization(), 1.0f);

	group->fScale.SetValue(0, VD_Vector3(0.0f, 0.0f, 1.0f));
	Send(kNormalizeScale);
	EXPECT_FLOAT_EQ(inner->ScaleNormalization(), 0.5f);
	EXPECT_TRUE(std::isfinite(inner->ScaleNormalization()));
}

TEST_F(ClipboardCommandsTest, CutCopiesAndHandsDeleteOn)
{
	Use(fSource.get());
	fRing->Mesh()->SelectAll();
	Send(kCut);
	EXPECT_TRUE(fMain->MeshClipboard().HasContent());
	// Cut ends with the panels' update after its copy.
	ASSERT_FALSE(fWnd->codes.empty());
	EXPECT_EQ(fWnd->codes.back(), MainLayer::kPanelsUpdate);
}

// ---- Draw menu ----

// The ring with a second shape over the same curve, the first three points selected and moved
// at frame 10, the document at frame 10.
class DrawCommandsTest : public ClipboardCommandsTest {
protected:
	void SetUp() override
	{
		ClipboardCommandsTest::SetUp();
		K_Mesh& mesh = *fRing->Mesh();
		K_Shape* second = mesh.AddShape(std::make_unique<K_Shape>(0));
		for (int32_t s = 0; s < 5; s++)
			second->AddEdge(0, s);
		Select(mesh, {0, 1, 2});
		mesh.Shape(0)->fSelected = true;
		mesh.Shape(1)->fSelected = true;
		for (int32_t i = 0; i < 3; i++)
			mesh.Point(i)->fAnimPos.SetValue(10, VD_Vector2(0.5f * float(i), 2.0f));
		mesh.Point(4)->fHidden = true;
		fSource->Refresh(10, false, false);
		Use(fSource.get());
	}
	int32_t KeysAt(const AnimChannel& channel, int32_t frame) const
	{
		return channel.HasKey(frame) ? 1 : 0;
	}
};

TEST_F(DrawCommandsTest, EachChangingCommandIsOneUndoStepAndALockedLayerGetsNone)
{
	const int32_t codes[] = {kResetLineWidth, kPeak, kSmooth, kRaiseShape, kLowerToBack,
	    kTriangulate, kHidePoints, kHideShape, kFreezePoints, kFreezeSelectedPoints,
	    kFreezeVisiblePoints, kResetPoints, kResetAllPoints};
	for (int32_t code : codes) {
		SCOPED_TRACE(code);
		// A shape's hidden mark is not part of a saved file; raising the front shape keeps it
		// in front.
		ExpectOneUndoStep([&] { Send(code); }, code != kHideShape && code != kRaiseShape);
		EXPECT_FALSE(fRing->Mesh()->Shape(0)->fHidden);
		fSource->SetCurrentLayer(fRing);
		Use(fSource.get());
	}
	fRing->SetLocked(true);
	FakeScriptHost host;
	for (int32_t code : codes) {
		SCOPED_TRACE(code);
		// Triangulation is the layer's own display setting, not a lockable edit.
		if (code != kTriangulate)
			ExpectNoChange([&] { Send(code); });
	}
	// The user was told once, then reminded by a beep.
	EXPECT_EQ(host.alerts, 1);
}

TEST_F(DrawCommandsTest, SnapToGridNeedsTheGridAndKeysTheSnappedPoints)
{
	K_Point* point = fRing->Mesh()->Point(1);
	KovoModelState::Instance().gridOn = false;
	Send(kSnapToGrid);
	EXPECT_EQ(fSource->UndoPosition(), 0);
	KovoModelState::Instance().gridOn = true;
	point->fAnimPos.SetValue(10, VD_Vector2(0.1234f, 0.4321f));
	fSource->Refresh(10, false, false);
	Send(kSnapToGrid);
	EXPECT_EQ(fSource->UndoPosition(), 1);
	const VD_Vector2 snapped = point->fAnimPos.GetValue(10);
	EXPECT_TRUE(snapped.x != 0.1234f || snapped.y != 0.4321f);
	// Unselected points stay where they are.
	EXPECT_FALSE(fRing->Mesh()->Point(3)->fAnimPos.HasKey(10));
}

TEST_F(DrawCommandsTest, ShowCommandsBringBackWhatWasHidden)
{
	Send(kHidePoints);
	K_Mesh& mesh = *fRing->Mesh();
	for (int32_t i = 0; i < 3; i++) {
		EXPECT_TRUE(mesh.Point(i)->fHidden);
		EXPECT_FALSE(mesh.Point(i)->fSelected);
	}
	Send(kShowPoints);
	for (int32_t i = 0; i < 5; i++)
		EXPECT_FALSE(mesh.Point(i)->fHidden);
	Send(kHideShape);
	EXPECT_TRUE(mesh.Shape(0)->fHidden && mesh.Shape(1)->fHidden);
	Send(kShowShapes);
	EXPECT_FALSE(mesh.Shape(0)->fHidden || mesh.Shape(1)->fHidden);
}

TEST_F(DrawCommandsTest, ResetLineWidthKeysTheFrameZeroWidthAtTheLayerFrame)
{
	K_Point* point = fRing->Mesh()->Point(0);
	point->fWidth.SetValue(0, 2.5f);
	Send(kResetLineWidth);
	EXPECT_FLOAT_EQ(point->fWidth.GetValue(10), 2.5f);
	EXPECT_TRUE(point->fWidth.HasKey(10));
	// At frame 0 the width becomes 1.
	fSource->Refresh(0, false, false);
	Send(kResetLineWidth);
	EXPECT_FLOAT_EQ(point->fWidth.GetValue(0), 1.0f);
	// A timing offset of 5 at document frame 0 keys frame 5.
	fRing->SetTimingOffset(5);
	point->fWidth.SetValue(0, 3.0f);
	Send(kResetLineWidth);
	EXPECT_TRUE(point->fWidth.HasKey(5));
	EXPECT_FLOAT_EQ(point->fWidth.GetValue(5), 3.0f);
}

TEST_F(DrawCommandsTest, SmoothAndPeakSetTheCurvatureOnEveryCurveThroughThePoint)
{
	K_Curve* curve = fRing->Mesh()->Curve(0);
	Send(kSmooth);
	EXPECT_FLOAT_EQ(curve->GetCurvature(1, 10), 0.3f);
	Send(kPeak);
	EXPECT_FLOAT_EQ(curve->GetCurvature(1, 10), 0.0f);
	// An unselected point keeps its own.
	EXPECT_FLOAT_EQ(curve->GetCurvature(3, 10), 0.3f);
}

TEST_F(DrawCommandsTest, LowerToBackMovesOnlyTheLastSelectedShape)
{
	K_Mesh& mesh = *fRing->Mesh();
	K_Shape* last = mesh.Shape(1);
	Send(kLowerToBack);
	EXPECT_EQ(mesh.Shape(0), last);
	// No selected shape: nothing, and no step.
	mesh.Shape(0)->fSelected = false;
	mesh.Shape(1)->fSelected = false;
	const int32_t steps = fSource->UndoPosition();
	Send(kRaiseShape);
	EXPECT_EQ(fSource->UndoPosition(), steps);
	EXPECT_EQ(mesh.Shape(0), last);
}

TEST_F(DrawCommandsTest, FreezeKeysTheCurrentFrameExceptAtFrameZeroAndHiddenPoints)
{
	K_Mesh& mesh = *fRing->Mesh();
	Send(kFreezeVisiblePoints);
	EXPECT_TRUE(mesh.Point(3)->fAnimPos.HasKey(10));
	EXPECT_FALSE(mesh.Point(4)->fAnimPos.HasKey(10));
	EXPECT_TRUE(mesh.Curve(0)->Curvature(3)->HasKey(10));
	// Widths still at 1 with one key are left alone.
	EXPECT_FALSE(mesh.Point(3)->fWidth.HasKey(10));

	// A script's Freeze Points without undo marks the document but records no step.
	fSource->Refresh(12, false, false);
	const int32_t steps = fSource->UndoPosition();
	SendWith(kFreezePoints, [](VD_Message& m) { m.Set("undo", false); });
	EXPECT_EQ(fSource->UndoPosition(), steps);
	EXPECT_TRUE(mesh.Point(4)->fAnimPos.HasKey(12));

	// At frame 0 nothing is keyed.
	fSource->Refresh(0, false, false);
	const std::string before = State(*fSource);
	Send(kFreezePoints);
	EXPECT_EQ(fSource->UndoPosition(), steps + 1);
	EXPECT_TRUE(State(*fSource) == before);
}

TEST_F(DrawCommandsTest, ResetPointsPutsTheSelectionBackAtItsFrameZeroPlace)
{
	K_Mesh& mesh = *fRing->Mesh();
	const VD_Vector2 rest = mesh.Point(1)->fAnimPos.GetValue(0);
	Send(kResetPoints);
	const VD_Vector2 now = mesh.Point(1)->fAnimPos.GetValue(10);
	EXPECT_FLOAT_EQ(now.x, rest.x);
	EXPECT_FLOAT_EQ(now.y, rest.y);
	EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.x, rest.x);
}

// ---- Bone menu ----

// The source's bone layer current at frame 12, bones 0 and 2 selected, bone 1 following bone
// 0's angle, the bones turned at frame 12.
class BoneCommandsTest : public ClipboardCommandsTest {
protected:
	void SetUp() override
	{
		ClipboardCommandsTest::SetUp();
		K_Skeleton& skeleton = *fSourceBones->Skeleton();
		skeleton.SelectNone();
		skeleton.Bone(0)->fSelected = true;
		skeleton.Bone(2)->fSelected = true;
		skeleton.Bone(1)->fAngleControlParent = 0;
		for (int32_t i = 0; i < 3; i++)
			skeleton.Bone(i)->fAnimAngle.SetValue(12, 0.5f);
		skeleton.AddGroup()->AddBone(0);
		fSource->SetCurrentLayer(fSourceBones);
		fSource->Refresh(12, false, false);
		Use(fSource.get());
	}
	K_Skeleton& Bones() { return *fSourceBones->Skeleton(); }
};

TEST_F(BoneCommandsTest, EachChangingCommandIsOneUndoStepAndALockedLayerGetsNone)
{
	const int32_t onBones[] = {kHideControlledBones, kHideSelectedBones, kShowAllBones, kShyBones,
	    kFreezePose, kFreezeSelectedBones, kResetBone, kResetAllBones, kDisableVitruvian};
	Bones().Bone(2)->fHidden = true;
	Bones().Bone(2)->fShy = true;
	for (int32_t code : onBones) {
		SCOPED_TRACE(code);
		ExpectOneUndoStep([&] { Send(code); });
		fSource->SetCurrentLayer(fSourceBones);
		Use(fSource.get());
	}
	fSourceBones->SetLocked(true);
	FakeScriptHost host;
	for (int32_t code : onBones) {
		SCOPED_TRACE(code);
		// The vitruvian groups are a viewing aid without a lock check.
		if (code != kDisableVitruvian)
			ExpectNoChange([&] { Send(code); });
	}
}

TEST_F(BoneCommandsTest, PointsBindOnlyUnderAControllingBoneLayer)
{
	fSource->SetCurrentLayer(fRing);
	Use(fSource.get());
	Select(*fRing->Mesh(), {1});
	fRing->Mesh()->Point(1)->fParent = 2;
	Send(kFlexiBindPoints);
	EXPECT_EQ(fRing->Mesh()->Point(1)->fParent, -2);
	EXPECT_FALSE(Bones().Bone(0)->fSelected);
	Send(kReleasePoints);
	EXPECT_EQ(fRing->Mesh()->Point(1)->fParent, -1);

	// A layer that no bone layer controls: nothing, and no step.
	fTarget->SetCurrentLayer(fEmpty);
	Use(fTarget.get());
	Send(kReleasePoints);
	EXPECT_EQ(fTarget->UndoPosition(), 0);
}

TEST_F(BoneCommandsTest, LayerBindingAndFlexiSubsets)
{
	fSource->SetCurrentLayer(fRing);
	fRing->SetSecondarySelection(true);
	Use(fSource.get());
	Send(kFlexiBindLayer);
	EXPECT_EQ(fRing->LayerParentBone(), -2);
	Send(kReleaseLayer);
	EXPECT_EQ(fRing->LayerParentBone(), -1);
	Send(kSelectedBonesForFlexi);
	Send(kSelectedBonesForFlexi);
	ASSERT_EQ(fRing->CountFlexiBoneSubset(), 2);
	EXPECT_TRUE(fRing->IsIncludedInFlexiBoneSubset(0));
	EXPECT_TRUE(fRing->IsIncludedInFlexiBoneSubset(2));
	EXPECT_FALSE(fRing->IsFlexiBoneSubsetElbow());
	Send(kSmoothJoint);
	EXPECT_TRUE(fRing->IsFlexiBoneSubsetElbow());
	Send(kAllBonesForFlexi);
	EXPECT_EQ(fRing->CountFlexiBoneSubset(), 0);
	EXPECT_FALSE(fRing->IsFlexiBoneSubsetElbow());
	fRing->SetLayerParentBone(1);
	Send(kResetRigging);
	EXPECT_EQ(fRing->LayerParentBone(), -1);
}

TEST_F(BoneCommandsTest, ShyBonesAllTakeTheFlippedStateOfTheLastOne)
{
	for (int32_t i = 0; i < 3; i++)
		Bones().Bone(i)->fShy = true;
	Bones().Bone(0)->fHidden = true;
	Bones().Bone(2)->fHidden = false;
	Send(kShyBones);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_TRUE(Bones().Bone(i)->fHidden);
	Send(kShyBones);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_FALSE(Bones().Bone(i)->fHidden);
}

TEST_F(BoneCommandsTest, FreezePoseKeysNoAngleThatAControlParentDrives)
{
	K_Bone* follower = Bones().Bone(1);
	follower->fAnimAngle.SetValue(12, 0.0f);
	follower->fAnimAngle.DeleteKey(12);
	SendWith(kFreezePose, [](VD_Message& m) { m.Set("undo", false); });
	EXPECT_EQ(fSource->UndoPosition(), 0);
	EXPECT_FALSE(follower->fAnimAngle.HasKey(12));
	EXPECT_TRUE(follower->fAnimPos.HasKey(12));
	EXPECT_TRUE(follower->fAnimScale.HasKey(12));
	// At frame 0 nothing is keyed.
	fSource->Refresh(0, false, false);
	const std::string before = State(*fSource);
	Send(kFreezePose);
	EXPECT_TRUE(State(*fSource) == before);
}

TEST_F(BoneCommandsTest, ResetBoneKeysOnlyTheAngleOfABoneNeverMoved)
{
	K_Bone* bone = Bones().Bone(0);
	Send(kResetBone);
	EXPECT_TRUE(bone->fAnimAngle.HasKey(12));
	EXPECT_FLOAT_EQ(bone->fAnimAngle.GetValue(12), bone->fAnimAngle.GetValue(0));
	EXPECT_FALSE(bone->fAnimPos.HasKey(12));
	EXPECT_FALSE(bone->fAnimScale.HasKey(12));
	// Only the selected bones.
	EXPECT_FLOAT_EQ(Bones().Bone(1)->fAnimAngle.GetValue(12), 0.5f);
}

// ---- Animation menu ----

// Answers every alert with one button and counts them.
class AnimationCommandsTest : public ClipboardCommandsTest {
protected:
	void SetUp() override
	{
		ClipboardCommandsTest::SetUp();
		fSavedHook = AlertHook();
		sAnswer = 1;
		sAsked = 0;
		SetAlertHook(&Answer);
		fRing->fTranslation.SetValue(8, VD_Vector3(1.0f, 0.0f, 0.0f));
		fSource->SetCurrentLayer(fRing);
		fSource->Refresh(8, false, false);
		Use(fSource.get());
	}
	void TearDown() override
	{
		SetAlertHook(fSavedHook);
		ClipboardCommandsTest::TearDown();
	}
	static int32_t Answer(VD_View*, int32_t, const char*, const char*, const char*, const char*,
	    const char*, const char*)
	{
		sAsked++;
		return sAnswer;
	}

	static inline int32_t sAnswer = 1;
	static inline int32_t sAsked = 0;
	VD_AlertFunction fSavedHook = nullptr;
};

TEST_F(AnimationCommandsTest, EachChangingCommandIsOneUndoStepAndALockedLayerGetsNone)
{
	const int32_t codes[] = {kResetAllChannels, kSetLayerStartTime, kAddKeyframe, kClearLayerFirst,
	    kClearDocumentFirst, kClearDocumentLast};
	for (int32_t code : codes) {
		SCOPED_TRACE(code);
		ExpectOneUndoStep([&] { Send(code); });
		fSource->SetCurrentLayer(fRing);
		Use(fSource.get());
	}
	// A vector layer has no sub-layers to ask about.
	EXPECT_EQ(sAsked, 0);
	fRing->SetLocked(true);
	FakeScriptHost host;
	for (int32_t code : codes) {
		SCOPED_TRACE(code);
		ExpectNoChange([&] { Send(code); });
	}
}

TEST_F(AnimationCommandsTest, SetLayerStartTimeAllowsForTheParentsOffset)
{
	fSourceBones->SetTimingOffset(3);
	fSource->Refresh(12, false, false);
	Send(kSetLayerStartTime);
	EXPECT_EQ(fRing->TimingOffset(), -14);
	fSource->Refresh(0, false, false);
	Send(kSetLayerStartTime);
	EXPECT_EQ(fRing->TimingOffset(), -3);
}

TEST_F(AnimationCommandsTest, GroupLayersAskAboutTheirSubLayersAndCancelStops)
{
	fSource->SetCurrentLayer(fSourceBones);
	Use(fSource.get());
	sAnswer = 0; // Yes: the ring is keyed too
	Send(kAddKeyframe);
	EXPECT_EQ(sAsked, 1);
	EXPECT_TRUE(fRing->fScale.HasKey(8));

	sAnswer = 2; // Cancel
	const int32_t steps = fSource->UndoPosition();
	Send(kClearLayerFirst);
	EXPECT_EQ(sAsked, 2);
	EXPECT_EQ(fSource->UndoPosition(), steps);
	EXPECT_TRUE(fRing->fScale.HasKey(8));
	sAnswer = 0;
	Send(kClearLayerFirst);
	EXPECT_FALSE(fRing->fScale.HasKey(8));
}

TEST_F(AnimationCommandsTest, ADeepFramePastesIntoTheCurrentLayerAtTheCurrentFrame)
{
	fRing->fTranslation.SetValue(8, VD_Vector3(2.0f, 1.0f, 0.0f));
	Send(kCopyDeepFrame);
	MeshLayer* other = AddRing(*fSource, nullptr, 3, "", "Other");
	fSource->SetCurrentLayer(other);
	fSource->Refresh(30, false, false);
	Use(fSource.get());
	Send(kPasteDeepFrames);
	EXPECT_TRUE(other->fTranslation.HasKey(30));
	EXPECT_FLOAT_EQ(other->fTranslation.GetValue(30).x, 2.0f);
	EXPECT_EQ(fSource->UndoPosition(), 1);
	// Once the remembered layer is gone nothing is pasted.
	fRing->SetName("Renamed");
	Send(kPasteDeepFrames);
	EXPECT_EQ(fSource->UndoPosition(), 1);
}

TEST_F(AnimationCommandsTest, UnmuteAllBringsBackMutedChannels)
{
	fRing->fTranslation.Mute(true);
	fSource->fCameraZoom.Mute(true);
	Send(kUnmuteAll);
	EXPECT_FALSE(fRing->fTranslation.IsMuted());
	EXPECT_FALSE(fSource->fCameraZoom.IsMuted());
	EXPECT_EQ(fSource->UndoPosition(), 1);
}

TEST_F(AnimationCommandsTest, ReturnToMainlineKeepsTheFrame)
{
	fSource->Refresh(30, false, false);
	fRing->ActivateAction("Walk");
	fSource->SetEditingAction("Walk");
	Send(kReturnToMainline);
	EXPECT_EQ(fSource->CurFrame(), 30);
	EXPECT_STREQ(fSource->CurrentDocAction(), "");
	EXPECT_STREQ(fRing->CurrentAction(), "");
}

// ---- Copy Current Frame ----

// The dialog as a test answers it: what it fills in, and OK or Cancel.
struct CopyFrameAnswer {
	const char* frame = "20";
	bool entireDocument = false;
	// The channel box checked; -1 for none.
	int32_t checked = -1;
	int32_t result = VD_Dialog::MSG_OK;
	bool validated = false;
	bool boxesEnabled = true;
};
CopyFrameAnswer sCopyFrameAnswer;

int32_t AnswerCopyFrame(VD_Dialog* dialog)
{
	auto* copy = static_cast<CopyFrameDlog*>(dialog);
	CopyFrameAnswer& answer = sCopyFrameAnswer;
	copy->UpdateValues(false);
	copy->FrameField()->SetValue(answer.frame, false, false);
	copy->EntireDocumentCheck()->SetValue(answer.entireDocument, false, false);
	VD_Message toggled(CopyFrameDlog::kEntireDocumentMessage);
	copy->HandleMessage(&toggled);
	if (copy->ChannelCheck(0) != nullptr)
		answer.boxesEnabled = copy->ChannelCheck(0)->IsEnabled();
	if (VD_CheckBox* check = copy->ChannelCheck(answer.checked))
		check->SetValue(true, false, false);
	if (answer.result == VD_Dialog::MSG_OK) {
		answer.validated = copy->OnValidate();
		if (answer.validated)
			copy->UpdateValues(true);
	}
	const int32_t result = answer.validated ? answer.result : int32_t(VD_Dialog::MSG_CANCEL);
	delete copy;
	return result;
}

// The ring current with a time offset of 5 and a translation key at its frame 15, the
// document at frame 10.
class CopyFrameTest : public ClipboardCommandsTest {
protected:
	void SetUp() override
	{
		ClipboardCommandsTest::SetUp();
		sCopyFrameAnswer = CopyFrameAnswer();
		MainLayer::SetDialogRunner(&AnswerCopyFrame);
		fRing->SetTimingOffset(5);
		fRing->fTranslation.SetValue(15, VD_Vector3(3.0f, 1.0f, 0.0f));
		fSource->SetCurrentLayer(fRing);
		fSource->Refresh(10, false, false);
		Use(fSource.get());
	}
	void TearDown() override
	{
		MainLayer::SetDialogRunner(nullptr);
		ClipboardCommandsTest::TearDown();
	}
	static int32_t ChannelIndex(KovoLayer& layer, const AnimChannel* channel)
	{
		for (int32_t i = 0; i < layer.CountChannels(); i++) {
			if (layer.Channel(i, 0, nullptr, false) == channel)
				return i;
		}
		return -1;
	}
};

TEST_F(CopyFrameTest, TheLayersTimeOffsetShiftsBothFramesAndOnlyCheckedChannelsAreCopied)
{
	sCopyFrameAnswer.checked = ChannelIndex(*fRing, &fRing->fTranslation);
	ASSERT_GE(sCopyFrameAnswer.checked, 0);
	Send(kCopyCurrentFrame);
	ASSERT_TRUE(sCopyFrameAnswer.validated);
	EXPECT_TRUE(fRing->fTranslation.HasKey(25));
	EXPECT_FLOAT_EQ(fRing->fTranslation.GetValue(25).x, 3.0f);
	EXPECT_FALSE(fRing->fScale.HasKey(25));
	EXPECT_EQ(fSource->UndoPosition(), 1);
	Send(kUndo);
	EXPECT_FALSE(static_cast<MeshLayer*>(fSourceBones->Layer(0))->fTranslation.HasKey(25));
}

TEST_F(CopyFrameTest, TheEntireDocumentTakesEveryChannelAndTheCameraInOneStep)
{
	sCopyFrameAnswer.entireDocument = true;
	Send(kCopyCurrentFrame);
	EXPECT_FALSE(sCopyFrameAnswer.boxesEnabled);
	EXPECT_TRUE(fRing->fTranslation.HasKey(25));
	EXPECT_TRUE(fRing->fScale.HasKey(25));
	EXPECT_TRUE(fSource->fCameraZoom.HasKey(20));
	EXPECT_TRUE(fSource->fTimelineMarkers.HasKey(20));
	EXPECT_EQ(fSource->UndoPosition(), 1);
}

TEST_F(CopyFrameTest, CancelAndALockedLayerChangeNothingAndFramesStayInRange)
{
	sCopyFrameAnswer.entireDocument = true;
	sCopyFrameAnswer.result = VD_Dialog::MSG_CANCEL;
	Send(kCopyCurrentFrame);
	EXPECT_EQ(fSource->UndoPosition(), 0);

	// A frame past the limit is held at it.
	sCopyFrameAnswer.result = VD_Dialog::MSG_OK;
	sCopyFrameAnswer.entireDocument = false;
	sCopyFrameAnswer.checked = ChannelIndex(*fRing, &fRing->fTranslation);
	sCopyFrameAnswer.frame = "2000000";
	Send(kCopyCurrentFrame);
	EXPECT_TRUE(fRing->fTranslation.HasKey(CopyFrameDlog::kMaxFrame + 5));
	EXPECT_EQ(fSource->UndoPosition(), 1);

	// A locked layer opens no dialog.
	fRing->SetLocked(true);
	FakeScriptHost host;
	sCopyFrameAnswer.frame = "20";
	sCopyFrameAnswer.validated = false;
	Send(kCopyCurrentFrame);
	EXPECT_FALSE(sCopyFrameAnswer.validated);
	EXPECT_EQ(host.alerts, 1);
}

} // namespace

namespace {

// Calls back whenever a view draws the document.
class ProbeLayer : public KovoLayer {
public:
	explicit ProbeLayer(std::function<void()> drawn)
	    : fDrawn(std::move(drawn))
	{
	}
	void DrawOverlay(KovoDoc* /*document*/, VD_Graphics& /*graphics*/, VD_PixelBuffer& /*buffer*/,
	    int32_t& /*mode*/, KovoLayer* /*currentLayer*/, int32_t& /*viewState*/,
	    const ExportSettings* /*settings*/) override
	{
		fDrawn();
	}

private:
	std::function<void()> fDrawn;
};

// Whether the curves from first on draw as the first curves before them: the same Beziers.
bool DrawnAsTheOriginals(const K_Mesh& mesh, int32_t first)
{
	if (mesh.CountCurves() < 2 * first)
		return false;
	for (int32_t c = 0; c < first; c++) {
		const K_Curve* original = mesh.Curve(c);
		const K_Curve* copy = mesh.Curve(first + c);
		if (copy->CountSegments() != original->CountSegments())
			return false;
		for (int32_t s = 0; s < original->CountSegments(); s++) {
			VD_Vector2 a[4], b[4];
			original->GetControlPoints(s, a);
			copy->GetControlPoints(s, b);
			for (int32_t k = 0; k < 4; k++) {
				if (std::fabs(a[k].x - b[k].x) > 1e-5f || std::fabs(a[k].y - b[k].y) > 1e-5f)
					return false;
			}
		}
	}
	return true;
}

TEST_F(ClipboardCommandsTest, TheViewsDrawPastedShapesAsTheirOriginalsAtOnce)
{
	// The sample's arm: sharp rectangles bound to the rig's bones, which bend it by frame 30.
	for (const int32_t frame : {0, 30}) {
		SCOPED_TRACE(frame);
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		auto* arm = static_cast<MeshLayer*>(static_cast<GroupLayer*>(document->Layer(0))->Layer(0));
		K_Mesh& mesh = *arm->Mesh();
		const int32_t curves = mesh.CountCurves();
		int32_t draws = 0;
		bool lastDrawRight = false;
		ASSERT_TRUE(document->AddLayer(std::make_unique<ProbeLayer>([&] {
			draws++;
			lastDrawRight = DrawnAsTheOriginals(mesh, curves);
		})));
		document->SetCurrentLayer(arm);
		Use(document.get());
		document->Refresh(frame, false, false);
		mesh.SelectAll();
		Send(kCopy);
		draws = 0;
		Send(kPaste);
		ASSERT_EQ(mesh.CountCurves(), 2 * curves);
		EXPECT_GT(draws, 0);
		EXPECT_TRUE(lastDrawRight);
		fMain->ClearDocument();
	}
}

} // namespace
