#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

std::unique_ptr<KovoDoc> BuildTestDocument()
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(640, 480);
	document->SetFps(24.0f);
	return document;
}

std::unique_ptr<KovoDoc> BuildTestNamedDoc(const char* path, const std::vector<const char*>& names)
{
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	document->SetFilePath(path);
	for (const char* name : names) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name);
		document->AddLayer(std::move(layer));
	}
	return document;
}

void BuildTestEachLayer(KovoLayer* layer, const std::function<void(KovoLayer*)>& visit)
{
	visit(layer);
	if (layer->IsGroupType()) {
		auto* group = static_cast<GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			BuildTestEachLayer(group->Layer(i), visit);
	}
}

// The state JSON without the uuids, which are new for every layer made.
std::string BuildTestJson(KovoDoc& document)
{
	static const std::regex uuid("\"([A-Za-z_]*uuid[A-Za-z_]*)\":\"[^\"]*\"", std::regex::icase);
	return std::regex_replace(DocumentStateJson(document), uuid, "\"$1\":\"\"");
}

bool BuildTestFinite(const VD_Vector2& p)
{
	return std::isfinite(p.x) && std::isfinite(p.y);
}

// Every point, bone key and layer transform of the built layers, at frame 0 and over the walk.
void BuildTestExpectFinite(KovoLayer* top, const std::string& what)
{
	int32_t bad = 0;
	BuildTestEachLayer(top, [&bad](KovoLayer* layer) {
		for (int32_t f : {0, 3, 6, 9, 12, 18, 24, 30}) {
			const VD_Vector3 t = layer->fTranslation.GetValue(f);
			const VD_Vector3 s = layer->fScale.GetValue(f);
			if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)
			    || !std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)
			    || !std::isfinite(layer->fRotationZ.GetValue(f)))
				bad++;
		}
		if (layer->LayerType() == LT_VECTOR) {
			K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
			for (int32_t i = 0; i < mesh->CountPoints(); i++) {
				K_Point* point = mesh->Point(i);
				for (int32_t k = 0; k < point->fAnimPos.CountKeys(); k++)
					if (!BuildTestFinite(point->fAnimPos.GetValue(point->fAnimPos.GetKeyWhen(k))))
						bad++;
				if (!std::isfinite(point->fWidth.GetValue(0)))
					bad++;
			}
			for (int32_t i = 0; i < mesh->CountShapes(); i++)
				if (!std::isfinite(mesh->Shape(i)->fMyStyle.fLineWidth))
					bad++;
		}
		if (layer->IsBoneType()) {
			K_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
			for (int32_t b = 0; b < skeleton->CountBones(); b++) {
				K_Bone* bone = skeleton->Bone(b);
				if (!std::isfinite(bone->fLength))
					bad++;
				for (int32_t k = 0; k < bone->fAnimAngle.CountKeys(); k++)
					if (!std::isfinite(bone->fAnimAngle.GetValue(bone->fAnimAngle.GetKeyWhen(k))))
						bad++;
				for (int32_t k = 0; k < bone->fAnimPos.CountKeys(); k++)
					if (!BuildTestFinite(bone->fAnimPos.GetValue(bone->fAnimPos.GetKeyWhen(k))))
						bad++;
				for (int32_t c = 0; c < 16; c++)
					if (!std::isfinite(bone->fRestMatrix.fM[c]))
						bad++;
			}
		}
	});
	EXPECT_EQ(bad, 0) << what;
}

void BuildTestRangedValues(CharacterGenerator& gen, const std::function<void(RangedValue&)>& set)
{
	for (RangedValue* v : {&gen.Scale, &gen.HeadHeight, &gen.TorsoHeight, &gen.LegLength,
	         &gen.ArmLength, &gen.ShoulderWidth, &gen.BellyWidth, &gen.HipWidth, &gen.FootLength,
	         &gen.HandLength, &gen.ArmWidth, &gen.LegWidth, &gen.ArmMuscles, &gen.LegMuscles,
	         &gen.TopHeadScale, &gen.MiddleHeadScale, &gen.BottomHeadScale, &gen.NeckWidth,
	         &gen.FacialHorizontalCorrection, &gen.FacialVerticalCorrection, &gen.MouthSize,
	         &gen.MouthHeight, &gen.EyeSize, &gen.EyeHeight, &gen.EyeSpacing, &gen.NoseSize,
	         &gen.NoseHeight, &gen.HeadPropSize, &gen.HeadPropHeight, &gen.StepsPerSecond,
	         &gen.StepDistance, &gen.StepHeight, &gen.ArmSwing, &gen.TorsoBend})
		set(*v);
}

} // namespace

TEST(CharacterBuildDriver, OkCallBuildsFiveViewsUnderOneSwitch)
{
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	auto waveDoc = BuildTestNamedDoc("/tmp/actions/Wave.kovo", {});
	auto jumpDoc = BuildTestNamedDoc("/tmp/actions/Jump.kovoproj", {});
	const std::vector<KovoDoc*> actions = {waveDoc.get(), jumpDoc.get()};
	CharacterGenerator gen;
	gen.ApplyStockPreset(CharacterGenerator::kPresetBoySpiky);
	gen.ActionDoc = nullptr;
	KovoLayer* top = gen.BuildCharacter(document.get(), true, 0, true, false, true, &actions);
	ASSERT_NE(top, nullptr);
	ASSERT_EQ(top->LayerType(), LT_SWITCH);
	EXPECT_STREQ(top->Name(), "Boy");
	ASSERT_EQ(document->CountLayers(), 1);
	EXPECT_EQ(document->Layer(0), top);
	auto* toggle = static_cast<SwitchLayer*>(top);
	EXPECT_TRUE(toggle->IsExpanded());
	EXPECT_FLOAT_EQ(toggle->Origin().y, -gen.fLegShare);
	const std::vector<std::string> want = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
	ASSERT_EQ(toggle->CountLayers(), 5);
	for (int32_t i = 0; i < 5; i++) {
		KovoLayer* view = toggle->Layer(i);
		EXPECT_EQ(view->LayerType(), LT_BONE);
		EXPECT_EQ(view->Name(), want[static_cast<size_t>(i)]);
		for (const char* action : {"Walk", "Wave", "Jump"})
			EXPECT_TRUE(view->HasAction(action)) << want[static_cast<size_t>(i)] << " " << action;
		// Back in the main timeline after the build.
		EXPECT_STREQ(view->CurrentAction(), "");
		EXPECT_NE(static_cast<BoneLayer*>(view)->Skeleton()->BoneByName("Head"), nullptr);
	}
	EXPECT_STREQ(toggle->SwitchValues()->GetValue(0), "Front 3/4");
	EXPECT_FLOAT_EQ(toggle->fScale.GetValue(0).x, gen.Scale.value);
}

TEST(CharacterBuildDriver, SingleViewsAndTheSwitchFlag)
{
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	CharacterGenerator gen;
	gen.ApplyStockPreset(CharacterGenerator::kPresetBoySpiky);
	KovoLayer* bare = gen.BuildCharacter(
	    document.get(), true, CharacterGenerator::kViewFront, true, false, false, nullptr);
	ASSERT_NE(bare, nullptr);
	EXPECT_EQ(bare->LayerType(), LT_BONE);
	EXPECT_STREQ(bare->Name(), "Boy - Front");

	KovoLayer* wrapped = gen.BuildCharacter(
	    document.get(), true, CharacterGenerator::kViewSide, true, false, true, nullptr);
	ASSERT_NE(wrapped, nullptr);
	ASSERT_EQ(wrapped->LayerType(), LT_SWITCH);
	auto* toggle = static_cast<SwitchLayer*>(wrapped);
	ASSERT_EQ(toggle->CountLayers(), 1);
	EXPECT_STREQ(toggle->Layer(0)->Name(), "Side");
	EXPECT_STREQ(toggle->SwitchValues()->GetValue(0), "Side");
}

TEST(CharacterBuildDriver, WalkInTheMainTimelineMakesNoWalkAction)
{
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	CharacterGenerator gen;
	KovoLayer* top = gen.BuildCharacter(document.get(), false, 0, true, true, true, nullptr);
	ASSERT_NE(top, nullptr);
	auto* toggle = static_cast<SwitchLayer*>(top);
	for (int32_t i = 0; i < toggle->CountLayers(); i++) {
		auto* view = static_cast<BoneLayer*>(toggle->Layer(i));
		EXPECT_FALSE(view->HasAction("Walk"));
		const K_Bone* thigh = view->Skeleton()->Bone(gen.fBoneIndex[CharacterGenerator::kThighL]);
		EXPECT_GT(thigh->fAnimAngle.CountKeys(), 1) << view->Name();
	}
	EXPECT_FALSE(toggle->HasAction("Walk"));
}

TEST(CharacterBuildDriver, PlacementAtTheBottomOrAfterTheSelectedLayer)
{
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	auto existing = std::make_unique<MeshLayer>();
	existing->SetName("Existing");
	document->AddLayer(std::move(existing));
	CharacterGenerator gen;
	KovoLayer* first = gen.BuildCharacter(document.get(), true, 1, false, false, false, nullptr);
	ASSERT_EQ(document->CountLayers(), 2);
	EXPECT_EQ(document->Layer(0), first);
	EXPECT_EQ(first->Parent(), nullptr);
	EXPECT_EQ(first->Document(), document.get());

	auto group = std::make_unique<GroupLayer>();
	GroupLayer* folder = group.get();
	folder->AddLayer(std::make_unique<MeshLayer>(), true);
	folder->AddLayer(std::make_unique<MeshLayer>(), true);
	document->AddLayer(std::move(group));
	KovoLayer* inner = folder->Layer(0);
	document->SetSelLayer(inner, false, false);
	KovoLayer* second = gen.BuildCharacter(document.get(), true, 2, false, false, false, nullptr);
	ASSERT_EQ(folder->CountLayers(), 3);
	EXPECT_EQ(folder->Layer(1), second);
	EXPECT_EQ(document->CountLayers(), 3);
}

TEST(CharacterBuildDriver, CreatureViewsHaveNoHeadBone)
{
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	CharacterGenerator gen;
	gen.ApplyStockPreset(CharacterGenerator::kPresetCreature);
	auto* toggle = static_cast<SwitchLayer*>(
	    gen.BuildCharacter(document.get(), true, 0, true, false, true, nullptr));
	ASSERT_EQ(toggle->CountLayers(), 5);
	for (int32_t i = 0; i < 5; i++) {
		K_Skeleton* skeleton = static_cast<BoneLayer*>(toggle->Layer(i))->Skeleton();
		EXPECT_EQ(skeleton->BoneByName("Head"), nullptr);
		EXPECT_NE(skeleton->BoneByName("Torso"), nullptr);
	}
}

TEST(CharacterBuildDriver, HeadDocumentFacePartsClearTheSeparateOnes)
{
	struct Case {
		const char* layer;
		bool mouth;
		bool nose;
		bool eyes;
	};
	const Case cases[] = {{" Eyes ", true, true, false}, {"eyes", true, true, true},
	    {"Mouth", false, true, true}, {"\tNose", true, false, true}};
	auto parts = BuildTestNamedDoc("/tmp/parts/Face.kovo", {"Front"});
	for (const Case& c : cases) {
		auto head = BuildTestNamedDoc("/tmp/parts/Head.kovo", {"Front", c.layer});
		std::unique_ptr<KovoDoc> document = BuildTestDocument();
		CharacterGenerator gen;
		gen.HeadDoc = head.get();
		gen.MouthDoc = parts.get();
		gen.NoseDoc = parts.get();
		gen.EyesDoc = parts.get();
		gen.BuildCharacter(document.get(), true, 1, false, false, false, nullptr);
		EXPECT_EQ(gen.MouthDoc != nullptr, c.mouth) << c.layer;
		EXPECT_EQ(gen.NoseDoc != nullptr, c.nose) << c.layer;
		EXPECT_EQ(gen.EyesDoc != nullptr, c.eyes) << c.layer;
		EXPECT_EQ(head->CountLayers(), 2);
	}
}

TEST(CharacterBuildDriver, ScaleCompensationDoublesOutlinesAtHalfScale)
{
	float widths[2] = {};
	for (int32_t i = 0; i < 2; i++) {
		std::unique_ptr<KovoDoc> document = BuildTestDocument();
		CharacterGenerator gen;
		gen.LineWidth = 2.0f;
		gen.Scale.value = 0.5f;
		gen.ScaleCompensation = i == 1;
		gen.BuildCharacter(document.get(), true, 1, false, false, false, nullptr);
		MeshLayer* torso = gen.fPart[CharacterGenerator::kSlotTorso];
		ASSERT_NE(torso, nullptr);
		widths[i] = torso->Mesh()->Shape(0)->fMyStyle.fLineWidth;
	}
	EXPECT_FLOAT_EQ(widths[0], 2.0f / 480.0f);
	EXPECT_FLOAT_EQ(widths[1], 2.0f * widths[0]);
}

TEST(CharacterBuildDriver, SameDescriptionGivesTheSameDocument)
{
	std::string texts[2];
	for (std::string& text : texts) {
		// Every new layer draws its random number from the process-wide sequence.
		SeedRand15(4711);
		std::unique_ptr<KovoDoc> document = BuildTestDocument();
		CharacterGenerator gen;
		gen.ApplyStockPreset(CharacterGenerator::kPresetBoySpiky);
		gen.BuildCharacter(document.get(), true, 0, true, false, true, nullptr);
		text = BuildTestJson(*document);
	}
	EXPECT_GT(texts[0].size(), 1000u);
	EXPECT_TRUE(texts[0] == texts[1]);
	if (texts[0] != texts[1]) {
		size_t at = 0;
		while (at < texts[0].size() && texts[0][at] == texts[1][at])
			at++;
		const size_t from = at > 200 ? at - 200 : 0;
		ADD_FAILURE() << texts[0].substr(from, 400) << "\n----\n" << texts[1].substr(from, 400);
	}
}

TEST(CharacterBuildDriver, SavedCharacterLoadsAndSavesTheSame)
{
	TempFolder folder;
	const std::string first = folder.File("first.kovoproj");
	const std::string second = folder.File("second.kovoproj");
	std::unique_ptr<KovoDoc> document = BuildTestDocument();
	CharacterGenerator gen;
	gen.ApplyStockPreset(CharacterGenerator::kPresetBoySpiky);
	ASSERT_NE(gen.BuildCharacter(document.get(), true, 0, true, false, true, nullptr), nullptr);
	ASSERT_EQ(document->SaveToFile(first.c_str(), 3, "", false, nullptr, 0, true), 0);
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(first.c_str());
	ASSERT_NE(loaded, nullptr);
	ASSERT_FALSE(loaded->LoadFailed());
	ASSERT_EQ(loaded->CountLayers(), 1);
	EXPECT_EQ(static_cast<GroupLayer*>(loaded->Layer(0))->CountLayers(), 5);
	EXPECT_EQ(DocumentStateJson(*document), DocumentStateJson(*loaded));
	ASSERT_EQ(loaded->SaveToFile(second.c_str(), 3, "", false, nullptr, 0, true), 0);
	std::unique_ptr<KovoDoc> again = KovoDoc::CreateFromFile(second.c_str());
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(DocumentStateJson(*loaded), DocumentStateJson(*again));
}

TEST(CharacterBuildDriver, EveryValueStaysFiniteForRandomAndExtremeDescriptions)
{
	for (int32_t type : {int32_t {0}, int32_t {2}, int32_t {3},
	         int32_t {CharacterGenerator::kCreature}, int32_t {CharacterGenerator::kMannequin}}) {
		for (int32_t extreme = 0; extreme < 2; extreme++) {
			std::unique_ptr<KovoDoc> document = BuildTestDocument();
			CharacterGenerator gen;
			gen.CharacterType = type;
			BuildTestRangedValues(
			    gen, [extreme](RangedValue& v) { v.value = extreme == 0 ? v.min : v.max; });
			KovoLayer* top
			    = gen.BuildCharacter(document.get(), true, 0, true, false, true, nullptr);
			ASSERT_NE(top, nullptr);
			BuildTestExpectFinite(
			    top, "type " + std::to_string(type) + (extreme ? " max" : " min"));
		}
	}
	for (uint32_t seed = 1; seed <= 12; seed++) {
		SeedRand15(seed);
		std::unique_ptr<KovoDoc> document = BuildTestDocument();
		CharacterGenerator gen;
		gen.Randomize();
		gen.RandomizeLineWidth = seed % 2 == 0;
		KovoLayer* top = gen.BuildCharacter(document.get(), true, 0, true, false, true, nullptr);
		ASSERT_NE(top, nullptr);
		BuildTestExpectFinite(top, "seed " + std::to_string(seed));
	}
}

// The process check: the test tool builds the boy into a saved document and the program renders
// two frames of his walk.
TEST(CharacterBuildProcess, BoyRendersInTwoWalkPoses)
{
	TempFolder folder;
	const std::string path = folder.File("boy.kovoproj");
	const std::string built = ToolOutput(ShellQuoted(CHARWIZ_BUILD_PROGRAM) + " --preset boy --out "
	    + ShellQuoted(path) + " 2>&1; echo $?");
	ASSERT_EQ(built.substr(built.size() - 2), "0\n") << built;
	const std::string out = folder.File("out");
	std::filesystem::create_directories(out);
	const std::string rendered = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
	    + " -format png -start 0 -end 12 -outfolder " + ShellQuoted(out) + " 2>&1; echo $?");
	ASSERT_EQ(rendered.substr(rendered.size() - 2), "0\n") << rendered;
	InitImageFiles();
	VD_BaseImage frames[2];
	ASSERT_EQ(ReadImageFile((out + "/boy_00000.png").c_str(), &frames[0]), 0);
	ASSERT_EQ(ReadImageFile((out + "/boy_00012.png").c_str(), &frames[1]), 0);
	if (const char* keep = std::getenv("KOVO_CHARWIZ_RENDER_KEEP")) {
		for (const char* frame : {"00000", "00012"})
			std::filesystem::copy_file(out + "/boy_" + frame + ".png",
			    std::string(keep) + "_" + frame + ".png",
			    std::filesystem::copy_options::overwrite_existing);
	}
	CharacterGenerator boy;
	boy.ApplyStockPreset(CharacterGenerator::kPresetBoySpiky);
	// The pixels are 0xAARRGGBB words: blue, green, red, alpha in memory.
	auto near = [](const uint8_t* p, rgb_color c) {
		return p[3] > 200 && std::abs(p[2] - c.r) <= 6 && std::abs(p[1] - c.g) <= 6
		    && std::abs(p[0] - c.b) <= 6;
	};
	int32_t differing = 0;
	for (VD_BaseImage& image : frames) {
		int32_t skin = 0;
		int32_t shirt = 0;
		for (int32_t y = 0; y < image.Height(); y++) {
			for (int32_t x = 0; x < image.Width(); x++) {
				const uint8_t* p = image.PixelAddress(x, y);
				skin += near(p, boy.SkinColor) ? 1 : 0;
				shirt += near(p, boy.ShirtColor) ? 1 : 0;
			}
		}
		EXPECT_GT(skin, 200);
		EXPECT_GT(shirt, 200);
	}
	ASSERT_EQ(frames[0].Width(), frames[1].Width());
	for (int32_t y = 0; y < frames[0].Height(); y++)
		for (int32_t x = 0; x < frames[0].Width(); x++)
			if (std::memcmp(frames[0].PixelAddress(x, y), frames[1].PixelAddress(x, y), 4) != 0)
				differing++;
	EXPECT_GT(differing, 200);
}

TEST(CharacterBuildProcess, ToolRefusesBadArgumentsAndWritesNothing)
{
	TempFolder folder;
	const std::string path = folder.File("none.kovoproj");
	for (const std::string& args : {std::string("--preset girl --out ") + ShellQuoted(path),
	         std::string("--preset boy --view 9 --out ") + ShellQuoted(path),
	         std::string("--preset boy"),
	         std::string("--preset boy --seed x --out ") + ShellQuoted(path)}) {
		const std::string output
		    = ToolOutput(ShellQuoted(CHARWIZ_BUILD_PROGRAM) + " " + args + " 2>&1; echo $?");
		EXPECT_EQ(output.substr(output.size() - 2), "2\n") << args << output;
	}
	EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CharacterBuildProcess, ToolBuildsOneSeededViewThatLoads)
{
	TempFolder folder;
	const std::string path = folder.File("creature.kovoproj");
	const std::string built = ToolOutput(ShellQuoted(CHARWIZ_BUILD_PROGRAM)
	    + " --preset creature --view 3 --seed 5 --out " + ShellQuoted(path) + " 2>&1; echo $?");
	ASSERT_EQ(built.substr(built.size() - 2), "0\n") << built;
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(path.c_str());
	ASSERT_NE(loaded, nullptr);
	ASSERT_FALSE(loaded->LoadFailed());
	ASSERT_EQ(loaded->CountLayers(), 1);
	KovoLayer* view = loaded->Layer(0);
	EXPECT_EQ(view->LayerType(), LT_BONE);
	EXPECT_STREQ(view->Name(), "Creature - Side");
	EXPECT_EQ(static_cast<BoneLayer*>(view)->Skeleton()->BoneByName("Head"), nullptr);
	BuildTestExpectFinite(view, "seeded creature");
}
