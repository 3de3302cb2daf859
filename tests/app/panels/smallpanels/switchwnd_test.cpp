// The Switch Selection panel over a switch layer with three children: what it shows at a
// frame, the slider's key (one undo step after a drag), Clear, the preview's framing and the
// message it shows for anything else.
#include "panels/smallpanels/switchwnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class SwitchWndTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fDoc = std::make_unique<KovoDoc>();
		auto owned = std::make_unique<SwitchLayer>();
		fSwitch = owned.get();
		fSwitch->SetName("mouth");
		fDoc->AddLayer(std::move(owned));
		for (const char* name : {"c0", "c1", "c2"}) {
			auto child = std::make_unique<MeshLayer>();
			child->SetName(name);
			fSwitch->AddLayer(std::move(child), true);
		}
		fSwitch->SetSwitchValue(0, "c0");
		fSwitch->SetSwitchValue(5, "c1");
		fDoc->SetCurrentLayer(fSwitch);
		fDoc->SetCurFrame(10);
	}
	void TearDown() override
	{
		ClosePanel();
		fDoc.reset();
		WidgetFixture::TearDown();
	}
	GroupLayerSelectionWindow* OpenPanel()
	{
		fPanel = Add(new GroupLayerSelectionWindow(nullptr, fDoc.get()), 0, 0);
		fPanel->Refresh(fDoc.get());
		Pump();
		DrawAll();
		return fPanel;
	}
	void ClosePanel()
	{
		if (fPanel == nullptr)
			return;
		fRoot->RemoveChild(fPanel);
		delete fPanel;
		fPanel = nullptr;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		message.SetPtr("KovoDoc", fDoc.get());
		fPanel->HandleMessage(&message);
	}
	// The window point of the slider at a value.
	VD_Point SliderPoint(int32_t value) const
	{
		VD_Slider* slider = fPanel->ChildSlider();
		const int32_t thumb = slider->ThumbSize();
		const int32_t track = slider->Width() - 1 - thumb;
		const int32_t x = thumb / 2 + track * value / std::max(1, slider->Maximum());
		return slider->ViewToWindow(VD_Point(x, slider->Height() / 2));
	}

	std::unique_ptr<KovoDoc> fDoc;
	SwitchLayer* fSwitch = nullptr;
	GroupLayerSelectionWindow* fPanel = nullptr;
};

} // namespace

TEST_F(SwitchWndTest, ShowsTheActiveChildWithItsPreviewAndTheSwitchsNameAsTitle)
{
	OpenPanel();
	ASSERT_TRUE(fPanel->ShowsContent());
	EXPECT_EQ(fPanel->ChildSlider()->Value(), 1);
	EXPECT_EQ(fPanel->ChildSlider()->Maximum(), 2);
	EXPECT_STREQ(fPanel->ChildNameField()->Value(), "c1");
	EXPECT_EQ(fPanel->Preview()->Layer(), fSwitch->Layer(1));
	EXPECT_EQ(fPanel->Preview()->Document(), fDoc.get());
	EXPECT_STREQ(fPanel->GetTitle(), "mouth");
	EXPECT_STREQ(fPanel->ActiveChildName().Buffer(), "c1");
	// Not frame-by-frame and no stored alignment: centred, box checked.
	EXPECT_EQ(fPanel->Preview()->FitMode(), LayerPreview::kFitBounds);
	EXPECT_TRUE(fPanel->CenterCheck()->Value());

	// The frame moves back before the second key: the first child, nothing else changes.
	fDoc->SetCurFrame(2);
	Send(GroupLayerSelectionWindow::kFrameChanged);
	EXPECT_EQ(fPanel->ChildSlider()->Value(), 0);
	EXPECT_STREQ(fPanel->ChildNameField()->Value(), "c0");
	EXPECT_STREQ(fPanel->ActiveChildName().Buffer(), "c1");
}

TEST_F(SwitchWndTest, DraggingTheSliderPreviewsLiveAndLeavesOneUndoStepOnRelease)
{
	OpenPanel();
	fDoc->ClearDirty();
	const int32_t steps = fDoc->UndoPosition();
	Press(SliderPoint(1));
	MoveTo(SliderPoint(0));
	// While dragging the key follows but nothing is recorded.
	EXPECT_EQ(fDoc->UndoPosition(), steps);
	EXPECT_STREQ(fSwitch->ActiveChildAt(10)->Name(), "c0");
	MoveTo(SliderPoint(2));
	Release(SliderPoint(2));
	Pump();
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	EXPECT_EQ(fPanel->ChildSlider()->Value(), 2);
	EXPECT_STREQ(fSwitch->ActiveChildAt(10)->Name(), "c2");
	EXPECT_STREQ(fPanel->ActiveChildName().Buffer(), "c2");
	EXPECT_TRUE(fDoc->IsModified());

	fDoc->Undo();
	auto* restored = static_cast<SwitchLayer*>(fDoc->LayerByName("mouth"));
	ASSERT_NE(restored, nullptr);
	EXPECT_STREQ(restored->ActiveChildAt(10)->Name(), "c1");
	// The panel's switch went with the undo: a frame change no longer reads it.
	Send(GroupLayerSelectionWindow::kFrameChanged);
	if (restored != fSwitch) {
		EXPECT_EQ(fPanel->ShownSwitch(), nullptr);
	}
}

TEST_F(SwitchWndTest, ClearKeepsTheFirstKeyAndDeletesALaterOneAsOneStep)
{
	fSwitch->SetSwitchValue(20, "c2");
	fDoc->SetCurFrame(3);
	OpenPanel();
	const int32_t keys = fSwitch->SwitchValues()->CountKeys();
	const int32_t steps = fDoc->UndoPosition();
	Send(GroupLayerSelectionWindow::kClear);
	EXPECT_EQ(fSwitch->SwitchValues()->CountKeys(), keys);
	EXPECT_EQ(fDoc->UndoPosition(), steps);

	fDoc->SetCurFrame(25);
	Send(GroupLayerSelectionWindow::kFrameChanged);
	Send(GroupLayerSelectionWindow::kClear);
	EXPECT_EQ(fSwitch->SwitchValues()->CountKeys(), keys - 1);
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	EXPECT_STREQ(fSwitch->ActiveChildAt(25)->Name(), "c1");
	EXPECT_STREQ(fPanel->ChildNameField()->Value(), "c1");
}

TEST_F(SwitchWndTest, OtherLayersAndEmptySwitchesShowTheirMessage)
{
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* plain = group.get();
	group->SetName("group");
	fDoc->AddLayer(std::move(group));
	auto empty = std::make_unique<SwitchLayer>();
	SwitchLayer* none = empty.get();
	empty->SetName("blank");
	fDoc->AddLayer(std::move(empty));
	OpenPanel();

	fDoc->SetCurrentLayer(plain);
	Send(GroupLayerSelectionWindow::kCurrentLayerChanged);
	EXPECT_TRUE(fPanel->ShowsMessage());
	EXPECT_STREQ(fPanel->MessageField()->Value(), "The current selection is not a switch layer.");
	EXPECT_STREQ(fPanel->GetTitle(), "Switch Selection");
	EXPECT_EQ(fPanel->ShownSwitch(), nullptr);

	fDoc->SetCurrentLayer(none);
	Send(GroupLayerSelectionWindow::kCurrentLayerChanged);
	EXPECT_STREQ(fPanel->MessageField()->Value(), "The selected switch layer is empty.");
	EXPECT_STREQ(fPanel->GetTitle(), "blank");

	fPanel->SetDocument(nullptr);
	EXPECT_TRUE(fPanel->ShowsMessage());
	EXPECT_EQ(fPanel->Preview()->Layer(), nullptr);
	EXPECT_STREQ(fPanel->GetTitle(), "Switch Selection");
}

TEST_F(SwitchWndTest, AFrameByFrameSwitchPreviewsInPlaceAndCenterPreviewStoresTheChoice)
{
	fSwitch->SetFBFLayer(true);
	OpenPanel();
	EXPECT_EQ(fPanel->Preview()->FitMode(), LayerPreview::kFitDocument);
	EXPECT_FALSE(fPanel->CenterCheck()->Value());

	fDoc->ClearDirty();
	fPanel->CenterCheck()->SetValue(true, true, false);
	Send(GroupLayerSelectionWindow::kCenterToggled);
	EXPECT_EQ(fSwitch->PreviewAlignment(), 1);
	EXPECT_EQ(fPanel->Preview()->FitMode(), LayerPreview::kFitBounds);
	EXPECT_TRUE(fDoc->IsModified());
}
