// The Layers panel's conversions: a group into a bone or switch layer, an image sequence into a
// switch layer of its images and a text layer into a vector layer, each one undo step that puts
// the new layer in the old one's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layerwnd_panel_fixture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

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
	// Small pictures "img1.png" to "img<count>.png", as a "|"-joined sequence.
	std::string WriteSequence(int32_t count)
	{
		InitImageFiles();
		std::string list;
		for (int32_t i = 1; i <= count; i++) {
			VD_BaseImage image;
			EXPECT_EQ(image.Allocate(4, 4, 32), 0);
			const std::string path = fFolder.File("img" + std::to_string(i) + ".png");
			EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
			list += (i > 1 ? "|" : "") + path;
		}
		return list;
	}
	ImageLayer* AddSequence(const char* name, int32_t count, GroupLayer* parent = nullptr)
	{
		auto* image = AddLayer<ImageLayer>(name, parent);
		image->SetSourceImage(WriteSequence(count).c_str());
		return image;
	}
	// The switch layer made in the image layer's place: the current layer.
	SwitchLayer* Made() const
	{
		KovoLayer* layer = fDoc->CurrentLayer();
		return layer != nullptr && layer->LayerType() == LT_SWITCH
		    ? static_cast<SwitchLayer*>(layer)
		    : nullptr;
	}
	// The frames of the switch channel's keys after frame 0.
	static std::vector<int32_t> KeyFrames(SwitchLayer* made)
	{
		std::vector<int32_t> frames;
		AnimString* values = made->SwitchValues();
		for (int32_t i = 0; i < values->CountKeys(); i++) {
			if (values->GetKeyWhen(i) > 0)
				frames.push_back(values->GetKeyWhen(i));
		}
		return frames;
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

TEST_F(LayerWndConvertTest, TenSequenceImagesBecomeTenChildrenKeyedOneToTenInOneUndoStep)
{
	AddLayer("Below");
	ImageLayer* image = AddSequence("Walk", 10);
	image->SetSamplingMode(SM_BILINEAR);
	image->SetQualityLevel(3);
	image->SetUnwrap(true);
	image->SetLayerParentBone(2);
	ImageLayer::ToonSettings toon;
	toon.quantize = 4;
	image->SetToonEffect(true, toon);
	AddLayer("Above");
	OpenPanel();
	fDoc->SetSelLayer(image, false, false);
	fDoc->Refresh(3, false, false);
	const int32_t position = fDoc->UndoPosition();

	Send(LayerWnd::kConvertToSwitch);
	SwitchLayer* made = Made();
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->Name(), "Walk");
	EXPECT_EQ(fDoc->CountLayers(), 3);
	EXPECT_EQ(fDoc->Layer(1), made);
	EXPECT_EQ(fDoc->CurFrame(), 3);
	EXPECT_EQ(fDoc->UndoPosition(), position + 1);
	EXPECT_TRUE(fDoc->IsModified());
	ASSERT_EQ(made->CountLayers(), 10);
	// The first image is the top child, each later one below the earlier ones.
	EXPECT_STREQ(made->Layer(9)->Name(), "img1.png");
	EXPECT_STREQ(made->Layer(0)->Name(), "img10.png");
	EXPECT_EQ(KeyFrames(made), (std::vector<int32_t> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
	for (int32_t f = 1; f <= 10; f++) {
		const std::string name = "img" + std::to_string(f) + ".png";
		EXPECT_STREQ(made->GetValue(f), name.c_str()) << f;
		EXPECT_STREQ(made->ActiveChildAt(f)->Name(), name.c_str()) << f;
	}
	for (int32_t i = 0; i < made->CountLayers(); i++) {
		ASSERT_EQ(made->Layer(i)->LayerType(), LT_IMAGE);
		auto* child = static_cast<ImageLayer*>(made->Layer(i));
		EXPECT_EQ(child->ImageList().Count(), 0);
		EXPECT_EQ(
		    std::string(child->SourceImage().Buffer()), fFolder.File(std::string(child->Name())));
		EXPECT_EQ(child->SamplingMode(), SM_BILINEAR);
		EXPECT_EQ(child->QualityLevel(), 3);
		EXPECT_TRUE(child->IsUnwrapped());
		EXPECT_EQ(child->LayerParentBone(), 2);
		ImageLayer::ToonSettings copied;
		EXPECT_TRUE(child->HasToonEffect(&copied));
		EXPECT_EQ(copied, toon);
	}
	// Neither looping nor kept on its last image: hidden after it.
	EXPECT_TRUE(made->fVisibility.GetValue(10));
	EXPECT_FALSE(made->fVisibility.GetValue(11));

	fDoc->Undo();
	ASSERT_EQ(fDoc->CountLayers(), 3);
	ASSERT_EQ(fDoc->Layer(1)->LayerType(), LT_IMAGE);
	EXPECT_EQ(static_cast<ImageLayer*>(fDoc->Layer(1))->ImageList().Count(), 10);
}

TEST_F(LayerWndConvertTest, AnOffsetSequenceStartsLaterHiddenBeforeOrShowingItsFirstImage)
{
	struct Case {
		bool persistFirst;
		bool looping;
	};
	for (const Case one : {Case {false, false}, Case {true, false}, Case {false, true}}) {
		SCOPED_TRACE(testing::Message()
		    << "persist first " << one.persistFirst << ", looping " << one.looping);
		fDoc = std::make_unique<KovoDoc>();
		ImageLayer* image = AddSequence("Run", 10);
		image->SetTimingOffset(-4);
		image->SetPersistFrames(one.persistFirst, false);
		image->SetMovieLooping(one.looping);
		OpenPanel();
		fDoc->SetSelLayer(image, false, false);

		Send(LayerWnd::kConvertToSwitch);
		SwitchLayer* made = Made();
		ASSERT_NE(made, nullptr);
		ASSERT_EQ(made->CountLayers(), 10);
		std::vector<int32_t> keys {5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
		if (one.persistFirst)
			keys.insert(keys.begin(), 1);
		EXPECT_EQ(KeyFrames(made), keys);
		EXPECT_STREQ(made->GetValue(5), "img1.png");
		EXPECT_STREQ(made->GetValue(14), "img10.png");
		for (int32_t f = 1; f <= 4; f++) {
			EXPECT_EQ(made->fVisibility.GetValue(f), one.persistFirst) << f;
			if (one.persistFirst) {
				EXPECT_STREQ(made->GetValue(f), "img1.png") << f;
			}
		}
		EXPECT_TRUE(made->fVisibility.GetValue(5));
		InterpSetting interp;
		made->SwitchValues()->GetKeyInterp(14, interp);
		if (one.looping) {
			// The last key cycles back to the first key's frame.
			EXPECT_EQ(interp.interpMode, INTERP_CYCLE);
			EXPECT_FLOAT_EQ(interp.val1, 0.0f);
			EXPECT_FLOAT_EQ(interp.val2, 5.0f);
			EXPECT_TRUE(made->fVisibility.GetValue(15));
		} else {
			EXPECT_NE(interp.interpMode, INTERP_CYCLE);
			EXPECT_FALSE(made->fVisibility.GetValue(15));
		}
		ClosePanel();
	}
}

TEST_F(LayerWndConvertTest, ASequenceHoldingEachImageTwoFramesGetsOneChildPerChange)
{
	ImageLayer* image = AddSequence("Slow", 5);
	fDoc->SetFps(24.0f);
	ASSERT_EQ(image->LoadImage(32, fDoc.get()), 0);
	image->SetMovieFps(12.0f);
	image->SetPersistFrames(false, true);
	ASSERT_EQ(image->MovieDuration(), 10);
	std::vector<std::string> shown;
	for (int32_t f = 1; f <= 10; f++) {
		fDoc->Refresh(f, false, false);
		const int32_t index = std::min(std::max(image->SequenceFrameIndex(), 0), 4);
		shown.push_back("img" + std::to_string(index + 1) + ".png");
	}
	fDoc->Refresh(0, false, false);
	OpenPanel();
	fDoc->SetSelLayer(image, false, false);

	Send(LayerWnd::kConvertToSwitch);
	SwitchLayer* made = Made();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->CountLayers(), 5);
	EXPECT_EQ(KeyFrames(made).size(), 5u);
	for (int32_t f = 1; f <= 10; f++)
		EXPECT_EQ(std::string(made->GetValue(f)), shown[size_t(f - 1)]) << f;
	// Kept on its last image: no key hides it.
	EXPECT_TRUE(made->fVisibility.GetValue(30));
	EXPECT_EQ(made->fVisibility.CountKeys(), 1);
}

TEST_F(LayerWndConvertTest, ASequenceInsideAGroupIsReplacedInTheSameGroup)
{
	auto* outer = AddLayer<GroupLayer>("Outer");
	AddLayer("First", outer);
	ImageLayer* image = AddSequence("Blink", 3, outer);
	AddLayer("Last", outer);
	OpenPanel();
	fDoc->SetSelLayer(image, false, false);

	Send(LayerWnd::kConvertToSwitch);
	ASSERT_NE(Made(), nullptr);
	EXPECT_EQ(Made()->Parent(), outer);
	EXPECT_EQ(LayerConvertChildren(outer), (std::vector<std::string> {"First", "Blink", "Last"}));
	EXPECT_EQ(fDoc->CountLayers(), 1);
}

TEST_F(LayerWndConvertTest, AnImageLayerWithoutASequenceIsLeftAlone)
{
	ImageLayer* still = AddLayer<ImageLayer>("Still");
	const std::string list = WriteSequence(1);
	still->SetSourceImage(list.c_str());
	OpenPanel();
	fDoc->SetSelLayer(still, false, false);
	const int32_t position = fDoc->UndoPosition();
	Send(LayerWnd::kConvertToSwitch);
	EXPECT_EQ(fDoc->Layer(0), still);
	EXPECT_EQ(fDoc->UndoPosition(), position);
}
