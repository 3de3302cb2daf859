#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <utime.h>

#include "lib_kovo/document/actiondocument.h"
#include "lib_kovo/document/actionref.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_vector3.h"
#include "lib_kovo/docfile_test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kStandaloneJson = 3;

VD_Vector3 RefX(float x)
{
	return VD_Vector3(x, 0.0f, 0.0f);
}

void SetFileTime(const std::string& path, time_t time)
{
	utimbuf times {time, time};
	ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

TEST(KovoDocActionRefs, LookupsTakeTheFirstOfEqualNames)
{
	KovoDoc document;
	document.AddActionRef("/a/walk.kovoaction", "Walk", "u-1", 5.0);
	document.AddActionRef("/a/run.kovoaction", "Run", "u-1", 5.0);
	document.AddActionRef("/b/walk.kovoaction", "Walk", "u-2", 5.0);

	EXPECT_STREQ(document.FindActionRefPath("Walk").Buffer(), "/a/walk.kovoaction");
	EXPECT_STREQ(document.FindActionRefPath("walk").Buffer(), "") << "case sensitive";
	EXPECT_STREQ(document.FindActionRefPath("Wal").Buffer(), "");
	EXPECT_STREQ(document.FindActionRefPath(nullptr).Buffer(), "");

	EXPECT_STREQ(document.TakeActionRef("Walk").Buffer(), "/a/walk.kovoaction");
	ASSERT_EQ(document.CountActionRefs(), 2);
	EXPECT_STREQ(document.GetActionRef(0)->name.Buffer(), "Run");
	EXPECT_STREQ(document.GetActionRef(1)->layerID.Buffer(), "u-2");
	EXPECT_STREQ(document.TakeActionRef("Walk").Buffer(), "/b/walk.kovoaction");
	EXPECT_EQ(document.CountActionRefs(), 1);

	EXPECT_STREQ(document.TakeActionRef("Jump").Buffer(), "");
	EXPECT_EQ(document.CountActionRefs(), 1);
	EXPECT_EQ(document.GetActionRef(1), nullptr);
	EXPECT_EQ(document.GetActionRef(-1), nullptr);
}

TEST(KovoDocActionRefs, ZeroModifiedStandsForNow)
{
	KovoDoc document;
	const double before = static_cast<double>(std::time(nullptr));
	document.AddActionRef("/a/walk.kovoaction", "Walk", "u-1", 0.0);
	const double after = static_cast<double>(std::time(nullptr));
	document.AddActionRef("/a/walk.kovoaction", "Walk", "u-1", 1234.0);
	document.AddActionRef("/a/walk.kovoaction", "Walk", "u-1", -1.0);

	ASSERT_EQ(document.CountActionRefs(), 3);
	EXPECT_GE(document.GetActionRef(0)->modified, before);
	EXPECT_LE(document.GetActionRef(0)->modified, after);
	EXPECT_EQ(document.GetActionRef(1)->modified, 1234.0);
	EXPECT_EQ(document.GetActionRef(2)->modified, -1.0);
	EXPECT_STREQ(document.GetActionRef(0)->path.Buffer(), "/a/walk.kovoaction");
}

// A document whose vector layer "leg" (inside a group) took over the action "Walk" from an
// action file in a fresh folder; the file moves the layer to x = 3 at frame 10.
class KovoDocActionRefsFileTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		    + "/kovo-actionrefs-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		fActionPath = Path("walk.kovoaction");
		WriteAction(3.0f);

		auto group = Group("outer", "u-outer");
		auto leg = std::make_unique<MeshLayer>();
		fLeg = leg.get();
		fLeg->SetName("leg");
		fLeg->SetUUID("u-leg");
		group->AddLayer(std::move(leg), true);
		fDocument.AddLayer(std::move(group));
		ImportInto(fDocument, *fLeg);
		fDocument.ClearDirty();
	}

	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(fFolder, ignored);
	}

	std::string Path(const char* name) const { return fFolder + "/" + name; }

	// The action file, written from a document of its own.
	void WriteAction(float x)
	{
		KovoDoc source;
		auto owned = std::make_unique<MeshLayer>();
		MeshLayer* layer = owned.get();
		source.AddLayer(std::move(owned));
		source.SetCurrentLayer(layer);
		layer->ActivateAction("Walk", true);
		layer->fTranslation.SetValue(10, RefX(x));
		layer->ActivateAction(nullptr, true);
		ActionDocument action;
		ASSERT_TRUE(action.Write("Walk", source, fActionPath.c_str(), nullptr));
	}

	// The actions palette's import and its reference.
	void ImportInto(KovoDoc& document, KovoLayer& layer)
	{
		ActionDocument action;
		ASSERT_TRUE(action.Load(fActionPath.c_str(), nullptr));
		const std::string remembered = layer.CurrentAction();
		layer.ActivateAction(action.Name(), true);
		action.ApplyToLayer(&layer, false);
		layer.ActivateAction(remembered.empty() ? nullptr : remembered.c_str(), true);
		document.AddActionRef(fActionPath.c_str(), action.Name(), layer.UUID(), 0.0);
	}

	// The x the layer's "Walk" action reaches at frame 10, with the active action left as is.
	static float WalkAt10(KovoLayer& layer)
	{
		const std::string active = layer.CurrentAction();
		layer.ActivateAction("Walk", true);
		const float x = layer.fTranslation.GetValue(10).x;
		layer.ActivateAction(active.empty() ? nullptr : active.c_str(), true);
		return x;
	}

	std::unique_ptr<KovoDoc> SaveAndLoad(KovoDoc& document)
	{
		const std::string path = Path("scene.kovoproj");
		EXPECT_EQ(
		    document.SaveToFile(path.c_str(), kStandaloneJson, nullptr, false, nullptr, 0, true),
		    0);
		auto loaded = std::make_unique<KovoDoc>();
		VD_Error* error = nullptr;
		const bool ok = loaded->LoadFromFile(path.c_str(), true, false, &error);
		EXPECT_TRUE(ok) << (error != nullptr ? error->fMessage->Buffer() : "");
		DeleteOwnedError(error);
		return loaded;
	}

	static KovoLayer* Leg(KovoDoc& document)
	{
		return static_cast<GroupLayer*>(document.Layer(0))->FindLayerByUUID("u-leg", true);
	}

	std::string fFolder;
	std::string fActionPath;
	KovoDoc fDocument;
	MeshLayer* fLeg = nullptr;
};

TEST_F(KovoDocActionRefsFileTest, WrittenInOrderWithTheTimeOfTheSave)
{
	fDocument.GetActionRef(0)->modified = 1000.0;
	const double before = static_cast<double>(std::time(nullptr));
	KovoDocWriter writer(Path("scene.kovoproj").c_str(), fDocument.SearchRoots(), false);
	fDocument.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });

	const size_t refs = text.find("\"action_refs\":[{\"name\":\"Walk\",\"modified\":");
	ASSERT_NE(refs, std::string::npos) << text.substr(0, 400);
	const size_t path = text.find("\"path\":{\"relativeTo\":", refs);
	const size_t layer = text.find("\"layerID\":\"u-leg\"}]", refs);
	EXPECT_NE(path, std::string::npos);
	EXPECT_NE(layer, std::string::npos);
	EXPECT_LT(path, layer);
	// The stamp never claims a time before the save.
	EXPECT_GE(fDocument.GetActionRef(0)->modified, before);
	EXPECT_LT(fDocument.GetActionRef(0)->modified, before + 600.0);
}

TEST_F(KovoDocActionRefsFileTest, ReadBackKeepsReferencesOfExistingLayersOnly)
{
	fDocument.AddActionRef(fActionPath.c_str(), "Run", "u-deleted", 0.0);
	fDocument.AddActionRef(fActionPath.c_str(), "Hop", "u-outer", 0.0);
	std::unique_ptr<KovoDoc> loaded = SaveAndLoad(fDocument);
	ASSERT_EQ(loaded->CountActionRefs(), 2);
	const ActionRef* walk = loaded->GetActionRef(0);
	EXPECT_STREQ(walk->name.Buffer(), "Walk");
	EXPECT_STREQ(walk->layerID.Buffer(), "u-leg");
	EXPECT_STREQ(walk->path.Buffer(), fActionPath.c_str());
	EXPECT_EQ(walk->modified, fDocument.GetActionRef(0)->modified);
	EXPECT_STREQ(loaded->GetActionRef(1)->name.Buffer(), "Hop");
	EXPECT_STREQ(loaded->FindActionRefPath("Run").Buffer(), "");
}

TEST_F(KovoDocActionRefsFileTest, ReadingKeepsEditsMadeAfterTheImport)
{
	// The action file is older than the save: the document's own edits of the action stay.
	fLeg->ActivateAction("Walk", true);
	fLeg->fTranslation.SetValue(10, RefX(42.0f));
	fLeg->ActivateAction(nullptr, true);
	SetFileTime(fActionPath, std::time(nullptr) - 5);
	std::unique_ptr<KovoDoc> loaded = SaveAndLoad(fDocument);
	EXPECT_FLOAT_EQ(WalkAt10(*Leg(*loaded)), 42.0f);
}

TEST_F(KovoDocActionRefsFileTest, ReadingTakesOverActionFilesChangedSinceTheSave)
{
	fLeg->ActivateAction("Walk", true);
	fLeg->fTranslation.SetValue(10, RefX(42.0f));
	fLeg->ActivateAction(nullptr, true);
	const std::string path = Path("scene.kovoproj");
	ASSERT_EQ(
	    fDocument.SaveToFile(path.c_str(), kStandaloneJson, nullptr, false, nullptr, 0, true), 0);
	WriteAction(8.0f);
	SetFileTime(fActionPath, static_cast<time_t>(fDocument.GetActionRef(0)->modified) + 1);

	KovoDoc loaded;
	ASSERT_TRUE(loaded.LoadFromFile(path.c_str(), true, false, nullptr));
	KovoLayer* leg = Leg(loaded);
	ASSERT_NE(leg, nullptr);
	EXPECT_FLOAT_EQ(WalkAt10(*leg), 8.0f);
	EXPECT_STREQ(leg->CurrentAction(), "");
}

TEST_F(KovoDocActionRefsFileTest, UpdateReimportsOnlyFilesNewerThanTheReference)
{
	ActionRef& ref = *fDocument.GetActionRef(0);
	WriteAction(8.0f);
	SetFileTime(fActionPath, 1700000000);

	ref.modified = 1700000000.0;
	fDocument.UpdateActionRefs();
	EXPECT_FLOAT_EQ(WalkAt10(*fLeg), 3.0f) << "same time: not taken over";
	EXPECT_FALSE(fDocument.IsModified());

	ref.modified = 1699999999.0;
	fDocument.UpdateActionRefs();
	EXPECT_FLOAT_EQ(WalkAt10(*fLeg), 8.0f) << "a second newer: taken over";
	EXPECT_TRUE(fDocument.IsModified());
}

TEST_F(KovoDocActionRefsFileTest, ReloadReplacesTheActionAndRestoresTheActiveOne)
{
	// An extra key the file does not have must go with the old action.
	fLeg->ActivateAction("Walk", true);
	fLeg->fTranslation.SetValue(20, RefX(99.0f));
	fLeg->ActivateAction("Other", true);
	WriteAction(8.0f);

	fDocument.ReloadActionRef(*fDocument.GetActionRef(0));
	EXPECT_STREQ(fLeg->CurrentAction(), "Other");
	EXPECT_TRUE(fDocument.IsModified());
	fLeg->ActivateAction("Walk", true);
	EXPECT_FLOAT_EQ(fLeg->fTranslation.GetValue(10).x, 8.0f);
	EXPECT_FALSE(fLeg->fTranslation.HasKey(20));
	fLeg->ActivateAction(nullptr, true);
	EXPECT_FALSE(fLeg->fTranslation.HasKey(10)) << "the main timeline is left alone";
}

TEST_F(KovoDocActionRefsFileTest, ReloadSkipsMissingLayersAndFilesSilently)
{
	const ActionRef missingLayer("Walk", fActionPath.c_str(), "u-none", 0.0);
	fDocument.ReloadActionRef(missingLayer);
	EXPECT_FALSE(fDocument.IsModified());

	const std::string missingPath = Path("gone.kovoaction");
	const ActionRef missingFile("Walk", missingPath.c_str(), "u-leg", 0.0);
	fDocument.ReloadActionRef(missingFile);
	EXPECT_FALSE(fDocument.IsModified());
	EXPECT_FLOAT_EQ(WalkAt10(*fLeg), 3.0f);

	std::ofstream(Path("broken.kovoaction")) << "{\"version\":2}";
	const ActionRef broken("Walk", Path("broken.kovoaction").c_str(), "u-leg", 0.0);
	fDocument.ReloadActionRef(broken);
	EXPECT_FALSE(fDocument.IsModified());
	EXPECT_FLOAT_EQ(WalkAt10(*fLeg), 3.0f);
}

TEST_F(KovoDocActionRefsFileTest, CopiesCarryTheReferences)
{
	KovoDoc copy;
	copy.CopyFrom(&fDocument, false);
	ASSERT_EQ(copy.CountActionRefs(), 1);
	EXPECT_STREQ(copy.FindActionRefPath("Walk").Buffer(), fActionPath.c_str());
}

} // namespace
