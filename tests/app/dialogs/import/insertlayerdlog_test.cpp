// Insert Object: the rows of a source document, the boxes and buttons, the insertion above the
// current layer (order, selection, timing, references, a target without a current layer), pick
// mode, and the layers read from a Photoshop file.
#include "dialogs/import/insertlayerdlog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class InsertLayerDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fTarget = std::make_unique<KovoDoc>();
		fSource = std::make_unique<KovoDoc>();
		fSource->SetFilePath("/nonexistent/kovo-insert-test/source.kovoproj");
	}
	void TearDown() override
	{
		fDialog.reset();
		fSource.reset();
		fTarget.reset();
		WidgetFixture::TearDown();
	}
	static KovoLayer* AddTo(KovoDoc& document, const char* name)
	{
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name);
		KovoLayer* added = layer.get();
		(void)document.AddLayer(std::move(layer));
		return added;
	}
	void Open()
	{
		fDialog
		    = std::make_unique<InsertLayerDlog>(fTarget.get(), fSource.get(), fWindow, &fRequest);
		fDialog->UpdateValues(false);
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void Tick(int32_t row, bool on)
	{
		fDialog->RowBox(row)->SetValue(on, false, false);
		Send(InsertLayerDlog::kRowCheckedMessage);
	}
	void PressOK()
	{
		ASSERT_TRUE(fDialog->OKButton()->IsEnabled());
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
	}
	// Top-level layers of the target, top first.
	std::vector<std::string> TargetNames() const
	{
		std::vector<std::string> names;
		for (int32_t i = fTarget->CountLayers() - 1; i >= 0; i--)
			names.emplace_back(fTarget->Layer(i)->Name());
		return names;
	}
	static std::unique_ptr<K_Style> Style(const char* name, float width)
	{
		auto style = std::make_unique<K_Style>();
		style->fName.Set(name);
		style->fLineWidth = width;
		return style;
	}

	FileImportInfo fRequest;
	std::unique_ptr<KovoDoc> fTarget;
	std::unique_ptr<KovoDoc> fSource;
	std::unique_ptr<InsertLayerDlog> fDialog;
};

TEST_F(InsertLayerDlogTest, TwoOfThreeRowsGoAboveTheCurrentLayerInSourceOrder)
{
	AddTo(*fSource, "Bottom");
	AddTo(*fSource, "Middle");
	KovoLayer* top = AddTo(*fSource, "Top");
	KovoLayer* below = AddTo(*fTarget, "Below");
	AddTo(*fTarget, "Above");
	fTarget->SetSelLayer(below, false, false);
	Open();
	ASSERT_EQ(fDialog->List()->CountEntries(), 3);
	EXPECT_FALSE(fDialog->OKButton()->IsEnabled());
	EXPECT_FALSE(fDialog->UncheckAllButton()->IsEnabled());
	EXPECT_STREQ(fDialog->RowBox(0)->Label().Buffer(), "Top");
	EXPECT_FALSE(fDialog->RowBox(0)->Value());
	Tick(0, true);
	Tick(2, true);
	const int32_t undoBefore = fTarget->UndoPosition();
	const std::string sourceUUID = top->UUID();
	PressOK();
	EXPECT_EQ(TargetNames(), (std::vector<std::string> {"Above", "Top", "Bottom", "Below"}));
	ASSERT_NE(fTarget->CurrentLayer(), nullptr);
	EXPECT_STREQ(fTarget->CurrentLayer()->Name(), "Bottom");
	EXPECT_EQ(fSource->CountLayers(), 1);
	EXPECT_EQ(fTarget->UndoPosition(), undoBefore + 1);
	EXPECT_TRUE(fTarget->IsModified());
	// A plain copy: a fresh identity and no reference.
	EXPECT_NE(std::string(top->UUID()), sourceUUID);
	EXPECT_FALSE(top->IsReferencedLayer());
	EXPECT_EQ(top->Document(), fTarget.get());
	fTarget->Undo();
	EXPECT_EQ(TargetNames(), (std::vector<std::string> {"Above", "Below"}));
}

TEST_F(InsertLayerDlogTest, ASingleLayerStartsTickedWithOkEnabled)
{
	AddTo(*fSource, "Only");
	Open();
	ASSERT_NE(fDialog->RowBox(0), nullptr);
	EXPECT_TRUE(fDialog->RowBox(0)->Value());
	EXPECT_TRUE(fDialog->OKButton()->IsEnabled());
	ASSERT_NE(fDialog->ReferenceBox(), nullptr);
	EXPECT_FALSE(fDialog->ReferenceBox()->Value());
	EXPECT_EQ(fDialog->UnlinkBox(), nullptr);
}

TEST_F(InsertLayerDlogTest, UncheckAllDisablesOkAndItselfAndATickEnablesBoth)
{
	AddTo(*fSource, "A");
	AddTo(*fSource, "B");
	Open();
	Send(InsertLayerDlog::kCheckAllMessage);
	EXPECT_TRUE(fDialog->RowBox(0)->Value() && fDialog->RowBox(1)->Value());
	EXPECT_TRUE(fDialog->OKButton()->IsEnabled());
	EXPECT_TRUE(fDialog->UncheckAllButton()->IsEnabled());
	Send(InsertLayerDlog::kUncheckAllMessage);
	EXPECT_FALSE(fDialog->RowBox(0)->Value() || fDialog->RowBox(1)->Value());
	EXPECT_FALSE(fDialog->OKButton()->IsEnabled());
	EXPECT_FALSE(fDialog->UncheckAllButton()->IsEnabled());
	Tick(1, true);
	EXPECT_TRUE(fDialog->OKButton()->IsEnabled());
	EXPECT_TRUE(fDialog->UncheckAllButton()->IsEnabled());
}

TEST_F(InsertLayerDlogTest, AtFrame25TheLayerIsOffsetAndHiddenBeforeItsOwnFirstFrame)
{
	struct Case {
		int32_t frame;
		int32_t offset;
		bool timed;
	};
	for (const Case& c : {Case {25, -24, true}, Case {1, 0, false}, Case {0, 0, false}}) {
		SCOPED_TRACE(c.frame);
		fDialog.reset();
		fSource = std::make_unique<KovoDoc>();
		KovoLayer* layer = AddTo(*fSource, "Timed");
		fTarget = std::make_unique<KovoDoc>();
		fTarget->SetSelLayer(AddTo(*fTarget, "Base"), false, false);
		fTarget->SetCurFrame(c.frame);
		Open();
		PressOK();
		EXPECT_EQ(layer->TimingOffset(), c.offset);
		EXPECT_EQ(layer->fVisibility.HasKey(1), c.timed);
		if (c.timed) {
			EXPECT_FALSE(layer->fVisibility.GetValue(0));
			EXPECT_TRUE(layer->fVisibility.GetValue(1));
		}
	}
}

TEST_F(InsertLayerDlogTest, ByReferenceTheLayersPointAtTheirCounterpartsInTheFile)
{
	auto group = std::make_unique<GroupLayer>();
	group->SetName("Group");
	GroupLayer* source = group.get();
	(void)fSource->AddLayer(std::move(group));
	auto child = std::make_unique<MeshLayer>();
	child->SetName("Child");
	MeshLayer* inner = child.get();
	source->AddLayer(std::move(child), true);
	const std::string groupUUID = source->UUID();
	const std::string childUUID = inner->UUID();
	fTarget->SetSelLayer(AddTo(*fTarget, "Base"), false, false);
	Open();
	fDialog->ReferenceBox()->SetValue(true, false, false);
	PressOK();
	KovoLayerRef ref;
	source->GetLayerRefInfo(ref);
	EXPECT_FALSE(ref.fSameDoc);
	EXPECT_STREQ(ref.fDocPath.Buffer(), fSource->FilePath());
	EXPECT_EQ(std::string(ref.fLayerUUID.Buffer()), groupUUID);
	EXPECT_NE(std::string(source->UUID()), groupUUID);
	KovoLayerRef childRef;
	inner->GetLayerRefInfo(childRef);
	EXPECT_FALSE(childRef.fSameDoc);
	EXPECT_EQ(std::string(childRef.fLayerUUID.Buffer()), childUUID);
	EXPECT_STREQ(childRef.fDocPath.Buffer(), fSource->FilePath());
}

TEST_F(InsertLayerDlogTest, ATargetWithoutACurrentLayerTakesTheLayersAtTheTop)
{
	AddTo(*fSource, "New");
	AddTo(*fTarget, "First");
	AddTo(*fTarget, "Second");
	fTarget->SetCurrentLayer(nullptr);
	Open();
	PressOK();
	EXPECT_EQ(TargetNames(), (std::vector<std::string> {"New", "Second", "First"}));
	EXPECT_STREQ(fTarget->CurrentLayer()->Name(), "New");
}

TEST_F(InsertLayerDlogTest, UnlinkStartsTickedOnlyWhenASameNamedStyleDiffers)
{
	struct Case {
		const char* name;
		float width;
		bool present;
		bool ticked;
	};
	for (const Case& c : {Case {"Other", 1.0f, false, false}, Case {"Shared", 1.0f, true, false},
	         Case {"Shared", 2.0f, true, true}}) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width));
		fDialog.reset();
		fSource = std::make_unique<KovoDoc>();
		AddTo(*fSource, "Layer");
		fSource->AddStyle(Style(c.name, c.width));
		fTarget = std::make_unique<KovoDoc>();
		fTarget->AddStyle(Style("Shared", 1.0f));
		Open();
		EXPECT_EQ(fDialog->UnlinkBox() != nullptr, c.present);
		if (fDialog->UnlinkBox() != nullptr) {
			EXPECT_EQ(fDialog->UnlinkBox()->Value(), c.ticked);
		}
		EXPECT_EQ(fDialog->StylesDiffer(), c.ticked);
	}
}

TEST_F(InsertLayerDlogTest, UnlinkingRenamesTheSourceStylesSoNoTargetStyleIsTouched)
{
	AddTo(*fSource, "Layer");
	fSource->AddStyle(Style("Shared", 2.0f));
	fTarget->AddStyle(Style("Shared", 1.0f));
	fTarget->SetSelLayer(AddTo(*fTarget, "Base"), false, false);
	Open();
	ASSERT_TRUE(fDialog->UnlinkBox()->Value());
	PressOK();
	ASSERT_NE(fTarget->Style("Shared"), nullptr);
	EXPECT_FLOAT_EQ(fTarget->Style("Shared")->fLineWidth, 1.0f);
	EXPECT_STRNE(fSource->StyleByID(0)->fName.Buffer(), "Shared");
}

TEST_F(InsertLayerDlogTest, PickModeHandsBackTheChosenPhotoshopLayerAndInsertsNothing)
{
	auto image = std::make_unique<ImageLayer>();
	image->SetName("Picked");
	image->SetSourceImage("/nonexistent/kovo-insert-test/art.psd*4|9|Face/Eyes*");
	(void)fSource->AddLayer(std::move(image));
	AddTo(*fSource, "Vector");
	fRequest.pickImageLayer = true;
	fRequest.multipleChoice = false;
	fRequest.allowReference = false;
	Open();
	EXPECT_EQ(fDialog->RowBox(0), nullptr);
	EXPECT_EQ(fDialog->UncheckAllButton(), nullptr);
	EXPECT_EQ(fDialog->ReferenceBox(), nullptr);
	fDialog->List()->SelectOnly(1);
	Send(InsertLayerDlog::kListMessage);
	PressOK();
	EXPECT_STREQ(fRequest.result.Buffer(), "4|9|Face/Eyes");
	EXPECT_EQ(fTarget->CountLayers(), 0);
	EXPECT_EQ(fSource->CountLayers(), 2);
}

// A Photoshop file: a plain layer, a group holding one layer, another plain layer.
TEST_F(InsertLayerDlogTest, APhotoshopFileGivesImageLayersWithoutItsGroups)
{
	auto named = [](const std::string& name, uint32_t section) {
		PsdTestLayer layer;
		layer.name = name;
		layer.channels
		    = {RawChannel(3, ""), RawChannel(0, ""), RawChannel(1, ""), RawChannel(2, "")};
		if (section != 0)
			layer.extra += InfoBlock("lsct", U32Bytes(section));
		return layer;
	};
	PsdTestFile file;
	file.width = 40;
	file.height = 20;
	file.layers = {named("Back", 0), named("</Layer group>", 3), named("Eyes", 0), named("Face", 1),
	    named("Front", 0)};
	file.layers[4].blendKey = "mul ";
	TempFolder folder;
	const std::string path = folder.Write("art.psd", BuildPsd(file));
	AddTo(*fTarget, "Base");
	const int32_t undoBefore = fTarget->UndoPosition();
	VD_String error;
	std::unique_ptr<KovoDoc> read
	    = InsertLayerDlog::ReadPhotoshopDocument(VD_Path(path.c_str()), fTarget.get(), error);
	ASSERT_NE(read, nullptr) << error.Buffer();
	EXPECT_EQ(fTarget->UndoPosition(), undoBefore + 1);
	EXPECT_EQ(read->Width(), 40);
	EXPECT_EQ(read->Height(), 20);
	ASSERT_EQ(read->CountLayers(), 3);
	const char* names[] = {"Back", "Eyes", "Front"};
	for (int32_t i = 0; i < 3; i++) {
		ASSERT_EQ(read->Layer(i)->LayerType(), LT_IMAGE);
		EXPECT_STREQ(read->Layer(i)->Name(), names[i]);
	}
	auto* eyes = static_cast<ImageLayer*>(read->Layer(1));
	EXPECT_STREQ(eyes->SourceImage().Buffer(), path.c_str());
	VD_PsdLayerInfo info;
	info.Decode(eyes->PsdLayerIdentifier().Buffer());
	EXPECT_STREQ(info.path.Buffer(), "Face/Eyes");
	EXPECT_EQ(info.layerIndex, 2);
	EXPECT_NE(read->Layer(2)->BlendingMode(), read->Layer(0)->BlendingMode());

	fRequest.allowReference = false;
	fSource = std::move(read);
	Open();
	EXPECT_EQ(fDialog->ReferenceBox(), nullptr);
	EXPECT_EQ(fDialog->List()->CountEntries(), 3);
}

TEST_F(InsertLayerDlogTest, AnUnreadablePhotoshopFileSaysWhy)
{
	TempFolder folder;
	struct Case {
		std::string bytes;
		const char* reason;
	};
	PsdTestFile empty;
	for (const Case& c : {Case {"not a photoshop file", "Could not open PSD file."},
	         Case {BuildPsd(empty), "Could not read PSD layers."}}) {
		SCOPED_TRACE(c.reason);
		const std::string path = folder.Write("bad.psd", c.bytes);
		VD_String error;
		EXPECT_EQ(
		    InsertLayerDlog::ReadPhotoshopDocument(VD_Path(path.c_str()), nullptr, error), nullptr);
		EXPECT_STREQ(error.Buffer(), c.reason);
	}
}

} // namespace
