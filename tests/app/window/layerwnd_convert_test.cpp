// The Layers panel's conversions: a group into a bone or switch layer and a text layer into a
// vector layer, each one undo step that puts the new layer in the old one's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layerwnd_panel_fixture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"

namespace {

std::vector<std::string> LayerConvertChildren(const GroupLayer* group)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < group->CountLayers(); i++)
		names.emplace_back(group->Layer(i)->Name());
	return names;
}

class LayerWndConvertTest : public LayerWndPanelFixture {
protected:
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
		Pump();
	}
};

} // namespace

TEST_F(LayerWndConvertTest, AGroupBecomesABoneLayerKeepingNameUuidAndChildrenAndUndoRestoresIt)
{
	AddLayer("Below");
	auto* group = AddLayer<GroupLayer>("Arm");
	AddLayer("Above");
	for (const char* name : {"upper", "lower", "hand"})
		AddLayer(name, group);
	const std::string uuid = group->UUID();
	const std::vector<std::string> children = LayerConvertChildren(group);
	OpenPanel();
	fDoc->SetSelLayer(group, false, false);

	Send(LayerWnd::kConvertToBone);
	ASSERT_EQ(fDoc->CountLayers(), 3);
	KovoLayer* made = fDoc->CurrentLayer();
	ASSERT_NE(made, nullptr);
	ASSERT_EQ(made->LayerType(), LT_BONE);
	EXPECT_EQ(fDoc->Layer(1), made);
	EXPECT_STREQ(made->Name(), "Arm");
	EXPECT_EQ(made->UUID(), uuid);
	EXPECT_EQ(LayerConvertChildren(static_cast<GroupLayer*>(made)), children);
	EXPECT_TRUE(static_cast<BoneLayer*>(made)->IsGrandpaBone());

	fDoc->Undo();
	ASSERT_EQ(fDoc->CountLayers(), 3);
	KovoLayer* back = fDoc->Layer(1);
	EXPECT_EQ(back->LayerType(), LT_GROUP);
	EXPECT_STREQ(back->Name(), "Arm");
	EXPECT_EQ(LayerConvertChildren(static_cast<GroupLayer*>(back)), children);
}

TEST_F(LayerWndConvertTest, ABoneLayerInsideAGroupBecomesASwitchInTheSamePlace)
{
	auto* outer = AddLayer<GroupLayer>("Outer");
	AddLayer("First", outer);
	auto* bone = AddLayer<BoneLayer>("Mouths", outer);
	AddLayer("Last", outer);
	AddLayer("ah", bone);
	AddLayer("oh", bone);
	OpenPanel();
	fDoc->SetSelLayer(bone, false, false);

	Send(LayerWnd::kConvertToSwitch);
	ASSERT_EQ(outer->CountLayers(), 3);
	KovoLayer* made = outer->Layer(1);
	ASSERT_EQ(made->LayerType(), LT_SWITCH);
	EXPECT_EQ(fDoc->CurrentLayer(), made);
	EXPECT_STREQ(made->Name(), "Mouths");
	EXPECT_EQ(LayerConvertChildren(static_cast<GroupLayer*>(made)),
	    (std::vector<std::string>{"ah", "oh"}));
	EXPECT_EQ(LayerConvertChildren(outer), (std::vector<std::string>{"First", "Mouths", "Last"}));
}

TEST_F(LayerWndConvertTest, OtherKindsAreLeftAlone)
{
	KovoLayer* vector = AddLayer("Shape");
	OpenPanel();
	fDoc->SetSelLayer(vector, false, false);
	for (int32_t code : {LayerWnd::kConvertToBone, LayerWnd::kConvertToSwitch,
	         LayerWnd::kConvertToVector}) {
		Send(code);
		ASSERT_EQ(fDoc->CountLayers(), 1);
		EXPECT_EQ(fDoc->Layer(0), vector);
	}
}

TEST_F(LayerWndConvertTest, ATextLayerBecomesAVectorLayerWithoutTheWireframeFlag)
{
	auto* text = AddLayer<TextLayer>("Title");
	text->TextMeshLayer()->SetQualityFlags(KovoLayer::kDefaultQualityFlags);
	// A text layer's name follows its text.
	const std::string name = text->Name();
	OpenPanel();
	fDoc->SetSelLayer(text, false, false);

	Send(LayerWnd::kConvertToVector);
	ASSERT_EQ(fDoc->CountLayers(), 1);
	KovoLayer* made = fDoc->Layer(0);
	ASSERT_EQ(made->LayerType(), LT_VECTOR);
	EXPECT_EQ(fDoc->CurrentLayer(), made);
	EXPECT_EQ(made->Name(), name);
	EXPECT_EQ(made->QualityFlags() & LDQ_WIREFRAME, 0u);
	EXPECT_NE(made->QualityFlags() & ~uint32_t(LDQ_WIREFRAME), 0u);

	fDoc->Undo();
	ASSERT_EQ(fDoc->CountLayers(), 1);
	EXPECT_EQ(fDoc->Layer(0)->LayerType(), LT_TEXT);
}
