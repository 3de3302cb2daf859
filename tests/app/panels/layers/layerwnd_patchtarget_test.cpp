// The Layers panel's New Patch Layer: the Patch Target dialog follows; OK keeps the layer with
// its target, Cancel takes the new layer out again.
#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "panels/layers/layerwnd.h"
#include "panels/layers/patchtarget.h"

namespace {

int32_t sPatchPanelAnswer = VD_Dialog::MSG_OK;
int32_t sPatchPanelRuns = 0;

int32_t PatchPanelRunner(VD_Dialog* dialog)
{
	const std::unique_ptr<VD_Dialog> owned(dialog);
	sPatchPanelRuns++;
	EXPECT_NE(dynamic_cast<PatchTarget*>(dialog), nullptr);
	owned->UpdateValues(false);
	if (sPatchPanelAnswer == VD_Dialog::MSG_OK)
		owned->UpdateValues(true);
	owned->Ended(sPatchPanelAnswer);
	return sPatchPanelAnswer;
}

class LayerWndPatchTargetTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		KovoModelState::Instance().inlineLayerNaming = false;
		KovoModelState::Instance().autoCenterNewLayers = false;
		MainLayer::SetDialogRunner(&PatchPanelRunner);
		sPatchPanelRuns = 0;
		fDoc = std::make_unique<KovoDoc>();
		auto body = std::make_unique<MeshLayer>();
		body->SetName("Body");
		fBody = body.get();
		(void)fDoc->AddLayer(std::move(body));
		fDoc->SetSelLayer(fBody, false, false);
		fPanel = Add(new LayerWnd(fMain, fDoc.get()), 0, 0);
		fPanel->SetSize(kWidth, kHeight);
		fPanel->ReloadLayers();
		Pump();
	}
	void TearDown() override
	{
		MainLayer::SetDialogRunner(nullptr);
		if (VD_View* parent = fPanel->Parent())
			parent->RemoveChild(fPanel);
		delete fPanel;
		fDoc.reset();
		KovoWndCommandFixture::TearDown();
	}

	std::unique_ptr<KovoDoc> fDoc;
	MeshLayer* fBody = nullptr;
	LayerWnd* fPanel = nullptr;
};

TEST_F(LayerWndPatchTargetTest, OkKeepsTheNewPatchLayerWithItsTarget)
{
	sPatchPanelAnswer = VD_Dialog::MSG_OK;
	fPanel->NewLayer(LayerWnd::kPatchLayer, nullptr);
	EXPECT_EQ(sPatchPanelRuns, 1);
	ASSERT_EQ(fDoc->CountLayers(), 2);
	KovoLayer* made = fDoc->Layer(1);
	ASSERT_EQ(made->LayerType(), LT_PATCH);
	EXPECT_EQ(static_cast<PatchLayer*>(made)->TargetLayer(), fBody);
	EXPECT_EQ(fDoc->CurrentLayer(), made);
}

TEST_F(LayerWndPatchTargetTest, CancelRemovesTheNewPatchLayer)
{
	sPatchPanelAnswer = VD_Dialog::MSG_CANCEL;
	fPanel->NewLayer(LayerWnd::kPatchLayer, nullptr);
	EXPECT_EQ(sPatchPanelRuns, 1);
	ASSERT_EQ(fDoc->CountLayers(), 1);
	EXPECT_EQ(fDoc->Layer(0), fBody);
	EXPECT_EQ(fDoc->CurrentLayer(), fBody);
}

TEST_F(LayerWndPatchTargetTest, OtherNewLayersAskForNoTarget)
{
	fPanel->NewLayer(LayerWnd::kVectorLayer, nullptr);
	EXPECT_EQ(sPatchPanelRuns, 0);
	EXPECT_EQ(fDoc->CountLayers(), 2);
}

} // namespace
