// The Layer Settings pages each layer kind gets, and the Image page: movie settings, sampling,
// bone warping and the live toon preview, over still pictures and movies made for the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialogs/import/insertlayerdlog.h"
#include "dialogs/layersettings/layersettings_pages_fixture.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace {

class LayerSettingsImageTest : public LayerSettingsPagesTest {
protected:
	void SetUp() override
	{
		LayerSettingsPagesTest::SetUp();
		InitImageFiles();
	}
	std::string Still(const char* name)
	{
		VD_BaseImage image;
		MakeSolid(image, 8, 8, 0xFF808080);
		const std::string path = fDir.File(name);
		EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
		return path;
	}
	std::string Movie(const char* name, int32_t fps, bool withSound)
	{
		const std::string path = fDir.File(name);
		std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
		    "testsrc=size=32x24:rate=" + std::to_string(fps) + ":duration=1"};
		if (withSound)
			args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
		args.insert(args.end(), {"-c:v", "mpeg4"});
		if (withSound)
			args.insert(args.end(), {"-c:a", "aac"});
		args.push_back(path);
		EXPECT_TRUE(RunTool(args));
		return path;
	}
	ImageLayer* AddImage(const char* name, const std::string& source)
	{
		auto* layer = Add<ImageLayer>(name);
		layer->SetSourceImage(source.c_str());
		return layer;
	}

	MediaTempDir fDir;
};

} // namespace

// #pragma mark - Pages

TEST_F(LayerSettingsImageTest, EachLayerKindGetsItsMediaPages)
{
	auto* image = AddImage("image", Still("still.png"));
	auto* world = Add<GroupLayer>("world");
	world->EnablePhysics(50, true);
	auto* body = Add(std::make_unique<MeshLayer>(), world);
	body->SetName("body");
	auto* bones = Add<BoneLayer>("bones", world);
	auto* loose = Add(std::make_unique<MeshLayer>(), bones);
	loose->SetName("loose");
	auto* bound = Add(std::make_unique<MeshLayer>(), bones);
	bound->SetName("bound");
	bound->SetLayerParentBone(0);
	auto* outside = Add(std::make_unique<MeshLayer>());
	outside->SetName("outside");
	auto* swarm = Add<ParticleLayer>("swarm");
	auto* model = Add<Mesh3DLayer>("model");
	auto* sound = Add<AudioLayer>("sound");
	auto* toggle = Add<SwitchLayer>("toggle", world);

	struct Case {
		KovoLayer* layer;
		std::vector<const char*> has;
		std::vector<const char*> lacks;
	};
	const Case cases[] = {
	    {image, {"Image"}, {"Physics", "Audio", "3D Options", "Particles"}},
	    {world, {"Physics", "Masking"}, {"Image", "3D Options"}},
	    {body, {"Physics", "Vectors", "3D Options"}, {"Image"}},
	    {loose, {"3D Options"}, {"Physics"}},
	    {bound, {"Physics", "3D Options"}, {}},
	    {outside, {"3D Options"}, {"Physics"}},
	    {swarm, {"Particles"}, {"Physics", "Image"}},
	    {model, {"3D Options"}, {"Vectors", "Physics"}},
	    {sound, {"Audio"}, {"Shadows", "3D Options"}},
	    {toggle, {"Physics"}, {"Image"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.layer->Name());
		Select({c.layer});
		Open();
		for (const char* label : c.has)
			EXPECT_TRUE(HasTab(label)) << label;
		for (const char* label : c.lacks)
			EXPECT_FALSE(HasTab(label)) << label;
	}
	// The physics tab follows keys at any frame: without the "on" key there is none.
	world->EnablePhysics(50, false);
	Select({body});
	Open();
	EXPECT_FALSE(HasTab("Physics"));
}

// #pragma mark - Image page

TEST_F(LayerSettingsImageTest, AStillPictureDisablesTheMovieSettingsAndNeverGetsThem)
{
	auto* a = AddImage("a", Still("a.png"));
	auto* b = AddImage("b", Still("b.png"));
	Select({a, b});
	Open();
	for (VD_View* each : std::initializer_list<VD_View*> {fDialog->LoopMovieBox(),
	         fDialog->PlayBackwardsBox(), fDialog->PersistFirstBox(), fDialog->PersistLastBox(),
	         fDialog->PremultipliedBox(), fDialog->MovieFpsField()})
		EXPECT_FALSE(each->IsEnabled());
	EXPECT_STREQ(fDialog->MovieFpsField()->Value(), "0.00");
	ASSERT_NE(fDialog->ImageCopyAllBox(), nullptr);
	fDialog->ImageCopyAllBox()->SetValue(true, false, false);
	fDialog->PremultipliedBox()->SetValue(true, false, false);
	fDialog->LoopMovieBox()->SetValue(true, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_FALSE(a->PremultipliedMovie());
	EXPECT_FALSE(b->PremultipliedMovie());
	EXPECT_FALSE(b->MovieLooping());
}

TEST_F(LayerSettingsImageTest, AnImageSequenceCountsAsAnimated)
{
	std::string list;
	for (int32_t i = 0; i < 12; i++) {
		const std::string name = "frame" + std::to_string(100 + i) + ".png";
		list += (i > 0 ? "|" : "") + Still(name.c_str());
	}
	auto* sequence = AddImage("sequence", list);
	ASSERT_EQ(sequence->ImageList().Count(), 12);
	EXPECT_TRUE(LayerDlog::IsAnimatedImage(sequence));
	Select({sequence});
	Open();
	EXPECT_TRUE(fDialog->LoopMovieBox()->IsEnabled());
	EXPECT_TRUE(fDialog->PremultipliedBox()->IsEnabled());
	fDialog->LoopMovieBox()->SetValue(true, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(sequence->MovieLooping());
}

TEST_F(LayerSettingsImageTest, ToonValuesLoadAndApplyWithTheEdgeRule)
{
	auto* image = AddImage("image", Still("toon.png"));
	Select({image});
	Open();
	struct Case {
		const char* edge;
		int32_t minEdge;
		int32_t maxEdge;
	};
	const Case cases[] = {{"0", 0, 0}, {"10", 10, 14}, {"255", 255, 259}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.edge);
		fDialog->ToonEffectBox()->SetValue(true, false, false);
		Send(LayerDlog::kToonEffect);
		Type(fDialog->ToonField(0), c.edge);
		Type(fDialog->ToonField(5), "20");
		Send(LayerDlog::kApply);
		ImageLayer::ToonSettings toon;
		EXPECT_TRUE(image->HasToonEffect(&toon));
		EXPECT_EQ(toon.minEdge, c.minEdge);
		EXPECT_EQ(toon.maxEdge, c.maxEdge);
		// Validation held the quantization to 12.
		EXPECT_EQ(toon.quantize, 12);
		EXPECT_STREQ(fDialog->ToonField(0)->Value(), c.edge);
	}
}

TEST_F(LayerSettingsImageTest, TwoImageLayersUntouchedKeepTheirOwnValues)
{
	auto* a = AddImage("a", Still("a.png"));
	auto* b = AddImage("b", Still("b.png"));
	ImageLayer::ToonSettings bToon;
	bToon.saturation = -40;
	b->SetToonEffect(true, bToon);
	b->SetSamplingMode(SM_BILINEAR);
	b->SetQualityLevel(2);
	b->SetUnwrap(true);
	b->SetLayerParentBone(-3);
	Select({a, b});
	Open();
	ASSERT_TRUE(PressOK());
	ImageLayer::ToonSettings toon;
	EXPECT_TRUE(b->HasToonEffect(&toon));
	EXPECT_EQ(toon, bToon);
	EXPECT_EQ(b->SamplingMode(), SM_BILINEAR);
	EXPECT_EQ(b->QualityLevel(), 2);
	EXPECT_TRUE(b->IsUnwrapped());
	EXPECT_EQ(b->LayerParentBone(), -3);
	EXPECT_FALSE(a->HasToonEffect());
	EXPECT_FALSE(a->IsUnwrapped());

	// A changed value reaches both, and only that one.
	Open();
	fDialog->UnwrappedBox()->SetValue(true, false, false);
	fDialog->NearestSamplingBox()->SetValue(false, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(a->IsUnwrapped());
	EXPECT_EQ(a->SamplingMode(), SM_BILINEAR);
	EXPECT_EQ(b->QualityLevel(), 2);
	EXPECT_TRUE(b->HasToonEffect());
}

TEST_F(LayerSettingsImageTest, WarpUsingBonesKeepsABoneBindingAndReloadsBothWays)
{
	auto* image = AddImage("image", Still("bones.png"));
	image->SetLayerParentBone(2);
	Select({image});
	Open();
	EXPECT_FALSE(fDialog->ImageBoneWarpBox()->Value());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(image->LayerParentBone(), 2);

	image->SetLayerParentBone(-3);
	Reload();
	EXPECT_TRUE(fDialog->ImageBoneWarpBox()->Value());
	// Changed elsewhere (an undo, a script): the next load shows it, so OK keeps it.
	image->SetLayerParentBone(-1);
	Reload();
	EXPECT_FALSE(fDialog->ImageBoneWarpBox()->Value());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(image->LayerParentBone(), -1);

	fDialog->ImageBoneWarpBox()->SetValue(true, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(image->LayerParentBone(), -3);
}

TEST_F(LayerSettingsImageTest, TypingInSaturationPreviewsAtOnceAndCancelRestores)
{
	auto* image = AddImage("image", Still("look.png"));
	ImageLayer::ToonSettings loaded;
	loaded.saturation = 10;
	image->SetToonEffect(true, loaded);
	Select({image});
	Open();
	EXPECT_TRUE(image->IsToonPreview());
	EXPECT_STREQ(fDialog->ToonField(3)->Value(), "10");

	Type(fDialog->ToonField(3), "-200");
	Send(LayerDlog::kToonValue);
	ImageLayer::ToonSettings toon;
	ASSERT_TRUE(image->HasToonEffect(&toon));
	EXPECT_EQ(toon.saturation, -200);
	// Switching the effect off disables the fields and previews that too.
	fDialog->ToonEffectBox()->SetValue(false, false, false);
	Send(LayerDlog::kToonEffect);
	EXPECT_FALSE(image->HasToonEffect());
	EXPECT_FALSE(fDialog->ToonField(3)->IsEnabled());

	Send(VD_Dialog::MSG_CANCEL);
	EXPECT_TRUE(image->HasToonEffect(&toon));
	EXPECT_EQ(toon, loaded);
	EXPECT_FALSE(image->IsToonPreview());
}

TEST_F(LayerSettingsImageTest, AnAppliedPreviewIsOneUndoStepFromTheLoadedLook)
{
	auto* image = AddImage("image", Still("undo.png"));
	Select({image});
	Open();
	fDialog->ToonEffectBox()->SetValue(true, false, false);
	Send(LayerDlog::kToonEffect);
	Type(fDialog->ToonField(4), "50");
	Send(LayerDlog::kToonValue);
	EXPECT_TRUE(image->HasToonEffect());
	Send(LayerDlog::kApply);
	ImageLayer::ToonSettings toon;
	ASSERT_TRUE(image->HasToonEffect(&toon));
	EXPECT_EQ(toon.lightness, 50);
	// Apply loads again: the preview goes on.
	EXPECT_TRUE(image->IsToonPreview());

	fDoc->Undo();
	auto* restored = static_cast<ImageLayer*>(fDoc->LayerByName("image"));
	ASSERT_NE(restored, nullptr);
	EXPECT_FALSE(restored->HasToonEffect());
}

TEST_F(LayerSettingsImageTest, AnotherCurrentLayerPutsThePreviewedLookBack)
{
	auto* image = AddImage("image", Still("left.png"));
	auto* other = AddImage("other", Still("right.png"));
	Select({image});
	Open();
	fDialog->ToonEffectBox()->SetValue(true, false, false);
	Send(LayerDlog::kToonEffect);
	EXPECT_TRUE(image->HasToonEffect());
	Select({other});
	VD_Message changed(LayerDlog::kCurLayerChanged);
	changed.SetPtr("KovoDoc", fDoc.get());
	fDialog->HandleMessage(&changed);
	EXPECT_FALSE(image->HasToonEffect());
	EXPECT_FALSE(image->IsToonPreview());
	EXPECT_TRUE(other->IsToonPreview());
}

TEST_F(LayerSettingsImageTest, APickedSourceReplacesEverySelectedSourceAndFollowsTheName)
{
	const std::string first = Still("first.png");
	auto* a = AddImage("first.png", first);
	auto* b = AddImage("b", Still("b.png"));
	Select({a, b});
	Open();
	const std::string next = Still("next.png");
	SendPath(LayerDlog::kSetSourceImage, next);
	EXPECT_STREQ(fDialog->PendingSourceImage().Buffer(), next.c_str());
	EXPECT_STREQ(fDialog->NameField()->Value(), "next.png");
	EXPECT_FALSE(fDialog->LoopMovieBox()->IsEnabled());
	ASSERT_TRUE(PressOK());
	EXPECT_STREQ(a->SourceImage().Buffer(), next.c_str());
	EXPECT_STREQ(b->SourceImage().Buffer(), next.c_str());
	EXPECT_STREQ(a->Name(), "next.png");

	// A name typed by the user stays.
	Open();
	Type(fDialog->NameField(), "mine");
	SendPath(LayerDlog::kSetSourceImage, first);
	EXPECT_STREQ(fDialog->NameField()->Value(), "mine");
}

// A Photoshop file chosen as the source asks which of its layers to show: the row clicked in
// the list comes back as the source's layer reference; Cancel keeps the whole file.
TEST_F(LayerSettingsImageTest, APhotoshopSourceShowsTheLayerPickedFromIt)
{
	PsdTestFile file;
	file.width = 16;
	file.height = 8;
	for (const char* name : {"Back", "Eyes", "Front"}) {
		PsdTestLayer layer;
		layer.name = name;
		layer.channels
		    = {RawChannel(3, ""), RawChannel(0, ""), RawChannel(1, ""), RawChannel(2, "")};
		file.layers.push_back(layer);
	}
	const std::string psd = fDir.File("art.psd");
	{
		FILE* out = fopen(psd.c_str(), "wb");
		ASSERT_NE(out, nullptr);
		const std::string bytes = BuildPsd(file);
		ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
		fclose(out);
	}
	auto* image = AddImage("image", Still("first.png"));
	Select({image});

	// Answers the pick dialog once it runs: clicks row (the top row is the file's top layer),
	// then OK; row -1 cancels.
	const auto answerPick = [this](int32_t row, bool* shown) {
		fFake->InjectEvent([row, shown] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || window->modalDone)
					continue;
				for (int32_t i = 0; i < window->CountLayers(); i++) {
					auto* dialog = dynamic_cast<InsertLayerDlog*>(window->GetLayer(i));
					if (dialog == nullptr)
						continue;
					*shown = true;
					EXPECT_EQ(dialog->List()->CountEntries(), 3);
					// A row shown selected can be taken with OK at once; with none, OK waits.
					EXPECT_EQ(dialog->List()->FirstSelectedIndex() >= 0,
					    dialog->OKButton()->IsEnabled());
					if (row >= 0)
						dialog->List()->ClickEntry(row, 0);
					VD_Message end(row >= 0 ? VD_Dialog::MSG_OK : VD_Dialog::MSG_CANCEL);
					(void)dialog->HandleModalWindowMessage(&end, true);
					return;
				}
			}
		});
	};

	Open();
	bool shown = false;
	answerPick(1, &shown);
	SendPath(LayerDlog::kSetSourceImage, psd);
	ASSERT_TRUE(shown);
	const std::string picked = fDialog->PendingSourceImage().Buffer();
	ASSERT_EQ(picked.rfind(psd + "*", 0), 0u) << picked;
	ASSERT_EQ(picked.back(), '*');
	VD_PsdLayerInfo info;
	info.Decode(picked.substr(psd.size() + 1, picked.size() - psd.size() - 2).c_str());
	EXPECT_STREQ(info.path.Buffer(), "Eyes");
	EXPECT_EQ(info.layerIndex, 1);
	ASSERT_TRUE(PressOK());
	// The layer keeps the file and the reference of its layer apart.
	EXPECT_STREQ(image->SourceImage().Buffer(), psd.c_str());
	EXPECT_EQ(std::string(image->PsdLayerIdentifier().Buffer()),
	    picked.substr(psd.size() + 1, picked.size() - psd.size() - 2));

	Open();
	shown = false;
	answerPick(-1, &shown);
	SendPath(LayerDlog::kSetSourceImage, psd);
	ASSERT_TRUE(shown);
	EXPECT_STREQ(fDialog->PendingSourceImage().Buffer(), psd.c_str());
}

TEST_F(LayerSettingsImageTest, RevealingAMissingSourceWarnsOnce)
{
	auto* image = AddImage("image", fDir.File("gone.png"));
	Select({image});
	Open();
	const int32_t before = Alerts();
	Send(LayerDlog::kRevealSourceImage);
	EXPECT_EQ(Alerts(), before + 1);
	EXPECT_NE(AlertText().find("file was not found"), std::string::npos);
}

TEST_F(LayerSettingsImageTest, MovieRateShowsTheOwnRateAndAClearedFieldRestoresIt)
{
	const std::string movie = Movie("clip.mp4", 24, false);
	auto* a = AddImage("a", movie);
	auto* b = AddImage("b", movie);
	ASSERT_TRUE(a->IsMovieLayer());
	b->SetMovieFps(40.0f);
	Select({a, b});
	Open();
	EXPECT_STREQ(fDialog->MovieFpsField()->Value(), "24.00");
	EXPECT_TRUE(fDialog->MovieFpsField()->IsEnabled());
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(a->MovieFps(), 24.0f);
	EXPECT_FLOAT_EQ(b->MovieFps(), 40.0f);

	Open();
	Type(fDialog->MovieFpsField(), "12");
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(a->MovieFps(), 12.0f);
	EXPECT_FLOAT_EQ(b->MovieFps(), 12.0f);

	Open();
	Type(fDialog->MovieFpsField(), "");
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(a->MovieFps(), 24.0f);
	EXPECT_FLOAT_EQ(b->MovieFps(), 24.0f);
}

TEST_F(LayerSettingsImageTest, AMovieWithSoundGetsTheAudioPageWithoutSourceButtons)
{
	auto* movie = AddImage("movie", Movie("voice.mp4", 25, true));
	ASSERT_TRUE(movie->HasMovieSoundTrack());
	ASSERT_TRUE(LayerDlog::HasOwnSound(movie));
	fDoc->SetCurFrame(6);
	Select({movie});
	Open();
	EXPECT_TRUE(HasTab("Image"));
	EXPECT_TRUE(HasTab("Audio"));
	EXPECT_NE(fDialog->PageOf(LayerDlog::kAudio), nullptr);
	EXPECT_EQ(fDialog->SourceAudioButton(), nullptr);
	EXPECT_EQ(fDialog->RevealAudioButton(), nullptr);
	Type(fDialog->AudioLevelField(), "0.5");
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(movie->fAudioLevel.HasKey(movie->CurFrame()));
	EXPECT_FLOAT_EQ(movie->fAudioLevel.GetValue(movie->CurFrame()), 0.5f);
}

TEST_F(LayerSettingsImageTest, AnUndoneBoneWarpShowsUncheckedAgain)
{
	auto* image = AddImage("image", Still("undone.png"));
	// Image layers start out warped by the bones.
	image->SetLayerParentBone(-1);
	Select({image});
	Open();
	fDialog->ImageBoneWarpBox()->SetValue(true, false, false);
	Send(LayerDlog::kApply);
	EXPECT_EQ(image->LayerParentBone(), -3);
	EXPECT_TRUE(fDialog->ImageBoneWarpBox()->Value());
	fDoc->Undo();
	Reload();
	auto* restored = fDoc->LayerByName("image");
	ASSERT_EQ(fDialog->Layer(), restored);
	EXPECT_FALSE(fDialog->ImageBoneWarpBox()->Value());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(restored->LayerParentBone(), -1);
}

TEST_F(LayerSettingsImageTest, TheSmartWarpMenuOffersTheTopLevelAfterTheEnclosingGroups)
{
	auto* group = Add<GroupLayer>("group");
	auto quad = [](const char* name) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name);
		const std::vector<VD_Vector2> square = {VD_Vector2(-1.0f, -1.0f), VD_Vector2(1.0f, -1.0f),
		    VD_Vector2(1.0f, 1.0f), VD_Vector2(-1.0f, 1.0f)};
		AddMeshShape(*layer->Mesh(), AddMeshPolygon(*layer->Mesh(), square, true), true);
		return layer;
	};
	auto* top = Add(quad("top"));
	auto* inside = Add(quad("inside"), group);
	auto* image = Add<ImageLayer>("image", group);
	image->SetSourceImage(Still("warped.png").c_str());
	Select({image});
	Open();
	VD_Menu* menu = fDialog->ImageSmartWarpMenu()->Menu();
	std::vector<std::string> items;
	for (int32_t i = 0; i < menu->CountItems(); i++)
		items.emplace_back(menu->ItemLabelAt(i).Buffer());
	const std::vector<std::string> expected = {"None", "inside", "top"};
	EXPECT_EQ(items, expected);
	Choose(fDialog->ImageSmartWarpMenu(), LayerDlog::kSmartWarpFirst + 1);
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(image->GetDistortionMeshLayer(), top);
	EXPECT_TRUE(top->IsEditOnly());
	EXPECT_FALSE(inside->IsEditOnly());
}

TEST_F(LayerSettingsImageTest, ComingBackToTheDialogPreviewsItsToonValuesAgain)
{
	auto* image = AddImage("image", Still("again.png"));
	Select({image});
	Open();
	fDialog->ToonEffectBox()->SetValue(true, false, false);
	Type(fDialog->ToonField(2), "77");
	// Typed without its message: nothing previewed yet.
	EXPECT_FALSE(image->HasToonEffect());
	fDialog->WindowActivated();
	ImageLayer::ToonSettings toon;
	ASSERT_TRUE(image->HasToonEffect(&toon));
	EXPECT_EQ(toon.black, 77);
}
