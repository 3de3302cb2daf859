// The Layers panel's commands over small fixture trees, the panel owned by the main window: the
// dispatch (frame guard, delete button, visibility and solo, switch children and bone groups,
// masks, labels, what reaches the main window), new, grouped and duplicated layers, image
// sequences, the WAV export, the row menu and the quick-settings pop-ups.
#include "panels/layers/layerwnd.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "panels/layers/edittags.h"
#include "panels/layers/quicksettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_tristatecheckbox.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Counts the notifications of one code.
class LayerCmdTestObserver : public VD_Handler {
public:
	explicit LayerCmdTestObserver(int32_t code)
	    : fCode(code)
	{
		VD_NotificationCenter::Get()->AddObserver(this, code);
	}
	~LayerCmdTestObserver() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == fCode)
			count++;
	}
	int32_t fCode;
	int32_t count = 0;
};

// A 16-bit mono WAV file of a short tone.
std::string LayerCmdTestWav(const TempFolder& folder, const std::string& name)
{
	const int32_t rate = 8000;
	const int32_t samples = 800;
	std::string data;
	auto put32 = [&data](uint32_t v) {
		for (int i = 0; i < 4; i++)
			data.push_back(char((v >> (8 * i)) & 0xFF));
	};
	auto put16 = [&data](uint16_t v) {
		data.push_back(char(v & 0xFF));
		data.push_back(char(v >> 8));
	};
	data += "RIFF";
	put32(36 + samples * 2);
	data += "WAVEfmt ";
	put32(16);
	put16(1);
	put16(1);
	put32(rate);
	put32(rate * 2);
	put16(2);
	put16(16);
	data += "data";
	put32(samples * 2);
	for (int32_t i = 0; i < samples; i++)
		put16(uint16_t(int16_t((i % 16 < 8) ? 8000 : -8000)));
	return folder.Write(name, data);
}

class LayerWndCommandsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		Prefs().Set("NameColumnAutosizes", false);
		fDoc = std::make_unique<KovoDoc>();
		KovoModelState::Instance().inlineLayerNaming = false;
		KovoModelState::Instance().autoCenterNewLayers = false;
	}
	void TearDown() override
	{
		if (fPanel != nullptr) {
			if (VD_View* parent = fPanel->Parent())
				parent->RemoveChild(fPanel);
			delete fPanel;
			fPanel = nullptr;
		}
		fDoc.reset();
		Prefs().Remove("NameColumnAutosizes");
		KovoWndCommandFixture::TearDown();
	}

	template <typename T = MeshLayer> T* AddLayer(const char* name, GroupLayer* parent = nullptr)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		if (parent != nullptr)
			parent->AddLayer(std::move(owned), true);
		else
			fDoc->AddLayer(std::move(owned));
		return layer;
	}

	LayerWnd* OpenPanel()
	{
		fPanel = Add(new LayerWnd(fMain, fDoc.get()), 0, 0);
		fPanel->SetSize(kWidth, kHeight);
		fPanel->ReloadLayers();
		Pump();
		DrawAll();
		return fPanel;
	}

	void Send(int32_t code, const char* key = nullptr, const std::string& value = std::string())
	{
		VD_Message message(code);
		if (key != nullptr)
			message.Set(key, value.c_str());
		fPanel->HandleMessage(&message);
		Pump();
	}
	void SendLayer(int32_t code, const char* key, KovoLayer* layer)
	{
		VD_Message message(code);
		message.SetPtr(key, layer);
		fPanel->HandleMessage(&message);
		Pump();
	}

	// A group's children, top first.
	static std::vector<std::string> Children(const GroupLayer& group)
	{
		std::vector<std::string> names;
		for (int32_t i = group.CountLayers() - 1; i >= 0; i--)
			names.emplace_back(group.Layer(i)->Name());
		return names;
	}
	std::vector<std::string> TopLevel() const { return Children(*fDoc->Root()); }

	// The menu's labels in order, separators as "-".
	static std::vector<std::string> Labels(const VD_Menu& menu)
	{
		std::vector<std::string> labels;
		for (int32_t i = 0; i < menu.CountItems(); i++) {
			const VD_String& label = menu.ItemLabelAt(i);
			labels.emplace_back(label.IsEmpty() ? "-" : label.Buffer());
		}
		return labels;
	}

	std::unique_ptr<KovoDoc> fDoc;
	LayerWnd* fPanel = nullptr;
};

} // namespace

// #pragma mark - Dispatch

TEST_F(LayerWndCommandsTest, TheFrameGuardDisablesTheNewLayerItemsAndRefusesTheirCommands)
{
	AddLayer("Base");
	fDoc->SetSelLayer(fDoc->Layer(0), false, false);
	OpenPanel();
	KovoModelState::Instance().disableDrawingToolsNonZero = true;
	fDoc->SetCurFrame(10);
	Send(LayerWnd::kNewLayer);
	VD_Menu* menu = fPanel->NewLayerMenu();
	for (int32_t code : {5017, 5019, 5029, 5020, 5021, 5022, 5023, 5027})
		EXPECT_FALSE(menu->IsEnabled(code)) << code;
	for (int32_t code : {5018, 5128, 5025, 5026, 5028})
		EXPECT_TRUE(menu->IsEnabled(code)) << code;
	menu->CloseWithSubmenus();
	for (int32_t code : {5017, 5019, 5020, 5021, 5022, 5023, 5024, 5025, 5027, 5029})
		Send(code);
	EXPECT_EQ(fDoc->CountLayers(), 1);

	// Off, or back at frame 0, the same commands create.
	KovoModelState::Instance().disableDrawingToolsNonZero = false;
	Send(LayerWnd::kNewLayer);
	EXPECT_TRUE(menu->IsEnabled(5017));
	menu->CloseWithSubmenus();
	Send(5017);
	EXPECT_EQ(fDoc->CountLayers(), 2);
	KovoModelState::Instance().disableDrawingToolsNonZero = true;
	fDoc->SetCurFrame(0);
	Send(5025);
	EXPECT_EQ(fDoc->CountLayers(), 3);
}

TEST_F(LayerWndCommandsTest, TheDeleteButtonIsOffOnlyForTheLastTopLevelLayer)
{
	auto* group = AddLayer<GroupLayer>("Only");
	KovoLayer* child = AddLayer("Child", group);
	fDoc->SetSelLayer(group, false, false);
	OpenPanel();
	Send(LayerWnd::kPanelsUpdate);
	EXPECT_FALSE(fPanel->DeleteButton()->IsEnabled());
	fDoc->SetSelLayer(child, false, false);
	Send(LayerWnd::kPanelsUpdate);
	EXPECT_TRUE(fPanel->DeleteButton()->IsEnabled());
	AddLayer("Second");
	fDoc->SetSelLayer(group, false, false);
	Send(LayerWnd::kPanelsUpdate);
	EXPECT_TRUE(fPanel->DeleteButton()->IsEnabled());
}

TEST_F(LayerWndCommandsTest, SoloAtTheTopLevelAndInAGroup)
{
	struct Case {
		const char* what;
		bool inGroup;
		std::vector<bool> before; // the clicked layer first
		std::vector<bool> after;
	};
	const Case cases[] = {
	    {"top level, one other visible: all shown", false, {false, true, false, false},
	        {true, true, true, true}},
	    {"top level, two others visible: all others hidden", false, {false, true, true, false},
	        {true, false, false, false}},
	    {"group, clicked and one sibling visible: siblings hidden", true,
	        {true, true, false, false}, {true, false, false, false}},
	    {"group, only the clicked visible: all shown", true, {true, false, false, false},
	        {true, true, true, true}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fDoc = std::make_unique<KovoDoc>();
		GroupLayer* group = c.inGroup ? AddLayer<GroupLayer>("Group") : nullptr;
		KovoLayer* outside = c.inGroup ? AddLayer("Outside") : nullptr;
		if (outside != nullptr)
			outside->SetVisible(false);
		std::vector<KovoLayer*> layers;
		for (size_t i = 0; i < c.before.size(); i++) {
			layers.push_back(AddLayer(("L" + std::to_string(i)).c_str(), group));
			layers.back()->SetVisible(c.before[i]);
		}
		if (group != nullptr)
			group->Expand(true);
		fDoc->SetSelLayer(layers[0], false, false);
		if (fPanel == nullptr)
			OpenPanel();
		else
			fPanel->SetDocument(fDoc.get());
		fDoc->ClearDirty();
		const int32_t undo = fDoc->UndoPosition();
		SendLayer(LayerWnd::kVisibilityAltClick, "layer", layers[0]);
		for (size_t i = 0; i < layers.size(); i++)
			EXPECT_EQ(layers[i]->IsVisible(), c.after[i]) << i;
		// The visibility is saved content: modified, still without an undo step.
		EXPECT_TRUE(fDoc->IsModified());
		EXPECT_EQ(fDoc->UndoPosition(), undo);
		EXPECT_EQ(fPanel->PaintValue(), -1);
		// Solo in a group leaves the layers outside it alone.
		if (outside != nullptr) {
			EXPECT_FALSE(outside->IsVisible());
		}
	}
}

TEST_F(LayerWndCommandsTest, AVisibilityClickAtTheMousePointHidesThatRowsLayer)
{
	KovoLayer* bottom = AddLayer("Bottom");
	KovoLayer* top = AddLayer("Top");
	fDoc->SetSelLayer(bottom, false, false);
	OpenPanel();
	fDoc->ClearDirty();
	const int32_t undo = fDoc->UndoPosition();
	const VD_Rect row = fPanel->Table()->RowRect(fPanel->Table()->VisibleIndexOfItem(top));
	const VD_Point point = fPanel->Table()->ViewToWindow(VD_Point(4, (row.top + row.bottom) / 2));
	Send(LayerWnd::kVisibilityClick, "mouse",
	    std::to_string(point.x) + " " + std::to_string(point.y));
	EXPECT_FALSE(top->IsVisible());
	EXPECT_TRUE(bottom->IsVisible());
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo);
}

TEST_F(LayerWndCommandsTest, PreviousAndNextSwitchChildWrap)
{
	auto* switchLayer = AddLayer<SwitchLayer>("Switch");
	for (const char* name : {"c0", "c1", "c2"})
		AddLayer(name, switchLayer);
	fDoc->SetSelLayer(switchLayer, false, false);
	OpenPanel();
	struct Step {
		int32_t code;
		const char* shown;
		const char* expected;
	};
	const Step steps[] = {
	    // A name that matches no child shows the last child, so the step starts there.
	    {5071, "gone", "c0"},
	    {5072, "gone", "c1"},
	    {5071, "c2", "c0"},    // past the last: 0
	    {5071, "c0", "c1"},
	    {5072, "c1", "c0"},
	    {5072, "c0", "c2"}, // below 0: the last
	};
	for (const Step& step : steps) {
		if (step.shown != nullptr)
			switchLayer->SetSwitchValue(0, step.shown);
		Send(step.code);
		EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), step.expected)
		    << step.code << " from " << (step.shown != nullptr ? step.shown : "none");
	}
	EXPECT_TRUE(fDoc->IsModified());
}

TEST_F(LayerWndCommandsTest, PreviousAndNextStepABoneGroupsActiveBone)
{
	auto* bones = AddLayer<BoneLayer>("Bones");
	K_Skeleton* skeleton = bones->Skeleton();
	ASSERT_NE(skeleton, nullptr);
	K_BoneGroup* group = skeleton->AddGroup();
	for (int32_t i = 0; i < 3; i++) {
		K_Bone* bone = skeleton->AddBone(0);
		ASSERT_NE(bone, nullptr);
		group->AddBone(skeleton->CountBones() - 1);
	}
	skeleton->Bone(0)->fSelected = true;
	ASSERT_EQ(skeleton->FirstSelectedGroup(), group);
	group->fActiveBone.SetValue(0, 2.0f);
	bones->SetCurFrame(0, false, false);
	fDoc->SetSelLayer(bones, false, false);
	OpenPanel();
	const int32_t undo = fDoc->UndoPosition();
	Send(5071);
	EXPECT_EQ(group->ActiveBoneIndex(), 0);
	EXPECT_GT(fDoc->UndoPosition(), undo);
	EXPECT_TRUE(group->ActiveBone(true)->fSelected);
	Send(5072);
	EXPECT_EQ(group->ActiveBoneIndex(), 2);
	Send(5072);
	EXPECT_EQ(group->ActiveBoneIndex(), 1);
}

TEST_F(LayerWndCommandsTest, GroupMasksAndMaskingModes)
{
	auto* group = AddLayer<GroupLayer>("Group");
	KovoLayer* bottom = AddLayer("Bottom", group);
	KovoLayer* top = AddLayer("Top", group);
	fDoc->SetSelLayer(group, false, false);
	OpenPanel();
	struct Mask {
		int32_t code;
		int32_t groupMode;
		int32_t bottomMode;
	};
	for (const Mask& mask : {Mask {5046, GROUP_MASK_SHOW_ALL, MM_SUB_MASK_INVIS},
	         Mask {5047, GROUP_MASK_HIDE_ALL, MM_ADD_MASK}, Mask {5045, GROUP_MASK_NONE, MM_MASKED}}) {
		fDoc->ClearDirty();
		const int32_t undo = fDoc->UndoPosition();
		Send(mask.code);
		EXPECT_EQ(group->GetGroupMask(), mask.groupMode) << mask.code;
		EXPECT_EQ(bottom->MaskingMode(), mask.bottomMode) << mask.code;
		EXPECT_TRUE(fDoc->IsModified());
		EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	}
	fDoc->SetSelLayer(top, false, false);
	for (int32_t code = 5048; code <= 5055; code++) {
		Send(code);
		EXPECT_EQ(top->MaskingMode(), code - 5048);
	}
	// A group mask command on a layer that is not group-like does nothing.
	const int32_t undo = fDoc->UndoPosition();
	Send(5046);
	EXPECT_EQ(fDoc->UndoPosition(), undo);
}

TEST_F(LayerWndCommandsTest, ALabelGoesToTheSelectionOrToOneUnselectedLayer)
{
	KovoLayer* a = AddLayer("A");
	KovoLayer* b = AddLayer("B");
	KovoLayer* c = AddLayer("C");
	fDoc->SetSelLayer(a, false, false);
	fDoc->SetSelLayer(b, true, false);
	OpenPanel();
	// The menu of a selected row labels the whole selection.
	fPanel->PrepareLabelColorMenu(a);
	EXPECT_TRUE(fPanel->LabelColorMenu()->IsChecked(5056));
	Send(5056 + 3);
	EXPECT_EQ(a->LabelColor(), 3);
	EXPECT_EQ(b->LabelColor(), 3);
	EXPECT_EQ(c->LabelColor(), 0);
	EXPECT_EQ(fPanel->LabelMenuLayer(), nullptr);
	// The menu of an unselected row labels that row alone.
	fPanel->PrepareLabelColorMenu(c);
	Send(5056 + 11);
	EXPECT_EQ(c->LabelColor(), 11);
	EXPECT_EQ(a->LabelColor(), 3);
	EXPECT_EQ(b->LabelColor(), 3);
	// Without a prepared menu a label command does nothing.
	Send(5056);
	EXPECT_EQ(c->LabelColor(), 11);
	// Plain takes the label away.
	fPanel->PrepareLabelColorMenu(c);
	EXPECT_TRUE(fPanel->LabelColorMenu()->IsChecked(5067));
	Send(5056);
	EXPECT_EQ(c->LabelColor(), 0);
}

TEST_F(LayerWndCommandsTest, SwitchChildItemsActOnTheNamedSwitchOrTheCurrentOne)
{
	auto* switchLayer = AddLayer<SwitchLayer>("Switch");
	for (const char* name : {"c0", "c1", "c2"})
		AddLayer(name, switchLayer);
	KovoLayer* other = AddLayer("Other");
	fDoc->SetSelLayer(other, false, false);
	OpenPanel();
	// Named: acts although another layer is current.
	SendLayer(5144 + 1, "SwitchLayer", switchLayer);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c1");
	// Unnamed: only a current switch layer.
	Send(5144 + 2);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c1");
	fDoc->SetSelLayer(switchLayer, false, false);
	Send(5144 + 2);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c2");
	// Make Active Child from a child row.
	fDoc->SetSelLayer(switchLayer->Layer(0), false, false);
	Send(LayerWnd::kMakeActiveChild);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c0");
}

TEST_F(LayerWndCommandsTest, UnhandledCodesReachTheMainWindow)
{
	AddLayer("A");
	OpenPanel();
	fRecording->codes.clear();
	for (int32_t code : {5007, 5008, 5009, 5118, 5073})
		Send(code);
	for (int32_t code : {5007, 5008, 5009, 5118, 5073})
		EXPECT_NE(std::find(fRecording->codes.begin(), fRecording->codes.end(), code),
		    fRecording->codes.end())
		    << code;
	// The panel's own codes stop at the panel.
	fRecording->codes.clear();
	for (int32_t code : {5013, 5045, 5121})
		Send(code);
	for (int32_t code : {5013, 5045, 5121})
		EXPECT_EQ(std::find(fRecording->codes.begin(), fRecording->codes.end(), code),
		    fRecording->codes.end())
		    << code;
}

TEST_F(LayerWndCommandsTest, DeletingRemovesTheSelectedLayersInOneStep)
{
	std::vector<KovoLayer*> layers;
	for (const char* name : {"A", "B", "C", "D"})
		layers.push_back(AddLayer(name));
	fDoc->SetSelLayer(layers[1], false, false);
	fDoc->SetSelLayer(layers[2], true, false);
	OpenPanel();
	Send(LayerWnd::kDeleteLayer);
	EXPECT_EQ(TopLevel(), (std::vector<std::string> {"D", "A"}));
	EXPECT_TRUE(fDoc->IsModified());
	fDoc->Undo();
	EXPECT_EQ(fDoc->CountLayers(), 4);
	EXPECT_EQ(fPanel->Table()->CountVisibleRows() >= 2, true);
}

// #pragma mark - Image sequences

TEST_F(LayerWndCommandsTest, AnImageSequenceRunsFromTheChosenNumberToTheFirstGap)
{
	AddLayer("Base");
	fDoc->SetSelLayer(fDoc->Layer(0), false, false);
	OpenPanel();
	const std::string folder = fFolder.Folder("frames");
	for (const char* name : {"shot0006.png", "shot0007.png", "shot0008.png", "shot0009.png",
	         "shot0011.png"})
		(void)fFolder.Write(std::string("frames/") + name, "not really a picture");
	LayerCmdTestObserver announced(LayerWnd::kNewMediaLayers);
	const int32_t undo = fDoc->UndoPosition();
	Send(LayerWnd::kImageSequence, "path", folder + "/shot0007.png");
	ASSERT_EQ(fDoc->CountLayers(), 2);
	auto* image = dynamic_cast<ImageLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(image, nullptr);
	EXPECT_STREQ(image->Name(), "Layer 2");
	EXPECT_TRUE(image->IsImageSequenceLayer());
	EXPECT_EQ(std::string(image->SourceImage().Buffer()), folder + "/shot0007.png");
	EXPECT_EQ(announced.count, 1);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	// One undo takes the layer away again.
	fDoc->Undo();
	EXPECT_EQ(fDoc->CountLayers(), 1);

	// A file that is not an image makes nothing and is still announced; so is a picture
	// whose name does not end in digits.
	Send(LayerWnd::kImageSequence, "path", fFolder.Write("notes.txt", "text"));
	Send(LayerWnd::kImageSequence, "path", fFolder.Write("still.png", "x"));
	EXPECT_EQ(fDoc->CountLayers(), 1);
	EXPECT_EQ(announced.count, 3);
}

TEST_F(LayerWndCommandsTest, ASequenceWhosePathsHoldABarIsRefusedWithAnAlert)
{
	AddLayer("Base");
	OpenPanel();
	const std::string folder = fFolder.Folder("a|b");
	for (const char* name : {"f1.png", "f2.png"})
		(void)fFolder.Write(std::string("a|b/") + name, "x");
	AnswerAlerts({0});
	Send(LayerWnd::kImageSequence, "path", folder + "/f1.png");
	EXPECT_EQ(fDoc->CountLayers(), 1);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("|"), std::string::npos) << fAlerts[0];
}

// #pragma mark - New layers

TEST_F(LayerWndCommandsTest, ANewLayerGoesAboveTheCurrentLayerWithTheNextNumber)
{
	auto* group = AddLayer<GroupLayer>("Group");
	AddLayer("First", group);
	KovoLayer* second = AddLayer("Second", group);
	AddLayer("Third", group);
	group->Expand(true);
	fDoc->SetSelLayer(second, false, false);
	OpenPanel();
	fPanel->NewLayer(LayerWnd::kVectorLayer, nullptr);
	EXPECT_EQ(Children(*group),
	    (std::vector<std::string> {"Third", "Layer 4", "Second", "First"}));
	KovoLayer* made = fDoc->CurrentLayer();
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->Name(), "Layer 4");
	EXPECT_EQ(fDoc->CountSelectedLayers(), 1);
	auto* vector = static_cast<MeshLayer*>(made);
	EXPECT_FLOAT_EQ(vector->fNoiseAmp, 6.0f / float(fDoc->Height()));
	EXPECT_FLOAT_EQ(vector->fShadowOffset.GetValue(0), 1.0f / 30.0f);
	EXPECT_FLOAT_EQ(vector->fShadingBlur.GetValue(0), 1.0f / 15.0f);
	EXPECT_TRUE(fDoc->IsModified());
	fDoc->Undo();
	EXPECT_EQ(group->CountLayers(), 3);
}

TEST_F(LayerWndCommandsTest, WithoutACurrentLayerANewLayerGoesToTheBottom)
{
	AddLayer("A");
	AddLayer("B");
	fDoc->SetCurrentLayer(nullptr);
	OpenPanel();
	fPanel->NewLayer(LayerWnd::kGroupLayer, nullptr);
	EXPECT_EQ(TopLevel(), (std::vector<std::string> {"B", "A", "Layer 3"}));
	EXPECT_TRUE(static_cast<GroupLayer*>(fDoc->Layer(0))->IsExpanded());
}

TEST_F(LayerWndCommandsTest, InsideASwitchTheNameIsUniqueAndTheSwitchShowsIt)
{
	auto* switchLayer = AddLayer<SwitchLayer>("Switch");
	AddLayer("Layer 4", switchLayer);
	KovoLayer* current = AddLayer("b", switchLayer);
	AddLayer("c", switchLayer);
	fDoc->SetSelLayer(current, false, false);
	fDoc->SetCurFrame(5);
	OpenPanel();
	KovoModelState::Instance().disableDrawingToolsNonZero = false;
	Send(LayerWnd::kVectorLayer);
	KovoLayer* made = fDoc->CurrentLayer();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->Parent(), switchLayer);
	// "Layer 4", the next number, is taken among the siblings.
	EXPECT_STRNE(made->Name(), "Layer 4");
	EXPECT_EQ(switchLayer->LayerByName(made->Name()), made);
	for (int32_t i = 0; i < switchLayer->CountLayers(); i++) {
		if (switchLayer->Layer(i) != made) {
			EXPECT_STRNE(switchLayer->Layer(i)->Name(), made->Name());
		}
	}
	EXPECT_EQ(switchLayer->ActiveChildAt(5), made);
}

TEST_F(LayerWndCommandsTest, AMovieAtFrame24StartsThereAndIsHiddenBefore)
{
	AddLayer("Base");
	OpenPanel();
	const std::string movie = fFolder.Write("clip.mp4", "not really a movie");
	fDoc->SetCurFrame(24);
	fPanel->NewLayer(LayerWnd::kImageLayer, movie.c_str());
	auto* image = dynamic_cast<ImageLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(image, nullptr);
	EXPECT_STREQ(image->Name(), "clip.mp4");
	EXPECT_EQ(image->TimingOffset(), -23);
	EXPECT_EQ(image->fVisibility.CountKeys(), 2);
	EXPECT_FALSE(image->fVisibility.GetValue(0));
	EXPECT_TRUE(image->fVisibility.GetValue(1));
	// A picture at frame 24, and a movie at frame 1, get neither.
	fPanel->NewLayer(LayerWnd::kImageLayer, fFolder.Write("still.png", "x").c_str());
	EXPECT_LE(fDoc->CurrentLayer()->fVisibility.CountKeys(), 1);
	EXPECT_EQ(fDoc->CurrentLayer()->TimingOffset(), 0);
	fDoc->SetCurFrame(1);
	fPanel->NewLayer(LayerWnd::kImageLayer, movie.c_str());
	EXPECT_LE(fDoc->CurrentLayer()->fVisibility.CountKeys(), 1);
	EXPECT_EQ(fDoc->CurrentLayer()->TimingOffset(), 0);
}

TEST_F(LayerWndCommandsTest, ANewImageLayerTakesTheSizeOfItsPicture)
{
	AddLayer("Base");
	OpenPanel();
	InitImageFiles();
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(8, 4, 32), 0);
	picture.Fill({10, 200, 10, 255});
	const std::string path = fFolder.File("wide.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
	fPanel->NewLayer(LayerWnd::kImageLayer, path.c_str());
	auto* image = dynamic_cast<ImageLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(image, nullptr);
	// 2 layer units are the document's height.
	const float height = 2.0f * 4.0f / float(fDoc->Height());
	EXPECT_FLOAT_EQ(image->ImageHeight(), height);
	EXPECT_FLOAT_EQ(image->ImageWidth(), 2.0f * height);
}

TEST_F(LayerWndCommandsTest, AnUnsupportedSoundAlertsAndLeavesNoLayer)
{
	AddLayer("Base");
	OpenPanel();
	AnswerAlerts({0});
	Send(LayerWnd::kAudioLayer, "path", fFolder.Write("noise.wav", "not a sound"));
	EXPECT_EQ(fDoc->CountLayers(), 1);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("not supported"), std::string::npos) << fAlerts[0];
	// A real sound becomes a layer named after its file.
	Send(LayerWnd::kAudioLayer, "path", LayerCmdTestWav(fFolder, "tone.wav"));
	ASSERT_EQ(fDoc->CountLayers(), 2);
	EXPECT_STREQ(fDoc->CurrentLayer()->Name(), "tone.wav");
}

TEST_F(LayerWndCommandsTest, ThreeDuplicatesEndSelectedWithoutInlineRenaming)
{
	std::vector<KovoLayer*> layers;
	for (const char* name : {"A", "B", "C"})
		layers.push_back(AddLayer(name));
	fDoc->SetSelLayer(layers[0], false, false);
	fDoc->SetSelLayer(layers[1], true, false);
	fDoc->SetSelLayer(layers[2], true, false);
	KovoModelState::Instance().inlineLayerNaming = true;
	OpenPanel();
	const int32_t undo = fDoc->UndoPosition();
	Send(LayerWnd::kDuplicateLayer);
	EXPECT_EQ(TopLevel(), (std::vector<std::string> {"C 2", "C", "B 2", "B", "A 2", "A"}));
	EXPECT_EQ(fDoc->CountSelectedLayers(), 3);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_NE(std::string(fDoc->GetSelectedLayer(i)->Name()).find(" 2"), std::string::npos);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	// No name field took the focus for typing.
	for (VD_View* view = CurrentFocusView; view != nullptr; view = view->Parent())
		EXPECT_NE(view, fPanel->Table());
	KovoModelState::Instance().inlineLayerNaming = false;
}

TEST_F(LayerWndCommandsTest, GroupingUnderASelectedParentGoesOneLevelUp)
{
	auto* outer = AddLayer<GroupLayer>("Outer");
	KovoLayer* a = AddLayer("A", outer);
	AddLayer("B", outer);
	outer->Expand(true);
	// The parent is selected with a child current: the new group goes beside the parent.
	fDoc->SetSelLayer(outer, false, false);
	fDoc->SetSelLayer(a, true, false);
	OpenPanel();
	Send(LayerWnd::kGroupWithSelection);
	auto* made = static_cast<GroupLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(made, nullptr);
	// Not inside Outer, which is selected, but beside it at the top level; the selection
	// (Outer with A inside it) moved into the new group.
	EXPECT_EQ(made->Parent(), nullptr);
	EXPECT_EQ(TopLevel(), (std::vector<std::string> {"Layer 2"}));
	EXPECT_EQ(Children(*made), (std::vector<std::string> {"Outer"}));
	EXPECT_EQ(Children(*outer), (std::vector<std::string> {"B", "A"}));
	EXPECT_EQ(fDoc->CountSelectedLayers(), 1);
	fDoc->Undo();
	EXPECT_EQ(TopLevel(), (std::vector<std::string> {"Outer"}));
}

// #pragma mark - Exporting sound

TEST_F(LayerWndCommandsTest, TheExportedSoundReplacesTheTargetOnlyWhenWrittenWhole)
{
	auto* audio = AddLayer<AudioLayer>("Voice/Over");
	ASSERT_EQ(audio->SetAudioFile(LayerCmdTestWav(fFolder, "tone.wav").c_str(), false, true), 0);
	fDoc->SetSelLayer(audio, false, false);
	OpenPanel();
	EXPECT_STREQ(LayerWnd::ExportAudioName(audio->Name()).Buffer(), "Voice_Over");
	const std::string target = fFolder.Write("out/old.wav", "");
	(void)fFolder.Folder("out");
	const std::string old = fFolder.Write("out/old.wav", "the old file");
	Send(LayerWnd::kExportAudio, "path", old);
	std::ifstream written(old, std::ios::binary);
	std::string head(4, '\0');
	written.read(head.data(), 4);
	EXPECT_EQ(head, "RIFF");
	EXPECT_EQ(FileNames(fFolder.File("out")), (std::vector<std::string> {"old.wav"}));
	(void)target;
}

TEST_F(LayerWndCommandsTest, AnExportIntoAReadOnlyFolderWarnsAndKeepsTheOldFile)
{
	auto* audio = AddLayer<AudioLayer>("Voice");
	ASSERT_EQ(audio->SetAudioFile(LayerCmdTestWav(fFolder, "tone.wav").c_str(), false, true), 0);
	fDoc->SetSelLayer(audio, false, false);
	OpenPanel();
	const std::string folder = fFolder.Folder("locked");
	const std::string old = fFolder.Write("locked/old.wav", "the old file");
	ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
	bool mounted = false;
	if (::access(folder.c_str(), W_OK) == 0) {
		// Permissions do not hold back this user: a read-only mount of the folder does, in a
		// mount namespace of this test process alone.
		if (::unshare(CLONE_NEWNS) != 0
		    || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
		    || ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0
		    || ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
		        != 0)
			GTEST_SKIP() << "no way to make a folder read-only here";
		mounted = true;
	}
	AnswerAlerts({0});
	Send(LayerWnd::kExportAudio, "path", old);
	if (mounted)
		(void)::umount2(folder.c_str(), MNT_DETACH);
	(void)::chmod(folder.c_str(), 0755);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("could not be written"), std::string::npos) << fAlerts[0];
	std::ifstream kept(old, std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, "the old file");
	EXPECT_EQ(FileNames(folder), (std::vector<std::string> {"old.wav"}));
}

// #pragma mark - Opening source files

TEST_F(LayerWndCommandsTest, OnlyMediaFilesAreOpenedAndAnythingElseIsRevealed)
{
	std::vector<std::string> opened;
	vdp::SetDesktopOpener([&opened](const std::string& target) {
		opened.push_back(target);
		return true;
	});
	const std::string folder = fFolder.Folder("media");
	struct Case {
		std::string path;
		bool opens;
	};
	const std::string fifo = folder + "/pipe.png";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const Case cases[] = {
	    {fFolder.Write("media/picture.png", "x"), true},
	    {fFolder.Write("media/clip.mp4", "x"), true},
	    {fFolder.Write("media/tone.wav", "x"), true},
	    {fFolder.Write("media/run.sh", "#!/bin/sh\n"), false},
	    {fFolder.Write("media/page.html", "<p>"), false},
	    {fifo, false},
	};
	for (const Case& c : cases) {
		opened.clear();
		EXPECT_EQ(LayerWnd::OpenMediaFile(c.path.c_str()), c.opens) << c.path;
		ASSERT_EQ(opened.size(), 1u) << c.path;
		EXPECT_EQ(opened[0], c.opens ? c.path : folder) << c.path;
	}
	vdp::SetDesktopOpener({});
}

// #pragma mark - The row menu

TEST_F(LayerWndCommandsTest, APlainVectorRowOffersExactlyItsItems)
{
	KovoLayer* layer = AddLayer("Plain");
	fDoc->SetSelLayer(layer, false, false);
	OpenPanel();
	VD_Menu* menu = fPanel->ContextMenuForRow(layer, fPanel->Table()->ColumnByID("Name"));
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(Labels(*menu),
	    (std::vector<std::string> {"Quick Settings...", "-", "Add Tags...", "Remove Tags...", "-",
	        "Group With Selection", "Duplicate Layer", "Reference Layer", "Delete Layer"}));
	EXPECT_EQ(menu->ItemMessage(0), 5076);
	// The Visibility column gives the label colours with the row's label checked.
	layer->SetLabelColor(4);
	VD_Menu* labels = fPanel->ContextMenuForRow(layer, fPanel->Table()->ColumnByID("Visibility"));
	ASSERT_NE(labels, nullptr);
	EXPECT_EQ(labels->CountItems(), 13);
	EXPECT_TRUE(labels->IsChecked(5060));
	EXPECT_EQ(fPanel->LabelMenuLayer(), layer);
}

TEST_F(LayerWndCommandsTest, ASwitchRowListsItsChildrenTopFirstWithTheShownOneChecked)
{
	auto* switchLayer = AddLayer<SwitchLayer>("Switch");
	for (const char* name : {"c0", "c1", "c2"})
		AddLayer(name, switchLayer);
	switchLayer->SetSwitchValue(0, "c1");
	OpenPanel();
	VD_Menu* menu = fPanel->ContextMenuForRow(switchLayer, nullptr);
	ASSERT_NE(menu, nullptr);
	const std::vector<std::string> labels = Labels(*menu);
	const auto first = std::find(labels.begin(), labels.end(), "c2");
	ASSERT_NE(first, labels.end());
	EXPECT_EQ(*(first + 1), "c1");
	EXPECT_EQ(*(first + 2), "c0");
	EXPECT_EQ(*(first + 3), "-");
	EXPECT_TRUE(menu->IsChecked(5144 + 1));
	EXPECT_FALSE(menu->IsChecked(5144 + 2));
	EXPECT_EQ(menu->FindItemIndex(5144 + 2), int32_t(first - labels.begin()));
	// The Select Child Layers submenu of a group-like row, and Make Active Child on a child.
	EXPECT_NE(menu->FindSubmenu("Select Child Layers"), nullptr);
	VD_Menu* childMenu = fPanel->ContextMenuForRow(switchLayer->Layer(0), nullptr);
	EXPECT_TRUE(childMenu->ContainsMessage(LayerWnd::kMakeActiveChild));
}

TEST_F(LayerWndCommandsTest, CompItemsShowPlusWhenAllSelectedAreMembersAndMinusForSome)
{
	KovoLayer* a = AddLayer("A");
	KovoLayer* b = AddLayer("B");
	LayerComp* comp = fDoc->AddLayerCompWithName("Pose");
	comp->AddLayer(a);
	fDoc->SetSelLayer(a, false, false);
	fDoc->SetSelLayer(b, true, false);
	OpenPanel();
	auto compItem = [&]() {
		VD_Menu* menu = fPanel->ContextMenuForRow(a, nullptr);
		const int32_t last = menu->CountItems() - 1;
		return std::make_pair(std::string(menu->ItemLabelAt(last).Buffer()), menu->IsItemCheckedAt(last));
	};
	EXPECT_EQ(compItem(), std::make_pair(std::string("- Pose"), true));
	comp->AddLayer(b);
	EXPECT_EQ(compItem(), std::make_pair(std::string("+ Pose"), true));
	comp->RemoveLayer(a);
	comp->RemoveLayer(b);
	EXPECT_EQ(compItem(), std::make_pair(std::string("  Pose"), false));
	VD_Menu* menu = fPanel->ContextMenuForRow(a, nullptr);
	EXPECT_FALSE(menu->IsEnabled(5118));
}

// A comp item chosen in the row menu: some members or none adds the selection, all removes it.
TEST_F(LayerWndCommandsTest, AChosenCompItemAddsTheSelectionUnlessAllAreMembers)
{
	KovoLayer* a = AddLayer("A");
	KovoLayer* b = AddLayer("B");
	LayerComp* other = fDoc->AddLayerCompWithName("Other");
	LayerComp* pose = fDoc->AddLayerCompWithName("Pose");
	ASSERT_EQ(fDoc->GetLayerComp(1), pose);
	pose->AddLayer(a);
	fDoc->SetSelLayer(a, false, false);
	fDoc->SetSelLayer(b, true, false);
	OpenPanel();
	auto chooseLast = [&] {
		VD_Menu* menu = fPanel->ContextMenuForRow(a, nullptr);
		fDoc->ClearDirty();
		fPanel->ToggleLayerCompMembershipAt(menu->CountItems() - 1);
	};
	// "- Pose": only A is a member, so both join.
	chooseLast();
	EXPECT_TRUE(pose->ContainsLayer(a));
	EXPECT_TRUE(pose->ContainsLayer(b));
	EXPECT_TRUE(fDoc->IsModified());
	// "+ Pose": both are members, so both leave; the other comp is untouched.
	chooseLast();
	EXPECT_FALSE(pose->ContainsLayer(a));
	EXPECT_FALSE(pose->ContainsLayer(b));
	EXPECT_FALSE(other->ContainsLayer(a));
	// An index before the comp items names no comp.
	fPanel->ToggleLayerCompMembershipAt(0);
	fPanel->ToggleLayerCompMembershipAt(-1);
	EXPECT_FALSE(pose->ContainsLayer(a));
	EXPECT_FALSE(other->ContainsLayer(a));
}

TEST_F(LayerWndCommandsTest, SelectChildLayersOfGroupKindSelectsAndExpandsEveryGroupBelow)
{
	auto* top = AddLayer<GroupLayer>("Top");
	auto* inner = AddLayer<GroupLayer>("Inner", top);
	AddLayer("Vector", top);
	auto* bones = AddLayer<BoneLayer>("Bones", inner);
	auto* switchLayer = AddLayer<SwitchLayer>("Switch", inner);
	fDoc->SetSelLayer(top, false, false);
	OpenPanel();
	LayerCmdTestObserver counted(LayerWnd::kSelectionChanged);
	Send(5134);
	EXPECT_EQ(fDoc->CountSelectedLayers(), 3);
	for (KovoLayer* one : std::initializer_list<KovoLayer*> {inner, bones, switchLayer})
		EXPECT_TRUE(one->SecondarySelection()) << one->Name();
	EXPECT_TRUE(inner->IsExpanded());
	EXPECT_TRUE(bones->IsExpanded());
	EXPECT_GE(counted.count, 1);
}

// #pragma mark - Quick settings

TEST_F(LayerWndCommandsTest, ApplyCopiesOnlyTheChangedBitsToTheOtherSelectedLayers)
{
	KovoLayer* current = AddLayer("Current");
	KovoLayer* other = AddLayer("Other");
	current->SetQualityFlags(2 | 8);
	other->SetQualityFlags(2 | 16 | 64);
	other->SetRenderOnly(true);
	fDoc->SetSelLayer(other, false, false);
	fDoc->SetSelLayer(current, true, false);
	ASSERT_EQ(fDoc->CurrentLayer(), current);
	OpenPanel();
	LayerPopup popup;
	popup.SetDocument(fDoc.get());
	popup.UpdateValues(false);
	EXPECT_FALSE(popup.DetailBox(1)->Value());
	popup.DetailBox(1)->SetValue(true, false, false); // Fills
	VD_Message apply(LayerPopup::kApply);
	popup.HandleMessage(&apply);
	EXPECT_EQ(current->QualityFlags(), uint32_t(2 | 4 | 8));
	EXPECT_EQ(other->QualityFlags(), uint32_t(2 | 4 | 16 | 64));
	// Untouched settings keep the other layer's own.
	EXPECT_TRUE(other->IsRenderOnly());
	EXPECT_STREQ(other->Name(), "Other");
	EXPECT_TRUE(fDoc->IsModified());

	// A rename by Apply names every selected layer; a dismissal only the current one.
	popup.UpdateValues(false);
	popup.NameField()->SetValue("Same", false, false);
	popup.HandleMessage(&apply);
	EXPECT_STREQ(other->Name(), "Same");
	popup.UpdateValues(false);
	popup.NameField()->SetValue("Alone", false, false);
	popup.UpdateValues(true);
	EXPECT_STREQ(current->Name(), "Alone");
	EXPECT_STREQ(other->Name(), "Same");

	// Colour item 4112 is label 11; nothing changed is no undo step.
	popup.UpdateValues(false);
	popup.ColorMenu()->Menu()->UncheckAll();
	popup.ColorMenu()->Menu()->SetChecked(4112, true);
	popup.UpdateValues(true);
	EXPECT_EQ(current->LabelColor(), 11);
	const int32_t undo = fDoc->UndoPosition();
	popup.UpdateValues(false);
	popup.UpdateValues(true);
	EXPECT_EQ(fDoc->UndoPosition(), undo);
}

TEST_F(LayerWndCommandsTest, ThePopupFollowsRenamesOfTheCurrentLayerOnly)
{
	KovoLayer* current = AddLayer("Current");
	KovoLayer* other = AddLayer("Other");
	current->SetDocument(fDoc.get());
	other->SetDocument(fDoc.get());
	fDoc->SetSelLayer(current, false, false);
	LayerPopup popup;
	popup.SetDocument(fDoc.get());
	popup.UpdateValues(false);
	other->SetName("Elsewhere");
	EXPECT_STREQ(popup.NameField()->Value(), "Current");
	current->SetName("Renamed");
	EXPECT_STREQ(popup.NameField()->Value(), "Renamed");
}

TEST_F(LayerWndCommandsTest, TheCompPopupShowsMixedStatesAndLeavesThemAlone)
{
	KovoLayer* a = AddLayer("A");
	KovoLayer* b = AddLayer("B");
	KovoLayer* outside = AddLayer("Outside");
	b->SetVisible(true);
	b->fVisibility.SetValue(0, false);
	b->SetCurFrame(0, false, false);
	a->SetCurFrame(0, false, false);
	a->SetLabelColor(2);
	b->SetLabelColor(5);
	a->SetQualityFlags(4 | 8);
	b->SetQualityFlags(4);
	outside->SetQualityFlags(0);
	LayerComp* comp = fDoc->AddLayerCompWithName("Both");
	comp->AddLayer(a);
	comp->AddLayer(b);
	LayerPopupComps popup;
	popup.SetDocument(fDoc.get());
	popup.SetComp(comp);
	popup.UpdateValues(false);
	EXPECT_STREQ(popup.NameField()->Value(), "Both");
	EXPECT_EQ(popup.Box(LayerPopupComps::kVisible)->Value(), LayerPopupComps::kMixed);
	EXPECT_EQ(popup.Box(LayerPopupComps::kDontRender)->Value(), LayerPopupComps::kOff);
	EXPECT_EQ(popup.DetailBox(1)->Value(), LayerPopupComps::kOn);    // Fills
	EXPECT_EQ(popup.DetailBox(2)->Value(), LayerPopupComps::kMixed); // Strokes
	EXPECT_TRUE(popup.ColorMenu()->Menu()->IsChecked(LayerPopupComps::kMixedColors));
	EXPECT_FALSE(popup.ColorMenu()->Menu()->IsEnabled(LayerPopupComps::kMixedColors));

	// Untouched, nothing changes and no undo step is taken.
	const int32_t undo = fDoc->UndoPosition();
	popup.UpdateValues(true);
	EXPECT_EQ(fDoc->UndoPosition(), undo);

	// Render-only for all: the mixed boxes and colours keep each layer's own.
	popup.Box(LayerPopupComps::kHiddenInEditing)->SetValue(LayerPopupComps::kOn, false, false);
	popup.UpdateValues(true);
	EXPECT_TRUE(a->IsRenderOnly());
	EXPECT_TRUE(b->IsRenderOnly());
	EXPECT_FALSE(outside->IsRenderOnly());
	EXPECT_TRUE(a->fVisibility.CurValue());
	EXPECT_FALSE(b->fVisibility.CurValue());
	EXPECT_EQ(a->LabelColor(), 2);
	EXPECT_EQ(b->LabelColor(), 5);
	EXPECT_EQ(a->QualityFlags(), uint32_t(4 | 8));
	EXPECT_EQ(b->QualityFlags(), uint32_t(4));
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
}

// #pragma mark - Refresh, particles, imports and the keyboard's quick settings

TEST_F(LayerWndCommandsTest, ABurstOfRefreshRequestsStartsOneTimerAndOneRefresh)
{
	AddLayer("A");
	OpenPanel();
	Send(LayerWnd::kExternalFilesUnchanged);
	const int32_t timer = fPanel->RenameTimer();
	EXPECT_NE(timer, 0);
	Send(LayerWnd::kExternalFilesUnchanged);
	Send(LayerWnd::kExternalFilesUnchanged);
	EXPECT_EQ(fPanel->RenameTimer(), timer);
	Advance(200);
	EXPECT_EQ(fPanel->RenameTimer(), 0);
}

TEST_F(LayerWndCommandsTest, TurningParticlesOffKeysTheRunningChannelAndTellsTheTimeline)
{
	auto* particles = AddLayer<ParticleLayer>("Particles");
	fDoc->SetSelLayer(particles, false, false);
	particles->SetCurFrame(0, false, false);
	OpenPanel();
	const bool before = particles->RunningTrack()->GetValue(0);
	const int32_t undo = fDoc->UndoPosition();
	fRecording->codes.clear();
	Send(LayerWnd::kToggleParticles);
	EXPECT_EQ(particles->RunningTrack()->GetValue(0), !before);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_NE(std::find(fRecording->codes.begin(), fRecording->codes.end(), 10116),
	    fRecording->codes.end());
	// The row menu names the next state.
	VD_Menu* menu = fPanel->ContextMenuForRow(particles, nullptr);
	EXPECT_TRUE(menu->ContainsMessage(LayerWnd::kToggleParticles));
	EXPECT_EQ(std::string(menu->ItemLabel(LayerWnd::kToggleParticles).Buffer()),
	    before ? "Turn Particles On" : "Turn Particles Off");
}

TEST_F(LayerWndCommandsTest, AnImportedSoundIsOneUndoStepWithTheWindows)
{
	AddLayer("Base");
	OpenPanel();
	const int32_t undo = fDoc->UndoPosition();
	// The main window takes the import's step, then hands the file over.
	fDoc->PrepUndo(static_cast<KovoLayer*>(nullptr), false);
	EXPECT_TRUE(fPanel->ImportAudioFile(LayerCmdTestWav(fFolder, "tone.wav").c_str()));
	ASSERT_EQ(fDoc->CountLayers(), 2);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	// The next new layer takes its own step again.
	fPanel->NewLayer(LayerWnd::kVectorLayer, nullptr);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 2);
}

TEST_F(LayerWndCommandsTest, QuickSettingsFromTheKeyboardOpenOverTheCurrentRow)
{
	KovoLayer* layer = AddLayer("Current");
	fDoc->SetSelLayer(layer, false, false);
	OpenPanel();
	Send(LayerWnd::kQuickSettingsCommand);
	LayerPopup* popup = fPanel->QuickSettingsPopup();
	ASSERT_NE(popup, nullptr);
	EXPECT_TRUE(popup->IsPopup());
	EXPECT_STREQ(popup->NameField()->Value(), "Current");
	popup->ClosePopup();
	Pump();
}

TEST_F(LayerWndCommandsTest, ClosingThePopupsReloadsThemAndLeavesTheDocumentAsItWas)
{
	KovoLayer* layer = AddLayer("Current");
	fDoc->SetSelLayer(layer, false, false);
	OpenPanel();
	Send(LayerWnd::kQuickSettingsCommand);
	LayerPopup* popup = fPanel->QuickSettingsPopup();
	ASSERT_NE(popup, nullptr);
	ASSERT_NE(popup->Window(), nullptr);
	fPanel->ShowTagsPopup(false);
	ASSERT_NE(fPanel->TagsPopup(), nullptr);
	ASSERT_NE(fPanel->TagsPopup()->Window(), nullptr);
	// A name typed but never applied is dropped: the pop-up is reloaded before it closes.
	popup->NameField()->SetValue("Typed", false, false);
	fDoc->ClearDirty();
	const int32_t undo = fDoc->UndoPosition();
	fPanel->ClosePopups();
	Pump();
	EXPECT_EQ(popup->Window(), nullptr);
	EXPECT_EQ(fPanel->TagsPopup()->Window(), nullptr);
	EXPECT_STREQ(layer->Name(), "Current");
	EXPECT_EQ(fDoc->UndoPosition(), undo);
	EXPECT_FALSE(fDoc->IsModified());
	// Nothing open: closing again is harmless.
	fPanel->ClosePopups();
}

// The Insert Text dialog as the Layers panel asks for it: the request is kept, the answer given.
struct LayerCmdTextDialog {
	static inline int32_t answer = VD_Dialog::MSG_OK;
	static inline int32_t flags = -1;
	static inline int32_t made = 0;
	static VD_Dialog* Make(const mainlayerdialog::Request& request)
	{
		flags = request.flags;
		made++;
		return new VD_Dialog("Insert Text", nullptr);
	}
	static int32_t Run(VD_Dialog* dialog)
	{
		delete dialog;
		return answer;
	}
};

TEST_F(LayerWndCommandsTest, ANewTextLayerComesOnlyAfterTheInsertTextDialogsOK)
{
	AddLayer("Base");
	OpenPanel();
	const int32_t before = fDoc->CountLayers();
	// Without the dialog nothing is made.
	Send(LayerWnd::kTextLayer);
	EXPECT_EQ(fDoc->CountLayers(), before);

	mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, &LayerCmdTextDialog::Make);
	MainLayer::SetDialogRunner(&LayerCmdTextDialog::Run);
	LayerCmdTextDialog::answer = VD_Dialog::MSG_CANCEL;
	Send(LayerWnd::kTextLayer);
	EXPECT_EQ(LayerCmdTextDialog::made, 1);
	EXPECT_EQ(LayerCmdTextDialog::flags, mainlayerdialog::kTextLayerMode);
	EXPECT_EQ(fDoc->CountLayers(), before);

	LayerCmdTextDialog::answer = VD_Dialog::MSG_OK;
	Send(LayerWnd::kTextLayer);
	mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, nullptr);
	MainLayer::SetDialogRunner(nullptr);
	ASSERT_EQ(fDoc->CountLayers(), before + 1);
	EXPECT_NE(dynamic_cast<TextLayer*>(fDoc->CurrentLayer()), nullptr);
}

TEST_F(LayerWndCommandsTest, AddressesThatNameNoLayerOfTheDocumentDoNothing)
{
	KovoLayer* layer = AddLayer("A");
	fDoc->SetSelLayer(layer, false, false);
	OpenPanel();
	fDoc->ClearDirty();
	auto* stranger = reinterpret_cast<KovoLayer*>(uintptr_t(0x1234));
	SendLayer(LayerWnd::kVisibilityClick, "layer", stranger);
	SendLayer(LayerWnd::kVisibilityAltClick, "layer", stranger);
	VD_Message label(LayerWnd::kLabelCellClick);
	label.SetPtr("layer", stranger);
	label.Set("mouse", "10 10");
	fPanel->HandleMessage(&label);
	SendLayer(LayerWnd::kFirstSwitchChild, "SwitchLayer", stranger);
	SendLayer(LayerWnd::kPanelsUpdate, "showLayer", stranger);
	EXPECT_TRUE(layer->IsVisible());
	EXPECT_EQ(fPanel->LabelMenuLayer(), nullptr);
	EXPECT_FALSE(fDoc->IsModified());
	// The label cell of a real row prepares its menu.
	label.SetPtr("layer", layer);
	fPanel->HandleMessage(&label);
	EXPECT_EQ(fPanel->LabelMenuLayer(), layer);
	fPanel->LabelColorMenu()->CloseWithSubmenus();
}

TEST_F(LayerWndCommandsTest, RevealInTheUnfilteredListClearsTheFilterAndSelectsTheLayer)
{
	auto* group = AddLayer<GroupLayer>("Group");
	KovoLayer* inside = AddLayer("Inside", group);
	AddLayer("Match");
	group->Expand(false);
	fDoc->SetSelLayer(inside, false, false);
	OpenPanel();
	fPanel->Table()->SetFilterText("Match");
	// A filtered list offers the reveal item instead of the Select Child Layers submenu.
	VD_Menu* menu = fPanel->ContextMenuForRow(group, nullptr);
	EXPECT_TRUE(menu->ContainsMessage(LayerWnd::kRevealUnfiltered));
	EXPECT_EQ(menu->FindSubmenu("Select Child Layers"), nullptr);
	Send(LayerWnd::kRevealUnfiltered);
	EXPECT_TRUE(fPanel->Table()->FilterText().IsEmpty());
	EXPECT_TRUE(group->IsExpanded());
	EXPECT_EQ(fDoc->CurrentLayer(), inside);
	EXPECT_GE(fPanel->Table()->VisibleIndexOfItem(inside), 0);
}

TEST_F(LayerWndCommandsTest, DuplicatingATextLayerTellsTheSettingsDialogFirst)
{
	auto* text = AddLayer<TextLayer>("Words");
	fDoc->SetSelLayer(text, false, false);
	OpenPanel();
	LayerCmdTestObserver told(LayerWnd::kTextLayersDuplicating);
	Send(LayerWnd::kDuplicateLayer);
	EXPECT_EQ(told.count, 1);
	// A text layer's name follows its text, so the copy's is the same.
	ASSERT_EQ(fDoc->CountLayers(), 2);
	EXPECT_NE(fDoc->CurrentLayer(), text);
	EXPECT_EQ(fDoc->CurrentLayer()->LayerType(), LT_TEXT);
	// A reference instead of a copy.
	fDoc->SetSelLayer(text, false, false);
	Send(LayerWnd::kReferenceLayer);
	EXPECT_EQ(fDoc->CountLayers(), 3);
	EXPECT_TRUE(fDoc->CurrentLayer()->IsReferencedLayer());
}
