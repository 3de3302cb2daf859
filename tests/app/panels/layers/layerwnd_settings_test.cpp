// The Layers panel's Layer Settings dialog: the settings button and the window's Layer Settings
// command open it (one instance), a double click on a row opens it, 5001 closes it, and the
// panel answers whether it is open.
#include "panels/layers/layerwnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/layersettings/layersettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"

namespace {

int32_t sLayerWndSettingsAnswer = 0;
int32_t sLayerWndSettingsAlerts = 0;

int32_t LayerWndSettingsAlert(
    VD_View*, int32_t, const char*, const char*, const char*, const char*, const char*, const char*)
{
	sLayerWndSettingsAlerts++;
	return sLayerWndSettingsAnswer;
}

class LayerWndSettingsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		fSavedAlert = AlertHook();
		SetAlertHook(&LayerWndSettingsAlert);
		sLayerWndSettingsAlerts = 0;
		fDoc = std::make_unique<KovoDoc>();
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName("shape");
		fShape = layer.get();
		fDoc->AddLayer(std::move(layer));
		fDoc->SetCurrentLayer(fShape);
		fPanel = Add(new LayerWnd(nullptr, fDoc.get()), 0, 0);
		fPanel->SetSize(kWidth, kHeight);
		fPanel->ReloadLayers();
		Pump();
	}
	void TearDown() override
	{
		if (fPanel != nullptr) {
			if (VD_View* parent = fPanel->Parent())
				parent->RemoveChild(fPanel);
			delete fPanel;
			fPanel = nullptr;
		}
		Pump();
		fDoc.reset();
		SetAlertHook(fSavedAlert);
		KovoWndCommandFixture::TearDown();
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
		Pump();
	}

	std::unique_ptr<KovoDoc> fDoc;
	MeshLayer* fShape = nullptr;
	LayerWnd* fPanel = nullptr;
	VD_AlertFunction fSavedAlert = nullptr;
};

} // namespace

TEST_F(LayerWndSettingsTest, TheSettingsCommandOpensOneDialogAndTheCloseCommandClosesIt)
{
	EXPECT_FALSE(fPanel->SettingsShown());
	Send(LayerWnd::kLayerSettings);
	ASSERT_TRUE(fPanel->SettingsShown());
	LayerDlog* dialog = fPanel->SettingsDialog();
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->Layer(), fShape);
	ASSERT_NE(dialog->DialogWindow(), nullptr);
	EXPECT_STREQ(dialog->DialogWindow()->GetTitle().Buffer(), "Layer Settings");

	// A second request brings the same dialog forward.
	Send(LayerWnd::kLayerSettings);
	EXPECT_EQ(fPanel->SettingsDialog(), dialog);

	// Another modeless dialog closing leaves the panel's dialog alone.
	VD_Message other(LayerWnd::kDialogClosed);
	other.SetPtr("Dialog", fPanel);
	fPanel->HandleMessage(&other);
	EXPECT_TRUE(fPanel->SettingsShown());

	Send(LayerWnd::kCloseLayerSettings);
	EXPECT_FALSE(fPanel->SettingsShown());
	// Closing through the close command applies nothing.
	EXPECT_FLOAT_EQ(fShape->fAlpha.GetValue(0), 1.0f);
}

TEST_F(LayerWndSettingsTest, CancelInTheDialogsWindowMakesThePanelForgetIt)
{
	Send(LayerWnd::kLayerSettings);
	LayerDlog* dialog = fPanel->SettingsDialog();
	ASSERT_NE(dialog, nullptr);
	VD_Message cancel(VD_Dialog::MSG_CANCEL);
	dialog->DialogWindow()->HandleMessage(&cancel);
	Pump();
	EXPECT_FALSE(fPanel->SettingsShown());
	// And it opens again afterwards.
	Send(LayerWnd::kLayerSettings);
	EXPECT_TRUE(fPanel->SettingsShown());
}

TEST_F(LayerWndSettingsTest, ADoubleClickOnARowOpensTheDialog)
{
	fPanel->SelectionDidChange(fPanel->Table(), false);
	Pump();
	EXPECT_FALSE(fPanel->SettingsShown());
	fPanel->SelectionDidChange(fPanel->Table(), true);
	Pump();
	EXPECT_TRUE(fPanel->SettingsShown());
}

TEST_F(LayerWndSettingsTest, ATextLayerWithAMissingFontAsksAndNoClosesTheOpenDialog)
{
	Send(LayerWnd::kLayerSettings);
	ASSERT_TRUE(fPanel->SettingsShown());
	auto text = std::make_unique<TextLayer>();
	text->SetName("words");
	text->TextSettings().FontName.Set("No Such Font Anywhere 7391");
	TextLayer* raw = text.get();
	fDoc->AddLayer(std::move(text));
	fDoc->SetCurrentLayer(raw);
	sLayerWndSettingsAnswer = 0;
	Send(LayerWnd::kLayerSettings);
	EXPECT_GE(sLayerWndSettingsAlerts, 1);
	EXPECT_FALSE(fPanel->SettingsShown());

	sLayerWndSettingsAnswer = 1;
	Send(LayerWnd::kLayerSettings);
	EXPECT_TRUE(fPanel->SettingsShown());
	EXPECT_EQ(fPanel->SettingsDialog()->Layer(), raw);
}
