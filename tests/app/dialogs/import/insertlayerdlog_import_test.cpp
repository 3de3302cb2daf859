// Insert Object from a file into the main window's document: a document with one top-level
// layer inserted at once (modes 0 and 1), and files that cannot be opened or read.
#include "dialogs/import/insertlayerdlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "vd_media/media/psd_test_util.h"

namespace {

class InsertLayerImportTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		fMain->NewDocument();
		Pump();
		fTarget = fMain->CurrentDocument();
		ASSERT_NE(fTarget, nullptr);
		fBefore = fTarget->CountLayers();
	}
	// A document file holding one top-level vector layer of the name.
	std::string WriteOneLayerDocument(const char* name)
	{
		std::unique_ptr<KovoDoc> document;
		KovoDocController::Instance()->NewDocument(document);
		while (document->CountLayers() > 0)
			(void)document->RemoveLayer(document->Layer(0));
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name);
		(void)document->AddLayer(std::move(layer));
		const std::string path = fFolder.File("object.kovoproj");
		EXPECT_EQ(document->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		return path;
	}
	KovoLayer* Top() const { return fTarget->Layer(fTarget->CountLayers() - 1); }

	KovoDoc* fTarget = nullptr;
	int32_t fBefore = 0;
};

TEST_F(InsertLayerImportTest, ModeZeroInsertsTheOneLayerWithoutADialog)
{
	FileImportInfo request;
	request.path.Set(WriteOneLayerDocument("Prop").c_str());
	request.mode = 0;
	ImportFileAsLayers(request, fMain);
	ASSERT_EQ(fTarget->CountLayers(), fBefore + 1);
	KovoLayer* inserted = fTarget->CurrentLayer();
	ASSERT_NE(inserted, nullptr);
	EXPECT_STREQ(inserted->Name(), "Prop");
	EXPECT_FALSE(inserted->IsReferencedLayer());
	EXPECT_TRUE(request.allowReference);
}

TEST_F(InsertLayerImportTest, ModeOneInsertsTheOneLayerByReference)
{
	FileImportInfo request;
	const std::string path = WriteOneLayerDocument("Prop");
	request.path.Set(path.c_str());
	request.mode = 1;
	ImportFileAsLayers(request, fMain);
	ASSERT_EQ(fTarget->CountLayers(), fBefore + 1);
	KovoLayer* inserted = fTarget->CurrentLayer();
	ASSERT_NE(inserted, nullptr);
	ASSERT_TRUE(inserted->IsReferenceExternal());
	KovoLayerRef ref;
	inserted->GetLayerRefInfo(ref);
	EXPECT_STREQ(ref.fDocPath.Buffer(), path.c_str());
}

TEST_F(InsertLayerImportTest, APhotoshopLayerComesInAsAnImageLayerWithoutReference)
{
	PsdTestLayer layer;
	layer.name = "Paint";
	layer.channels = {RawChannel(3, ""), RawChannel(0, ""), RawChannel(1, ""), RawChannel(2, "")};
	PsdTestFile file;
	file.layers = {layer};
	const std::string path = fFolder.Write("paint.psd", BuildPsd(file));
	const int32_t undoBefore = fTarget->UndoPosition();
	FileImportInfo request;
	request.path.Set(path.c_str());
	request.mode = 1;
	ImportFileAsLayers(request, fMain);
	EXPECT_FALSE(request.allowReference);
	ASSERT_EQ(fTarget->CountLayers(), fBefore + 1);
	KovoLayer* inserted = fTarget->CurrentLayer();
	ASSERT_NE(inserted, nullptr);
	ASSERT_EQ(inserted->LayerType(), LT_IMAGE);
	EXPECT_STREQ(inserted->Name(), "Paint");
	EXPECT_STREQ(static_cast<ImageLayer*>(inserted)->SourceImage().Buffer(), path.c_str());
	// Mode 1 asks for a reference, which a Photoshop layer cannot be.
	EXPECT_FALSE(inserted->IsReferencedLayer());
	// The read's step of the whole document, then the insertion's.
	EXPECT_EQ(fTarget->UndoPosition(), undoBefore + 2);
}

TEST_F(InsertLayerImportTest, AFileThatCannotBeOpenedOrReadAlertsAndLeavesTheTarget)
{
	struct Case {
		std::string path;
		std::string alert;
	};
	const std::string missing = fFolder.File("missing.kovoproj");
	const std::string broken = fFolder.Write("broken.kovoproj", "{ this is no document");
	const Case cases[] = {
	    {missing,
	        "Could not open file. | " + missing + "\nDoes another application have it locked?"},
	    {broken, "Could not open file. | " + broken + "\nError details:"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		fAlerts.clear();
		const int32_t undoBefore = fTarget->UndoPosition();
		FileImportInfo request;
		request.path.Set(c.path.c_str());
		request.mode = 0;
		AnswerAlerts({0});
		ImportFileAsLayers(request, fMain);
		Pump();
		ASSERT_EQ(fAlerts.size(), 1u);
		// The reader's own account may follow.
		EXPECT_EQ(fAlerts[0].rfind(c.alert, 0), 0u) << fAlerts[0];
		EXPECT_EQ(fTarget->CountLayers(), fBefore);
		EXPECT_EQ(fTarget->UndoPosition(), undoBefore);
		EXPECT_EQ(fMain->CurrentDocument(), fTarget);
	}
}

} // namespace
