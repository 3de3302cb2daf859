#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/docfile_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_imagecache.h"

namespace {

double sNow = 0.0;

double TestClock()
{
	return sNow;
}

class MessageLog : public VD_Handler {
public:
	explicit MessageLog(int32_t code) { VD_NotificationCenter::Get()->AddObserver(this, code); }
	~MessageLog() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		fCount++;
		fLast.Assign(*message);
	}
	int fCount = 0;
	VD_Message fLast;
};

std::string DocAddress(const KovoDoc& document)
{
	return std::to_string(reinterpret_cast<intptr_t>(&document));
}

// The sample tree: outer (inner, vector), bones, top; style "Style 1"; composition "Comp".
class KovoDocUndoTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		sNow = 1000.0;
		fDoc.SetUndoClock(&TestClock);
		AddSampleContent(fDoc);
		fDoc.SetCurrentLayer(Layer("u-bones"));
	}

	void TearDown() override { KovoModelState::Instance().styleWndStyle = nullptr; }

	KovoLayer* Layer(const char* uuid) const { return fDoc.LayerByUUID(uuid); }

	// The whole layer tree and every document-level setting an undo step covers.
	std::string State()
	{
		KovoDocWriter writer;
		writer.StartObject();
		fDoc.Root()->WriteJSONObject(writer, "root");
		fDoc.WriteSnapshotSections(writer);
		writer.EndObject();
		std::string text;
		writer.WithOutput([&](const char* output, size_t length) { text.assign(output, length); });
		return text;
	}

	std::string CurrentUUID() const
	{
		return fDoc.CurrentLayer() != nullptr ? fDoc.CurrentLayer()->UUID() : "";
	}

	KovoDoc fDoc;
};

TEST_F(KovoDocUndoTest, AfterThirtyThreeRecordingsThirtyTwoCanBeUndone)
{
	KovoLayer* vector = Layer("u-vector");
	vector->SetName("n0");
	for (int32_t i = 0; i < 33; i++) {
		fDoc.PrepUndo(vector);
		vector->SetName(("n" + std::to_string(i + 1)).c_str());
		fDoc.MarkModified();
	}
	EXPECT_EQ(fDoc.UndoPosition(), KovoDoc::kUndoStepCount);
	EXPECT_FALSE(fDoc.IsRedoable());

	for (int32_t i = 0; i < 32; i++) {
		ASSERT_TRUE(fDoc.IsUndoable()) << i;
		fDoc.Undo();
	}
	EXPECT_FALSE(fDoc.IsUndoable());
	// The first recording was dropped: the oldest state left is the one after the first edit.
	EXPECT_STREQ(Layer("u-vector")->Name(), "n1");
	fDoc.Undo();
	EXPECT_STREQ(Layer("u-vector")->Name(), "n1");

	for (int32_t i = 0; i < 32; i++) {
		ASSERT_TRUE(fDoc.IsRedoable()) << i;
		fDoc.Redo();
	}
	EXPECT_FALSE(fDoc.IsRedoable());
	EXPECT_STREQ(Layer("u-vector")->Name(), "n33");
}

// A channel's first key after frame 0 makes its key lists; undoing it brings back the layer as
// it was, byte for byte, and redoing brings the key back.
TEST_F(KovoDocUndoTest, TheFirstKeyOfAChannelIsUndoneAndRedone)
{
	const std::string before = State();
	fDoc.PrepUndo(Layer("u-vector"));
	Layer("u-vector")->fRotationZ.SetValue(12, 1.5f);
	Layer("u-vector")->fShadowColor.ActivateAction("glow");
	Layer("u-vector")->fShadowColor.SetValue(4, VD_ColorVector(1.0f, 0.0f, 0.0f, 1.0f));
	Layer("u-vector")->fShadowColor.ActivateAction(nullptr);
	fDoc.MarkModified();
	const std::string keyed = State();
	ASSERT_NE(keyed, before);

	fDoc.Undo();
	EXPECT_EQ(State(), before);
	EXPECT_EQ(Layer("u-vector")->fRotationZ.CountKeys(), 1);
	EXPECT_FLOAT_EQ(Layer("u-vector")->fRotationZ.GetValue(12), 0.0f);
	EXPECT_EQ(Layer("u-vector")->fShadowColor.CountActions(), 0);

	fDoc.Redo();
	EXPECT_EQ(State(), keyed);
	EXPECT_FLOAT_EQ(Layer("u-vector")->fRotationZ.GetValue(12), 1.5f);
	ASSERT_EQ(Layer("u-vector")->fShadowColor.CountActions(), 1);
}

TEST_F(KovoDocUndoTest, UndoThenRedoRestoresLayersSettingsCameraCompsAndStyles)
{
	const std::string before = State();
	fDoc.PrepUndo(nullptr);

	std::unique_ptr<KovoLayer> removed = fDoc.RemoveLayer(Layer("u-bones"));
	ASSERT_NE(removed, nullptr);
	removed.reset();
	fDoc.AddLayer(Group("added", "u-added"));
	fDoc.SetCurrentLayer(Layer("u-added"));
	Layer("u-vector")->SetName("renamed");
	fDoc.SetShape(640, 360);
	fDoc.SetFps(30.0f);
	fDoc.SetStartFrame(5);
	fDoc.SetEndFrame(50);
	fDoc.SetBackCol(rgb_color {1, 2, 3, 255});
	fDoc.fCameraZoom.SetValue(12, 2.5f);
	fDoc.fCameraTrack.SetValue(7, VD_Vector3(1.0f, 2.0f, 3.0f));
	fDoc.Metadata().Set("note", "added");
	fDoc.DeleteLayerComp(0);
	fDoc.AddLayerCompWithName("Other");
	fDoc.StyleByID(0)->fName.Set("Renamed style");
	auto style = std::make_unique<K_Style>();
	style->fName.Set("Style 2");
	fDoc.AddStyle(std::move(style));
	fDoc.MarkModified();
	const std::string after = State();
	ASSERT_NE(before, after);

	fDoc.ClearDirty();
	fDoc.Undo();
	EXPECT_EQ(State(), before);
	EXPECT_EQ(CurrentUUID(), "u-bones");
	EXPECT_EQ(Layer("u-added"), nullptr);
	ASSERT_NE(Layer("u-bones"), nullptr);
	EXPECT_EQ(Layer("u-bones")->Parent(), nullptr);
	EXPECT_EQ(fDoc.CountLayersByDepth(), fDoc.CountLayers());
	EXPECT_TRUE(fDoc.IsDirty());
	EXPECT_FALSE(fDoc.RestoringSnapshot());
	EXPECT_EQ(fDoc.Width(), 872);
	EXPECT_EQ(fDoc.CountStyles(), 1);
	EXPECT_STREQ(fDoc.StyleByID(0)->fName.Buffer(), "Style 1");
	ASSERT_EQ(fDoc.CountLayerComps(), 1);
	EXPECT_STREQ(fDoc.GetLayerComp(0)->Name(), "Comp");
	EXPECT_FALSE(fDoc.Metadata().HasKey("note"));
	EXPECT_FALSE(fDoc.IsUndoable());
	ASSERT_TRUE(fDoc.IsRedoable());

	fDoc.Redo();
	EXPECT_EQ(State(), after);
	EXPECT_EQ(CurrentUUID(), "u-added");
	EXPECT_EQ(Layer("u-bones"), nullptr);
	EXPECT_TRUE(fDoc.IsUndoable());
	EXPECT_FALSE(fDoc.IsRedoable());

	fDoc.Undo();
	EXPECT_EQ(State(), before);
}

TEST_F(KovoDocUndoTest, LabelledEditsMergeForTheMergeWindow)
{
	KovoLayer* vector = Layer("u-vector");
	struct Call {
		double at;
		const char* label;
		int32_t position;
	};
	// clang-format off
	const Call calls[] = {
	    {1000.0, "Rename", 1},
	    {1010.0, "Rename", 1}, // joins the step: 10 s after it began
	    {1249.0, "Rename", 1},
	    {1250.0, "Rename", 2}, // the step began 250 s ago: a new one
	    {1260.0, nullptr, 3}, // no label never merges
	    {1261.0, nullptr, 4},
	    {1262.0, "", 5}, // an empty label is no label
	    {1263.0, "", 6},
	    {1264.0, "Delete", 7},
	    {1265.0, "Rename", 8}, // only the step just below counts
	    {1266.0, "rename", 9}, // byte for byte
	};
	// clang-format on
	for (const Call& call : calls) {
		sNow = call.at;
		fDoc.PrepUndo(call.label, vector, false);
		EXPECT_EQ(fDoc.UndoPosition(), call.position) << call.at;
	}
}

TEST_F(KovoDocUndoTest, MergeIsSkippedWithNothingBelowThePosition)
{
	KovoLayer* vector = Layer("u-vector");
	fDoc.PrepUndo("Rename", vector, false);
	vector->SetName("first");
	fDoc.Undo();
	ASSERT_EQ(fDoc.UndoPosition(), 0);
	fDoc.PrepUndo("Rename", vector, false);
	vector->SetName("second");
	EXPECT_EQ(fDoc.UndoPosition(), 1);
	fDoc.Undo();
	EXPECT_STREQ(Layer("u-vector")->Name(), "vector");
}

TEST_F(KovoDocUndoTest, RecordingAfterUndosDropsTheRedoSteps)
{
	KovoLayer* vector = Layer("u-vector");
	for (const char* name : {"a", "b", "c"}) {
		fDoc.PrepUndo(vector);
		vector->SetName(name);
	}
	fDoc.Undo();
	fDoc.Undo();
	EXPECT_TRUE(fDoc.IsRedoable());
	vector = Layer("u-vector");
	EXPECT_STREQ(vector->Name(), "a");

	fDoc.PrepUndo(vector);
	vector->SetName("d");
	EXPECT_EQ(fDoc.UndoPosition(), 2);
	EXPECT_FALSE(fDoc.IsRedoable());
	const std::string state = State();
	fDoc.Redo();
	EXPECT_EQ(State(), state);
	EXPECT_EQ(fDoc.UndoPosition(), 2);
}

TEST_F(KovoDocUndoTest, NothingToUndoOrRedoChangesNothing)
{
	MessageLog log(KovoDoc::kBeforeUndoNotification);
	fDoc.ClearDirty();
	const std::string state = State();
	fDoc.Undo();
	fDoc.Redo();
	fDoc.CommitTempState();
	fDoc.RestoreTempState(false);
	fDoc.DiscardTempState();
	EXPECT_EQ(State(), state);
	EXPECT_EQ(fDoc.UndoPosition(), 0);
	EXPECT_EQ(fDoc.TempStateDepth(), 0);
	EXPECT_EQ(log.fCount, 0);
	EXPECT_FALSE(fDoc.IsDirty());
}

TEST_F(KovoDocUndoTest, GroupWithoutSubLayersKeepsItsPresentChildren)
{
	auto* outer = static_cast<GroupLayer*>(Layer("u-outer"));
	fDoc.PrepUndo(nullptr, outer, true);
	outer->SetName("outer renamed");
	outer->Expand(true);
	Layer("u-inner")->SetName("inner renamed");
	outer->AddLayer(Group("new child", "u-new"), true);

	fDoc.Undo();
	outer = static_cast<GroupLayer*>(Layer("u-outer"));
	ASSERT_NE(outer, nullptr);
	EXPECT_STREQ(outer->Name(), "outer");
	EXPECT_FALSE(outer->IsExpanded());
	EXPECT_FALSE(outer->ChildrenNotWritten());
	// The children stay as they are now.
	EXPECT_EQ(outer->CountLayers(), 3);
	EXPECT_STREQ(Layer("u-inner")->Name(), "inner renamed");
	ASSERT_NE(Layer("u-new"), nullptr);
	EXPECT_EQ(Layer("u-new")->Parent(), outer);

	// Redo brings back the whole group as it was before the undo.
	fDoc.Redo();
	outer = static_cast<GroupLayer*>(Layer("u-outer"));
	EXPECT_STREQ(outer->Name(), "outer renamed");
	EXPECT_EQ(outer->CountLayers(), 3);
	EXPECT_STREQ(Layer("u-inner")->Name(), "inner renamed");
}

// A layer comes back from its step as it was, lock included: reading a record into a layer
// only ever turns its lock on.
TEST_F(KovoDocUndoTest, LockingAndUnlockingAreUndoneAndRedone)
{
	KovoLayer* layer = Layer("u-inner");
	fDoc.PrepUndo(nullptr, layer, true);
	layer->SetLocked(true);
	fDoc.Undo();
	EXPECT_FALSE(Layer("u-inner")->IsLocked());
	fDoc.Redo();
	EXPECT_TRUE(Layer("u-inner")->IsLocked());

	fDoc.PrepUndo(nullptr, Layer("u-inner"), true);
	Layer("u-inner")->SetLocked(false);
	fDoc.Undo();
	EXPECT_TRUE(Layer("u-inner")->IsLocked());
	fDoc.Redo();
	EXPECT_FALSE(Layer("u-inner")->IsLocked());
}

// What a layer's record names only when it is set goes again with the undo of its setting.
TEST_F(KovoDocUndoTest, UndoTakesBackAFollowedCurveADistortionMeshAnHsvImageAndAScript)
{
	auto* path = static_cast<MeshLayer*>(Layer("u-vector"));
	const int32_t curve = AddMeshPolygon(
	    *path->Mesh(), {VD_Vector2(0.0f, 0.0f), VD_Vector2(4.0f, 0.0f)}, false);
	KovoLayer* top = Layer("u-top");
	fDoc.PrepUndo(nullptr, top, true);
	top->SetFollowingCurve(path, path->Mesh()->Curve(curve), 0.0f, false);
	top->SetDistortionMeshLayer(path);
	top->SetHsvImage("hsv.png");
	top->SetLayerScript("script.lua");
	ASSERT_EQ(top->GetFollowingLayer(), path);
	ASSERT_EQ(top->GetDistortionMeshLayer(), path);

	fDoc.Undo();
	top = Layer("u-top");
	EXPECT_EQ(top->GetFollowingLayer(), nullptr);
	EXPECT_EQ(top->GetDistortionMeshLayer(), nullptr);
	EXPECT_STREQ(top->HsvImage().Buffer(), "");
	EXPECT_STREQ(top->LayerScript().Buffer(), "");

	fDoc.Redo();
	top = Layer("u-top");
	EXPECT_EQ(top->GetFollowingLayer(), Layer("u-vector"));
	EXPECT_EQ(top->GetDistortionMeshLayer(), Layer("u-vector"));
	EXPECT_NE(std::string(top->HsvImage().Buffer()).find("hsv.png"), std::string::npos);
	EXPECT_NE(std::string(top->LayerScript().Buffer()).find("script.lua"), std::string::npos);
}

TEST_F(KovoDocUndoTest, WholeTreeStepBringsBackDeletedLayers)
{
	fDoc.PrepUndo(nullptr);
	for (const char* uuid : {"u-outer", "u-bones"})
		fDoc.RemoveLayer(Layer(uuid)).reset();
	ASSERT_EQ(Layer("u-vector"), nullptr);

	fDoc.Undo();
	ASSERT_NE(Layer("u-vector"), nullptr);
	EXPECT_EQ(Layer("u-vector")->Parent(), Layer("u-outer"));
	ASSERT_NE(Layer("u-bones"), nullptr);
	EXPECT_EQ(fDoc.CountLayers(), 3);
	EXPECT_EQ(CurrentUUID(), "u-bones");
	for (int32_t i = 0; i < fDoc.CountLayers(); i++) {
		EXPECT_EQ(fDoc.Layer(i)->Parent(), nullptr);
		EXPECT_EQ(fDoc.Layer(i)->Document(), &fDoc);
	}
	EXPECT_TRUE(fDoc.GetLayerComp(0)->ContainsLayerID("u-bones"));
}

TEST_F(KovoDocUndoTest, LayerDeletedSinceTheStepIsNotBroughtBack)
{
	fDoc.PrepUndo(Layer("u-bones"));
	fDoc.SetShape(100, 100);
	fDoc.RemoveLayer(Layer("u-bones")).reset();

	fDoc.Undo();
	EXPECT_EQ(Layer("u-bones"), nullptr);
	EXPECT_EQ(fDoc.UndoPosition(), 0);
	// The document settings still come back, and the current layer falls to the first one.
	EXPECT_EQ(fDoc.Width(), 872);
	EXPECT_EQ(fDoc.CurrentLayer(), fDoc.Layer(0));
	ASSERT_TRUE(fDoc.IsRedoable());
	fDoc.Redo();
	EXPECT_EQ(fDoc.Width(), 100);
}

TEST_F(KovoDocUndoTest, MultiUndoCoversTheSelectedLayers)
{
	fDoc.SetSelLayer(Layer("u-bones"), false, false);
	fDoc.SetSelLayer(Layer("u-top"), true, false);
	fDoc.SetCurrentLayer(Layer("u-top"));
	ASSERT_EQ(fDoc.CountSelectedLayers(), 2);
	fDoc.PrepMultiUndo();
	Layer("u-bones")->SetName("bones renamed");
	Layer("u-top")->SetName("top renamed");
	Layer("u-vector")->SetName("not covered");
	fDoc.SetCurrentLayer(Layer("u-outer"));

	fDoc.Undo();
	EXPECT_STREQ(Layer("u-bones")->Name(), "bones");
	EXPECT_STREQ(Layer("u-top")->Name(), "top");
	EXPECT_STREQ(Layer("u-vector")->Name(), "not covered");
	EXPECT_EQ(CurrentUUID(), "u-top");
	// Undo clears the secondary selection; the covered layers read theirs back.
	EXPECT_FALSE(Layer("u-outer")->SecondarySelection());
}

TEST_F(KovoDocUndoTest, LayerListStepTakesTheFirstLayerAsCurrentWhenTheCurrentIsOutside)
{
	fDoc.SetCurrentLayer(Layer("u-outer"));
	const int32_t stamp = Layer("u-top")->ModificationStamp();
	fDoc.PrepUndoForLayers({Layer("u-top"), nullptr, Layer("u-vector")}, false);
	EXPECT_GE(Layer("u-top")->ModificationStamp(), stamp);
	Layer("u-top")->SetName("x");
	Layer("u-vector")->SetName("y");

	fDoc.Undo();
	EXPECT_STREQ(Layer("u-top")->Name(), "top");
	EXPECT_STREQ(Layer("u-vector")->Name(), "vector");
	EXPECT_EQ(CurrentUUID(), "u-top");
}

// A step over a path and the layer its profile curve lies in: the path is read back first, while
// the profile layer still holds the curves that are about to be replaced. The path must not keep
// one of them: once the undo is done it finds the profile layer's curve as it now is.
TEST_F(KovoDocUndoTest, AProfileCurveInAnotherLayerIsTheOneReadBackAfterUndo)
{
	auto* profile = static_cast<MeshLayer*>(Layer("u-vector"));
	const std::vector<VD_Vector2> line {VD_Vector2(0.0f, 0.0f), VD_Vector2(4.0f, 0.0f)};
	(void)AddMeshPolygon(*profile->Mesh(), line, false);
	(void)AddMeshPolygon(*profile->Mesh(), {VD_Vector2(0.0f, 1.0f), VD_Vector2(4.0f, 2.0f)}, false);
	auto owned = std::make_unique<MeshLayer>();
	owned->SetName("path");
	owned->SetUUID("u-path");
	(void)AddMeshPolygon(*owned->Mesh(), line, false);
	owned->Mesh()->Curve(0)->SetProfileCurve(profile, profile->Mesh()->Curve(1));
	fDoc.AddLayer(std::move(owned));

	fDoc.PrepUndoForLayers({Layer("u-path"), profile}, false);
	Layer("u-path")->SetName("path renamed");
	profile->SetName("vector renamed");
	fDoc.Undo();

	auto* path = static_cast<MeshLayer*>(Layer("u-path"));
	profile = static_cast<MeshLayer*>(Layer("u-vector"));
	ASSERT_NE(path, nullptr);
	ASSERT_NE(profile, nullptr);
	ASSERT_EQ(profile->Mesh()->CountCurves(), 2);
	EXPECT_STREQ(profile->Name(), "vector");
	K_Curve* found = path->Mesh()->Curve(0)->ProfileCurve(&fDoc);
	EXPECT_EQ(found, profile->Mesh()->Curve(1));
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->Mesh(), profile->Mesh());

	// While a snapshot is read back no profile is answered, not even one already found.
	fDoc.SetRestoringSnapshot(true);
	EXPECT_EQ(path->Mesh()->Curve(0)->ProfileCurve(&fDoc), nullptr);
	EXPECT_EQ(path->Mesh()->Curve(0)->ProfileCurve(nullptr), nullptr);
	fDoc.SetRestoringSnapshot(false);
	EXPECT_EQ(path->Mesh()->Curve(0)->ProfileCurve(&fDoc), profile->Mesh()->Curve(1));
}

// An undo of the profile layer alone replaces the curves a path of another layer had found: the
// path finds the one read back.
TEST_F(KovoDocUndoTest, UndoingTheProfileLayerAloneLeavesThePathWithTheCurveReadBack)
{
	auto* profile = static_cast<MeshLayer*>(Layer("u-vector"));
	const std::vector<VD_Vector2> line {VD_Vector2(0.0f, 0.0f), VD_Vector2(4.0f, 0.0f)};
	(void)AddMeshPolygon(*profile->Mesh(), line, false);
	(void)AddMeshPolygon(*profile->Mesh(), {VD_Vector2(0.0f, 1.0f), VD_Vector2(4.0f, 2.0f)}, false);
	auto owned = std::make_unique<MeshLayer>();
	owned->SetUUID("u-path");
	(void)AddMeshPolygon(*owned->Mesh(), line, false);
	owned->Mesh()->Curve(0)->SetProfileCurve(profile, profile->Mesh()->Curve(1));
	fDoc.AddLayer(std::move(owned));
	K_Curve* path = static_cast<MeshLayer*>(Layer("u-path"))->Mesh()->Curve(0);
	ASSERT_EQ(path->ProfileCurve(&fDoc), profile->Mesh()->Curve(1));

	fDoc.PrepUndo(profile);
	profile->SetName("vector renamed");
	fDoc.Undo();
	EXPECT_STREQ(profile->Name(), "vector");
	ASSERT_EQ(profile->Mesh()->CountCurves(), 2);
	EXPECT_EQ(path->ProfileCurve(&fDoc), profile->Mesh()->Curve(1));
	fDoc.Redo();
	EXPECT_EQ(path->ProfileCurve(&fDoc), profile->Mesh()->Curve(1));
}

TEST_F(KovoDocUndoTest, EmptyLayerListRecordsTheWholeTree)
{
	fDoc.PrepUndoForLayers({}, false);
	fDoc.RemoveLayer(Layer("u-top")).reset();
	fDoc.Undo();
	EXPECT_NE(Layer("u-top"), nullptr);
	EXPECT_TRUE(fDoc.IsRedoable());
}

TEST_F(KovoDocUndoTest, UndoAndRedoAnnounceThemselves)
{
	MessageLog before(KovoDoc::kBeforeUndoNotification);
	MessageLog redone(KovoDoc::kAfterRedoNotification);
	fDoc.PrepUndo(Layer("u-vector"));
	fDoc.Undo();
	EXPECT_EQ(before.fCount, 1);
	VD_String address;
	ASSERT_TRUE(before.fLast.FindString("KovoDoc", address));
	EXPECT_EQ(address.Buffer(), DocAddress(fDoc));
	EXPECT_EQ(redone.fCount, 0);
	fDoc.Redo();
	EXPECT_EQ(redone.fCount, 1);
	EXPECT_EQ(before.fCount, 1);
}

TEST_F(KovoDocUndoTest, UndoSelectsTheEditedStyleAgain)
{
	KovoModelState& state = KovoModelState::Instance();
	state.styleWndStyle = fDoc.StyleByID(0);
	fDoc.PrepUndo(nullptr);
	fDoc.StyleByID(0)->fLineWidth = 0.5f;

	fDoc.Undo();
	// The styles are new objects; the panel's pointer follows the name.
	ASSERT_EQ(fDoc.CountStyles(), 1);
	EXPECT_EQ(state.styleWndStyle, fDoc.StyleByID(0));
	EXPECT_STREQ(fDoc.EditedStyleName(), "");

	state.styleWndStyle = nullptr;
	fDoc.Redo();
	EXPECT_EQ(state.styleWndStyle, nullptr);
}

TEST_F(KovoDocUndoTest, UndoRedoAndRestoreForgetTheShapeLastEditedInTheStylePanel)
{
	KovoModelState& state = KovoModelState::Instance();
	K_Shape* const savedProperties = state.newShapeProperties;
	K_Shape properties;
	state.newShapeProperties = &properties;
	K_Shape stale;
	const auto step = [this](int32_t which) {
		if (which == 0)
			fDoc.Undo();
		else if (which == 1)
			fDoc.Redo();
		else
			fDoc.RestoreTempState(false);
	};
	for (int32_t which = 0; which < 3; which++) {
		if (which == 2)
			fDoc.PushTempState(nullptr);
		else if (which == 0)
			fDoc.PrepUndo(nullptr);
		// The layers read back are new objects: a shape of the old ones is gone.
		SetLastEditedShape(&stale);
		step(which);
		EXPECT_EQ(LastEditedShape(), &properties) << which;
	}
	SetLastEditedShape(nullptr);
	state.newShapeProperties = savedProperties;
}

TEST_F(KovoDocUndoTest, RestoreLeavesTheFlagsAsTheyWere)
{
	VD_ImageCache* cache = GetImageCache();
	cache->SetKeepUnreferenced(false);
	fDoc.PrepUndo(nullptr);
	fDoc.Undo();
	EXPECT_FALSE(cache->KeepUnreferenced());
	EXPECT_FALSE(fDoc.RestoringSnapshot());
	fDoc.Redo();
	EXPECT_FALSE(cache->KeepUnreferenced());

	fDoc.SetSaving(false);
	fDoc.PushTempState(nullptr);
	fDoc.RestoreTempState(true);
	EXPECT_FALSE(fDoc.IsSaving());
	EXPECT_FALSE(fDoc.RestoringSnapshot());
}

TEST_F(KovoDocUndoTest, TempStateRestoreKeepsOrRestoresStyles)
{
	MessageLog restored(KovoDoc::kTempStateRestoredNotification);
	KovoLayer* vector = Layer("u-vector");
	fDoc.PushTempState(vector);
	EXPECT_EQ(fDoc.TempStateDepth(), 1);
	vector->SetName("preview");
	fDoc.StyleByID(0)->fName.Set("Preview style");
	fDoc.SetShape(10, 10);

	fDoc.RestoreTempState(true);
	EXPECT_EQ(fDoc.TempStateDepth(), 0);
	EXPECT_STREQ(Layer("u-vector")->Name(), "vector");
	EXPECT_EQ(fDoc.Width(), 872);
	EXPECT_STREQ(fDoc.StyleByID(0)->fName.Buffer(), "Preview style");
	EXPECT_EQ(restored.fCount, 1);
	VD_String address;
	ASSERT_TRUE(restored.fLast.FindString("KovoDoc", address));
	EXPECT_EQ(address.Buffer(), DocAddress(fDoc));
	EXPECT_EQ(fDoc.UndoPosition(), 0);

	fDoc.PushTempState(nullptr);
	fDoc.StyleByID(0)->fName.Set("Second preview");
	fDoc.RestoreTempState(false);
	EXPECT_STREQ(fDoc.StyleByID(0)->fName.Buffer(), "Preview style");
	EXPECT_EQ(CurrentUUID(), "u-bones");
}

TEST_F(KovoDocUndoTest, CommittedTempStateIsAnUndoStep)
{
	KovoLayer* vector = Layer("u-vector");
	fDoc.PushTempState(vector);
	vector->SetName("previewed");
	fDoc.CommitTempState();
	EXPECT_EQ(fDoc.TempStateDepth(), 0);
	EXPECT_EQ(fDoc.UndoPosition(), 1);
	EXPECT_STREQ(Layer("u-vector")->Name(), "previewed");

	fDoc.Undo();
	EXPECT_STREQ(Layer("u-vector")->Name(), "vector");
	fDoc.Redo();
	EXPECT_STREQ(Layer("u-vector")->Name(), "previewed");
}

TEST_F(KovoDocUndoTest, TempStatesNestAndDiscardRecordsNothing)
{
	KovoLayer* vector = Layer("u-vector");
	fDoc.PushTempState(nullptr);
	vector->SetName("outer preview");
	fDoc.PushTempState(vector);
	vector->SetName("inner preview");
	fDoc.RestoreTempState(true);
	EXPECT_STREQ(Layer("u-vector")->Name(), "outer preview");
	fDoc.RestoreTempState(true);
	EXPECT_STREQ(Layer("u-vector")->Name(), "vector");

	fDoc.PushTempState(nullptr);
	Layer("u-vector")->SetName("kept");
	fDoc.DiscardTempState();
	EXPECT_EQ(fDoc.TempStateDepth(), 0);
	EXPECT_EQ(fDoc.UndoPosition(), 0);
	EXPECT_STREQ(Layer("u-vector")->Name(), "kept");
}

TEST_F(KovoDocUndoTest, PushBeyondThirtyTwoIsIgnored)
{
	for (int32_t i = 0; i < KovoDoc::kTempSnapshotCount; i++) {
		Layer("u-vector")->SetName(std::to_string(i).c_str());
		fDoc.PushTempState(Layer("u-vector"));
	}
	EXPECT_EQ(fDoc.TempStateDepth(), 32);
	Layer("u-vector")->SetName("beyond");
	fDoc.PushTempState(Layer("u-vector"));
	EXPECT_EQ(fDoc.TempStateDepth(), 32);
	// The newest snapshot is still the 32nd.
	fDoc.RestoreTempState(true);
	EXPECT_STREQ(Layer("u-vector")->Name(), "31");
	EXPECT_EQ(fDoc.TempStateDepth(), 31);
}

TEST_F(KovoDocUndoTest, TempStateOfADeletedLayerRestoresTheSettingsAlone)
{
	fDoc.PushTempState(Layer("u-top"));
	fDoc.RemoveLayer(Layer("u-top")).reset();
	fDoc.SetFps(12.0f);
	fDoc.RestoreTempState(true);
	EXPECT_EQ(Layer("u-top"), nullptr);
	EXPECT_FLOAT_EQ(fDoc.Fps(), 24.0f);
	EXPECT_EQ(fDoc.TempStateDepth(), 0);
}

TEST(KovoDocUndoEmptyTest, UndoInADocumentWithoutLayersLeavesNoCurrentLayer)
{
	KovoDoc document;
	document.PrepUndo(nullptr);
	document.AddLayer(Group("g", "u-g"));
	document.SetCurrentLayer(document.Layer(0));
	document.Undo();
	EXPECT_EQ(document.CountLayers(), 0);
	EXPECT_EQ(document.CurrentLayer(), nullptr);
	document.Redo();
	ASSERT_EQ(document.CountLayers(), 1);
	EXPECT_EQ(document.CurrentLayer(), document.Layer(0));
}

} // namespace
