// The Character Wizard on the fake back end, over temporary presets and content folders: the
// presets menu with New and Delete, the part menus and their lookups, the fresh dialog, the
// message stages and the live preview, validation, OK and Cancel.
#include "dialogs/characterwizard/characterwizarddialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace fs = std::filesystem;
using CWD = CharacterWizardDialog;

namespace {

std::string sCwdTestTypedName;
int32_t sCwdTestPrompts = 0;
bool sCwdTestAnswerYes = true;
int32_t sCwdTestQuestions = 0;

bool CwdTestPrompt(VD_Wnd*, const char*, VD_String& text)
{
	sCwdTestPrompts++;
	text.Set(sCwdTestTypedName.c_str());
	return true;
}

bool CwdTestQuestion(VD_Wnd*, const char*)
{
	sCwdTestQuestions++;
	return sCwdTestAnswerYes;
}

// A small document of one vector layer per name, in the kind its extension names.
void CwdTestWriteDocument(const fs::path& path, const std::vector<std::string>& layerNames)
{
	fs::create_directories(path.parent_path());
	KovoDoc document;
	for (const std::string& name : layerNames) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name.c_str());
		layer->SetDocument(&document);
		(void)document.AddLayer(std::move(layer));
	}
	const int32_t kind = path.extension() == ".zlto" ? 20 : 3;
	ASSERT_EQ(document.SaveToFile(path.c_str(), kind, "test", false, nullptr, 0, false), 0)
	    << path;
}

class CharWizDialogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		char pattern[] = "/tmp/charwizXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		fPresets = fRoot / "prefs" / "Character Wizard Presets";
		fApp = fRoot / "app" / "Character Wizard";
		fUser = fRoot / "user" / "Character Wizard";
		// The preferences folder exists; the dialog makes its presets folder in it.
		fs::create_directories(fRoot / "prefs");
		CWD::SetPresetsFolderOverride(fPresets.c_str());
		CWD::SetContentFoldersOverride(true, {VD_Path(fApp.c_str())}, VD_Path(fUser.c_str()));
		CWD::SetNamePrompt(&CwdTestPrompt);
		CWD::SetDeleteQuestion(&CwdTestQuestion);
		sCwdTestPrompts = 0;
		sCwdTestQuestions = 0;
		sCwdTestAnswerYes = true;
		fTarget = std::make_unique<KovoDoc>();
	}
	void TearDown() override
	{
		fDialog.reset();
		fTarget.reset();
		CWD::SetPresetsFolderOverride(nullptr);
		CWD::SetContentFoldersOverride(false, {}, VD_Path());
		CWD::SetNamePrompt(nullptr);
		CWD::SetDeleteQuestion(nullptr);
		std::error_code error;
		fs::remove_all(fRoot, error);
		WidgetFixture::TearDown();
	}

	fs::path AppPart(const char* category, const char* file) const
	{
		return fApp / "vantor" / category / file;
	}
	// The stock files of every category, as the shipped content has them.
	void WriteStockParts()
	{
		CwdTestWriteDocument(AppPart("Hands", "Cartoon Simple.zlto"), {"Left Front", "Right Front"});
		CwdTestWriteDocument(AppPart("Feet", "Sneakers.zlto"), {"Left Front", "Right Front"});
		CwdTestWriteDocument(AppPart("Heads", "Boy Spiky.zlto"), {"Front", "Hair Front"});
		CwdTestWriteDocument(AppPart("Mouths", "Boy Simple Mouth.zlto"), {"Front"});
		CwdTestWriteDocument(AppPart("Mouths", "Cartoon Red.zlto"), {"Front"});
		CwdTestWriteDocument(AppPart("Eyes", "Boy Cartoon Blue.zlto"), {"Left Front", "Right Front"});
		CwdTestWriteDocument(AppPart("Eyes", "Animated Toon.zlto"), {"Left Front", "Right Front"});
		CwdTestWriteDocument(AppPart("Noses", "Zelto Basic Boy.zlto"), {"Front"});
	}
	CWD& Open()
	{
		fDialog = std::make_unique<CWD>(fTarget.get(), fWindow);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	// A menu choice as the pop-up makes it: the item alone checked, then its message.
	void Choose(VD_PopupMenu* menu, int32_t code)
	{
		menu->Menu()->UncheckAll();
		menu->Menu()->SetChecked(code, true);
		Send(code);
	}
	void WritePreset(const char* file, const char* presetName, const char* key = nullptr,
	    const char* value = nullptr)
	{
		fs::create_directories(fPresets);
		VD_Message preset;
		if (presetName != nullptr)
			preset.Set("PresetName", presetName);
		if (key != nullptr)
			preset.Set(key, value);
		ASSERT_TRUE(preset.SaveToFile((fPresets / file).c_str()));
	}
	static std::vector<std::string> Labels(const VD_PopupMenu* menu)
	{
		std::vector<std::string> labels;
		for (int32_t i = 0; i < menu->Menu()->CountItems(); i++)
			labels.push_back(menu->Menu()->ItemLabelAt(i).Buffer());
		return labels;
	}
	static std::string Checked(const VD_PopupMenu* menu)
	{
		return menu->Menu()->FirstCheckedLabel().Buffer();
	}
	KovoLayer* PreviewCharacter() const
	{
		KovoDoc* preview = fDialog->PreviewDocument();
		return preview->CountLayers() > 0 ? preview->Layer(0) : nullptr;
	}
	int32_t PreviewViews() const
	{
		KovoLayer* layer = PreviewCharacter();
		return layer != nullptr && layer->IsGroupType()
		    ? static_cast<GroupLayer*>(layer)->CountLayers()
		    : 0;
	}

	fs::path fRoot;
	fs::path fPresets;
	fs::path fApp;
	fs::path fUser;
	std::unique_ptr<KovoDoc> fTarget;
	std::unique_ptr<CWD> fDialog;
};

// #pragma mark - presets

TEST_F(CharWizDialogTest, AnEmptyPresetsFolderGivesTheThreeStockItems)
{
	CWD& dialog = Open();
	EXPECT_TRUE(fs::is_directory(fPresets));
	EXPECT_EQ(Labels(dialog.PresetsMenu()),
	    (std::vector<std::string> {"Boy Spiky", "Creature", "Mannequin"}));
}

TEST_F(CharWizDialogTest, OnlyFilesWithAPresetNameAreListed)
{
	WritePreset("notes", nullptr, "Scale", "0.5");
	WritePreset(".hidden", "Hidden One");
	WritePreset("Hero", "Hero");
	fs::create_directories(fPresets / "a folder");
	CWD& dialog = Open();
	const std::vector<std::string> labels = Labels(dialog.PresetsMenu());
	ASSERT_EQ(labels.size(), 6u);
	EXPECT_EQ(labels[3], "");
	const std::set<std::string> users(labels.begin() + 4, labels.end());
	EXPECT_EQ(users, (std::set<std::string> {"Hero", "Hidden One"}));
	ASSERT_EQ(dialog.Presets().size(), 2u);
	for (size_t i = 0; i < 2; i++) {
		const VD_Message& preset = *dialog.Presets()[i];
		EXPECT_EQ(dialog.PresetsMenu()->Menu()->ItemMessage(int32_t(4 + i)), 9900 + int32_t(i));
		EXPECT_EQ(fs::path(preset.GetString("PresetPath").Buffer()).filename().string(),
		    preset.GetString("PresetName") == "Hero" ? "Hero" : ".hidden");
	}
}

TEST_F(CharWizDialogTest, NewPresetSavesACleanedNameAndChecksIt)
{
	CWD& dialog = Open();
	dialog.Description().Scale.value = 0.55f;
	const int32_t builds = dialog.PreviewBuilds();
	sCwdTestTypedName = "My: Hero?";
	Send(CWD::kNewPreset);
	EXPECT_EQ(sCwdTestPrompts, 1);
	ASSERT_TRUE(fs::is_regular_file(fPresets / "My Hero"));
	VD_Message saved;
	ASSERT_TRUE(saved.LoadFromFile((fPresets / "My Hero").c_str()));
	EXPECT_EQ(saved.GetString("PresetName"), "My Hero");
	EXPECT_FALSE(saved.HasKey("PresetPath"));
	EXPECT_EQ(saved.GetString("Scale"), "0.550000");
	EXPECT_EQ(Checked(dialog.PresetsMenu()), "My Hero");
	EXPECT_EQ(dialog.PresetsMenu()->Menu()->FirstCheckedMsg(), 9900);
	EXPECT_EQ(dialog.PreviewBuilds(), builds);

	// Saving again under the name replaces the file; the menu shows it once.
	dialog.Description().Scale.value = 0.75f;
	sCwdTestTypedName = "My Hero";
	Send(CWD::kNewPreset);
	ASSERT_TRUE(saved.LoadFromFile((fPresets / "My Hero").c_str()));
	EXPECT_EQ(saved.GetString("Scale"), "0.750000");
	const std::vector<std::string> labels = Labels(dialog.PresetsMenu());
	EXPECT_EQ(std::count(labels.begin(), labels.end(), "My Hero"), 1);
}

TEST_F(CharWizDialogTest, PresetNamesAreCleanedAndCut)
{
	struct Case {
		std::string typed;
		std::string saved;
	};
	const std::string seventy(70, 'n');
	const Case cases[] = {{"My: Hero?", "My Hero"}, {seventy, std::string(64, 'n')},
	    {"a/b\\c:d?e!f*g<h>i\"j", "abcdefghij"}, {"?!*", ""},
	    // A cut never splits a character: the two-byte letter at bytes 64 and 65 goes whole.
	    {std::string(63, 'x') + "\xC3\xA9" + "yz", std::string(63, 'x')}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.typed);
		EXPECT_EQ(std::string(CWD::CleanPresetName(c.typed.c_str()).Buffer()), c.saved);
	}
	CWD& dialog = Open();
	sCwdTestTypedName = seventy;
	Send(CWD::kNewPreset);
	EXPECT_TRUE(fs::is_regular_file(fPresets / std::string(64, 'n')));
	// A name that cleans to nothing saves nothing.
	sCwdTestTypedName = "::";
	Send(CWD::kNewPreset);
	EXPECT_EQ(dialog.Presets().size(), 1u);
}

TEST_F(CharWizDialogTest, DeletingAPresetChecksBoySpikyAndAppliesIt)
{
	WritePreset("Blob", "Blob", "CharacterType", "4");
	CWD& dialog = Open();
	// A stock preset cannot be deleted: nothing is asked.
	Send(CWD::kDeletePreset);
	EXPECT_EQ(sCwdTestQuestions, 0);

	Choose(dialog.PresetsMenu(), 9900);
	EXPECT_EQ(dialog.Description().CharacterType, 4);
	sCwdTestAnswerYes = false;
	Send(CWD::kDeletePreset);
	EXPECT_EQ(sCwdTestQuestions, 1);
	EXPECT_TRUE(fs::exists(fPresets / "Blob"));
	sCwdTestAnswerYes = true;
	Send(CWD::kDeletePreset);
	EXPECT_FALSE(fs::exists(fPresets / "Blob"));
	EXPECT_EQ(Checked(dialog.PresetsMenu()), "Boy Spiky");
	EXPECT_EQ(dialog.Description().CharacterType, 2);
	EXPECT_EQ(Labels(dialog.PresetsMenu()).size(), 3u);
}

TEST_F(CharWizDialogTest, AUserPresetsOutOfRangeValueIsClampedWhenRead)
{
	WritePreset("Tall", "Tall", "HeadHeight", "7.5");
	CWD& dialog = Open();
	Choose(dialog.PresetsMenu(), 9900);
	EXPECT_FLOAT_EQ(dialog.Description().HeadHeight.value, 1.0f);
	EXPECT_EQ(dialog.SliderFor(&dialog.Description().HeadHeight)->Value(), 1000);
}

TEST_F(CharWizDialogTest, TheHundredthUserPresetCanBeChosenAndTheNextCannot)
{
	for (int32_t i = 0; i < 101; i++) {
		const std::string name = "P" + std::to_string(i);
		WritePreset(name.c_str(), name.c_str(), "Scale", "0.4");
	}
	CWD& dialog = Open();
	ASSERT_EQ(dialog.Presets().size(), 101u);
	const std::string hundredth = dialog.Presets()[99]->GetString("PresetName").Buffer();
	const std::string last = dialog.Presets()[100]->GetString("PresetName").Buffer();
	Choose(dialog.PresetsMenu(), 10000);
	EXPECT_FLOAT_EQ(dialog.Description().Scale.value, 1.0f) << last;
	Choose(dialog.PresetsMenu(), 9999);
	EXPECT_FLOAT_EQ(dialog.Description().Scale.value, 0.4f) << hundredth;
}

// #pragma mark - part documents

TEST_F(CharWizDialogTest, StockPresetsFindTheirPartsOrTheCategorysFirst)
{
	WriteStockParts();
	// The user's file of the same name is listed last and wins.
	CwdTestWriteDocument(fUser / "Feet" / "Sneakers.zlto", {"Left Front", "Right Front"});
	// Heads hold a document, but not the stock one: the first is used.
	fs::remove(AppPart("Heads", "Boy Spiky.zlto"));
	CwdTestWriteDocument(AppPart("Heads", "Other.kovoproj"), {"Front"});
	// No noses at all: none.
	fs::remove(AppPart("Noses", "Zelto Basic Boy.zlto"));
	CWD& dialog = Open();
	const CharacterGenerator& d = dialog.Description();
	ASSERT_NE(d.FeetDoc, nullptr);
	EXPECT_EQ(std::string(d.FeetDoc->FilePath()), (fUser / "Feet" / "Sneakers.zlto").string());
	ASSERT_NE(d.HeadDoc, nullptr);
	EXPECT_EQ(fs::path(d.HeadDoc->FilePath()).filename(), "Other.kovoproj");
	EXPECT_EQ(d.NoseDoc, nullptr);
	ASSERT_NE(d.HandDoc, nullptr);
	EXPECT_GT(d.HandDoc->CountLayers(), 0);
	EXPECT_EQ(Checked(dialog.PartMenu(CWD::kHeads)), "Other");
	EXPECT_EQ(Checked(dialog.PartMenu(CWD::kNoses)), "<None>");
	EXPECT_EQ(Labels(dialog.PartMenu(CWD::kFeet)),
	    (std::vector<std::string> {"<Generic>", "Sneakers", "Sneakers"}));

	Send(CWD::kCreature);
	EXPECT_EQ(d.FeetDoc, nullptr);
	EXPECT_EQ(d.HeadDoc, nullptr);
	ASSERT_NE(d.MouthDoc, nullptr);
	EXPECT_EQ(fs::path(d.MouthDoc->FilePath()).filename(), "Cartoon Red.zlto");
	Send(CWD::kMannequin);
	EXPECT_EQ(d.CharacterType, CharacterGenerator::kMannequin);
	for (KovoDoc* part : {d.HandDoc, d.FeetDoc, d.HeadDoc, d.MouthDoc, d.EyesDoc, d.NoseDoc})
		EXPECT_EQ(part, nullptr);
}

TEST_F(CharWizDialogTest, APresetWhoseEyesAreGoneGetsTheFirstEyes)
{
	WriteStockParts();
	WritePreset("Gone", "Gone", "EyesDoc", "Vanished.zlto");
	CWD& dialog = Open();
	Choose(dialog.PresetsMenu(), 9900);
	ASSERT_NE(dialog.Description().EyesDoc, nullptr);
	EXPECT_EQ(dialog.Description().EyesDoc, dialog.Parts(CWD::kEyes).front().get());
	// The preset names no hands: none.
	EXPECT_EQ(dialog.Description().HandDoc, nullptr);
	EXPECT_EQ(Checked(dialog.PartMenu(CWD::kHands)), "<Generic>");
}

TEST_F(CharWizDialogTest, PartLookupsOnListsOfNoneOneAndABrokenDocument)
{
	CWD::PartList list;
	EXPECT_EQ(CWD::FindPartDocument("A.zlto", list), nullptr);
	EXPECT_EQ(CWD::RandomPartDocument(list), nullptr);

	const fs::path only = fRoot / "One.kovoproj";
	CwdTestWriteDocument(only, {"Front"});
	list.push_back(std::make_unique<KovoDoc>());
	list.back()->SetFilePath(only.c_str());
	ASSERT_EQ(CWD::LoadedPartDocument(list.back().get()), list.back().get());
	SeedRand15(7);
	const int32_t first = Rand15();
	SeedRand15(7);
	EXPECT_EQ(CWD::RandomPartDocument(list), list.front().get());
	// No number was drawn.
	EXPECT_EQ(Rand15(), first);
	EXPECT_EQ(list.front()->CountLayers(), 1);

	const fs::path broken = fRoot / "Broken.kovoproj";
	std::ofstream(broken) << "not a document";
	list.push_back(std::make_unique<KovoDoc>());
	list.back()->SetFilePath(broken.c_str());
	EXPECT_EQ(CWD::LoadedPartDocument(list.back().get()), nullptr);
	EXPECT_EQ(CWD::FindPartDocument("Broken.kovoproj", list), nullptr);

	struct Case {
		const char* path;
		bool readable;
	};
	const Case cases[] = {{"/a/b.kovo", true}, {"/a/b.zlto", true}, {"/a/b.kovoproj", true},
	    {"/a/b.KOVO", true}, {"/a/b.txt", false}, {"/a/b", false}, {"/a/.DS_Store", false}};
	for (const Case& c : cases)
		EXPECT_EQ(CWD::IsReadableDocumentPath(c.path), c.readable) << c.path;
}

TEST_F(CharWizDialogTest, TheFiftyFirstPartDocumentCanBeChosenAndTheNextCannot)
{
	for (int32_t i = 0; i < 52; i++)
		CwdTestWriteDocument(AppPart("Hands", ("H" + std::to_string(i) + ".kovoproj").c_str()),
		    {"Left Front"});
	std::ofstream(AppPart("Hands", "readme.txt")) << "not listed";
	CWD& dialog = Open();
	CWD::PartList& hands = dialog.Parts(CWD::kHands);
	ASSERT_EQ(hands.size(), 52u);
	EXPECT_EQ(dialog.PartMenu(CWD::kHands)->Menu()->CountItems(), 53);
	Choose(dialog.PartMenu(CWD::kHands), 9891);
	EXPECT_EQ(dialog.Description().HandDoc, hands[50].get());
	Choose(dialog.PartMenu(CWD::kHands), 9892);
	EXPECT_EQ(dialog.Description().HandDoc, hands[50].get());
}

TEST(CharWizShippedParts, TheStockFilesAreThereWithTheirLayers)
{
	const fs::path vantor
	    = fs::path(KOVO_SHIPPED_RESOURCES) / "Support" / "Common" / "Character Wizard" / "vantor";
	struct Case {
		const char* category;
		const char* file;
		std::vector<const char*> layers;
	};
	const Case cases[] = {{"Hands", "Cartoon Simple.zlto", {"Left Front", "Right Side", "Left Back"}},
	    {"Feet", "Sneakers.zlto", {"Left Front", "Right Side", "Right Back"}},
	    {"Heads", "Boy Spiky.zlto", {"Front", "Side", "Back", "Hair Front", "Hair Front 3/4",
	                                    "Hair Side", "Hair Back 3/4", "Hair Back"}},
	    {"Mouths", "Boy Simple Mouth.zlto", {"Front", "Side", "Back"}},
	    {"Mouths", "Cartoon Red.zlto", {"Front"}},
	    {"Eyes", "Boy Cartoon Blue.zlto", {"Left Front", "Right Front", "Right Side"}},
	    {"Eyes", "Animated Toon.zlto", {"Left Front", "Right Front"}},
	    {"Noses", "Zelto Basic Boy.zlto", {"Front", "Side"}}, {"Head Props", "Cap.zlto", {"Front"}}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		const fs::path path = vantor / c.category / c.file;
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(path.c_str());
		ASSERT_FALSE(document->LoadFailed());
		for (const char* name : c.layers) {
			std::unique_ptr<KovoLayer> layer = CharacterGenerator::FindPartLayer(document.get(), name);
			ASSERT_NE(layer, nullptr) << name;
			ASSERT_EQ(layer->LayerType(), LT_VECTOR);
			K_Mesh* mesh = static_cast<MeshLayer*>(layer.get())->Mesh();
			ASSERT_GT(mesh->CountShapes(), 0);
			// Skin or hair carries its mark, the outline is black.
			const rgb_color fill = mesh->Shape(0)->fMyStyle.fFillCol.CurRGB();
			if (std::string(c.category) != "Mouths" && std::string(c.category) != "Eyes"
			    && std::string(c.category) != "Head Props" && std::string(c.category) != "Feet") {
				EXPECT_TRUE((fill.r == 255 && fill.g == 255 && fill.b == 0)
				    || (fill.r == 0 && fill.g == 255 && fill.b == 255))
				    << name;
			}
			const rgb_color line = mesh->Shape(0)->fMyStyle.fLineCol.CurRGB();
			EXPECT_EQ(line.r + line.g + line.b, 0);
		}
	}
}

TEST(CharWizShippedParts, TheShippedMovementsDriveTheSkeleton)
{
	const fs::path actions = fs::path(KOVO_SHIPPED_RESOURCES) / "Support" / "Common"
	    / "Character Wizard" / "vantor" / "Actions";
	for (const char* file : {"Run.kovo", "March.kovo"}) {
		SCOPED_TRACE(file);
		std::unique_ptr<KovoDoc> action = KovoDoc::CreateFromFile((actions / file).c_str());
		ASSERT_FALSE(action->LoadFailed());
		for (const char* view : {"Front", "Front 3/4", "Side", "Back 3/4", "Back"}) {
			KovoLayer* layer = action->LayerByName(view);
			ASSERT_NE(layer, nullptr) << view;
			ASSERT_EQ(layer->LayerType(), LT_BONE) << view;
			EXPECT_NE(static_cast<BoneLayer*>(layer)->Skeleton()->BoneByName("Root"), nullptr);
		}
		CharacterGenerator generator;
		generator.ActionDoc = action.get();
		KovoDoc target;
		KovoLayer* made = generator.BuildCharacter(&target, true, 3, true, true, false, nullptr);
		ASSERT_NE(made, nullptr);
		const K_Bone* root = static_cast<BoneLayer*>(made)->Skeleton()->Bone(0);
		ASSERT_NE(root, nullptr);
		EXPECT_GT(root->fAnimPos.CountKeys(), 1);
	}
}

// #pragma mark - the dialog

TEST_F(CharWizDialogTest, AFreshDialogShowsBoySpikyFromTheFront34)
{
	CWD& dialog = Open();
	EXPECT_EQ(dialog.Tabs()->CurrentTab(), CWD::kTabBody);
	EXPECT_EQ(dialog.ViewSlider()->Value(), 1);
	EXPECT_EQ(std::string(dialog.ViewName()->Value().Buffer()), "Front 3/4");
	EXPECT_TRUE(dialog.ExportAllViewsCheck()->Value());
	EXPECT_EQ(Checked(dialog.PresetsMenu()), "Boy Spiky");
	EXPECT_EQ(Checked(dialog.PartMenu(CWD::kActions)), "Walk");
	EXPECT_EQ(dialog.Description().CharacterType, 2);
	EXPECT_EQ(PreviewViews(), 5);
	ASSERT_NE(dialog.Preview()->Layer(), nullptr);
	EXPECT_EQ(dialog.Preview()->Layer(), PreviewCharacter());
	EXPECT_EQ(dialog.PreviewDocument()->RawEndFrame(), 32768);
	EXPECT_FLOAT_EQ(dialog.StrokeWidthField()->FloatValue(), dialog.Description().LineWidth);
	EXPECT_EQ(Checked(dialog.PantsTypeMenu()), "Long");
	EXPECT_EQ(Checked(dialog.ShirtTypeMenu()), "Short");
}

TEST_F(CharWizDialogTest, EverySliderEditsItsOwnField)
{
	CWD& dialog = Open();
	CharacterGenerator& d = dialog.Description();
	VD_Slider* height = dialog.SliderFor(&d.Scale);
	VD_Slider* headHeight = dialog.SliderFor(&d.HeadHeight);
	ASSERT_NE(height, nullptr);
	ASSERT_NE(headHeight, nullptr);
	EXPECT_NE(height, headHeight);
	const float head = d.HeadHeight.value;
	height->SetValue(500, false, false);
	Send(CWD::kValueChanged);
	EXPECT_FLOAT_EQ(d.Scale.value, 0.5f);
	EXPECT_FLOAT_EQ(d.HeadHeight.value, head);
	headHeight->SetValue(333, false, false);
	Send(CWD::kValueChanged);
	EXPECT_FLOAT_EQ(d.HeadHeight.value, 0.333f);
	EXPECT_FLOAT_EQ(d.Scale.value, 0.5f);
	// The slider of every ranged value: thirty-four distinct ones.
	std::set<VD_Slider*> sliders;
	for (RangedValue* field : {&d.Scale, &d.HeadHeight, &d.TorsoHeight, &d.LegLength,
	         &d.ArmLength, &d.ShoulderWidth, &d.BellyWidth, &d.HipWidth, &d.FootLength,
	         &d.HandLength, &d.ArmWidth, &d.LegWidth, &d.ArmMuscles, &d.LegMuscles,
	         &d.TopHeadScale, &d.MiddleHeadScale, &d.BottomHeadScale, &d.NeckWidth,
	         &d.FacialHorizontalCorrection, &d.FacialVerticalCorrection, &d.MouthSize,
	         &d.MouthHeight, &d.EyeSize, &d.EyeHeight, &d.EyeSpacing, &d.NoseSize, &d.NoseHeight,
	         &d.HeadPropSize, &d.HeadPropHeight, &d.StepsPerSecond, &d.StepDistance,
	         &d.StepHeight, &d.ArmSwing, &d.TorsoBend})
		sliders.insert(dialog.SliderFor(field));
	sliders.erase(nullptr);
	EXPECT_EQ(sliders.size(), 34u);
}

TEST_F(CharWizDialogTest, EveryMenuSendsInTheOneRangeAndIsReadBack)
{
	WriteStockParts();
	CwdTestWriteDocument(AppPart("Actions", "Wave.kovoproj"), {"Front"});
	CwdTestWriteDocument(AppPart("Head Props", "Hat.kovoproj"), {"Front"});
	CWD& dialog = Open();
	std::vector<VD_PopupMenu*> menus = {dialog.PantsTypeMenu(), dialog.ShirtTypeMenu()};
	for (int32_t c = 0; c < CWD::kCategoryCount; c++)
		menus.push_back(dialog.PartMenu(c));
	for (VD_PopupMenu* menu : menus) {
		for (int32_t i = 0; i < menu->Menu()->CountItems(); i++) {
			const int32_t code = menu->Menu()->ItemMessage(i);
			EXPECT_GE(code, 9840);
			EXPECT_LE(code, 9891);
		}
	}
	// Short and the first hand both send 9841: every menu is read back.
	dialog.PantsTypeMenu()->Menu()->UncheckAll();
	dialog.PantsTypeMenu()->Menu()->SetChecked(9841, true);
	dialog.PartMenu(CWD::kHeadProps)->Menu()->UncheckAll();
	dialog.PartMenu(CWD::kHeadProps)->Menu()->SetChecked(9841, true);
	Choose(dialog.PartMenu(CWD::kHands), 9840);
	const CharacterGenerator& d = dialog.Description();
	EXPECT_EQ(d.HandDoc, nullptr);
	EXPECT_EQ(d.PantsType, 1);
	EXPECT_EQ(d.ShirtType, 1);
	ASSERT_NE(d.HeadPropDoc, nullptr);
	EXPECT_EQ(fs::path(d.HeadPropDoc->FilePath()).filename(), "Hat.kovoproj");
	EXPECT_EQ(d.ActionDoc, nullptr);

	// The head shape sliders follow the Heads menu: only a generic head has them.
	ASSERT_NE(d.HeadDoc, nullptr);
	EXPECT_FALSE(dialog.SliderFor(&dialog.Description().TopHeadScale)->IsEnabled());
	Choose(dialog.PartMenu(CWD::kHeads), 9840);
	EXPECT_EQ(d.HeadDoc, nullptr);
	for (RangedValue* field : {&dialog.Description().TopHeadScale,
	         &dialog.Description().MiddleHeadScale, &dialog.Description().BottomHeadScale})
		EXPECT_TRUE(dialog.SliderFor(field)->IsEnabled());
}

// #pragma mark - behaviour

TEST_F(CharWizDialogTest, CreatureTurnsClothingAndHeadsOff)
{
	WriteStockParts();
	CWD& dialog = Open();
	EXPECT_TRUE(dialog.PantsTypeMenu()->IsEnabled());
	EXPECT_TRUE(dialog.PartMenu(CWD::kHeads)->IsEnabled());
	Choose(dialog.PresetsMenu(), CWD::kCreature);
	for (VD_View* view : std::initializer_list<VD_View*> {dialog.PantsTypeMenu(),
	         dialog.PantsColorSwatch(), dialog.ShirtTypeMenu(), dialog.ShirtColorSwatch(),
	         dialog.PartMenu(CWD::kHeads)})
		EXPECT_FALSE(view->IsEnabled());
	EXPECT_TRUE(dialog.PartMenu(CWD::kHeadProps)->IsEnabled());
	Choose(dialog.PartMenu(CWD::kMouths), 9842);
	EXPECT_EQ(dialog.Description().PantsType, 0);
	EXPECT_EQ(dialog.Description().ShirtType, 0);
	EXPECT_EQ(dialog.Description().MouthDoc, dialog.Parts(CWD::kMouths)[1].get());
	Choose(dialog.PresetsMenu(), CWD::kBoySpiky);
	EXPECT_TRUE(dialog.PantsTypeMenu()->IsEnabled());
	EXPECT_TRUE(dialog.PartMenu(CWD::kHeads)->IsEnabled());
}

TEST_F(CharWizDialogTest, ADragBuildsOneViewPerChangeAndAllFiveOnRelease)
{
	CWD& dialog = Open();
	VD_Slider* legs = dialog.SliderFor(&dialog.Description().LegLength);
	const int32_t builds = dialog.PreviewBuilds();
	dialog.MouseDown(VD_Point(-100, -100), 1, 0, nullptr);
	for (int32_t value : {400, 410, 420}) {
		legs->SetValue(value, false, false);
		Send(CWD::kValueChanged);
		EXPECT_EQ(PreviewViews(), 1);
	}
	EXPECT_EQ(dialog.PreviewBuilds(), builds + 3);
	EXPECT_TRUE(dialog.RebuildPending());
	dialog.MouseUp(VD_Point(-100, -100), 1, 0, nullptr);
	EXPECT_EQ(dialog.PreviewBuilds(), builds + 4);
	EXPECT_EQ(PreviewViews(), 5);
	EXPECT_FLOAT_EQ(dialog.Description().LegLength.value, 0.42f);
	// A click that changes nothing rebuilds nothing.
	dialog.MouseDown(VD_Point(-100, -100), 1, 0, nullptr);
	dialog.MouseUp(VD_Point(-100, -100), 1, 0, nullptr);
	EXPECT_EQ(dialog.PreviewBuilds(), builds + 4);
}

TEST_F(CharWizDialogTest, AStrokeWidthKeystrokeRebuildsAllFiveViews)
{
	CWD& dialog = Open();
	const int32_t builds = dialog.PreviewBuilds();
	VD_TextControl* field = dialog.StrokeWidthField();
	EXPECT_TRUE(field->MessageCode() == CWD::kValueChanged);
	field->SetValue("3", false, false);
	Send(field->MessageCode());
	EXPECT_EQ(dialog.PreviewBuilds(), builds + 1);
	EXPECT_EQ(PreviewViews(), 5);
	EXPECT_FLOAT_EQ(dialog.Description().LineWidth, 3.0f);
}

TEST_F(CharWizDialogTest, TheViewSliderTurnsAndMirrorsWithoutARebuild)
{
	CWD& dialog = Open();
	const int32_t builds = dialog.PreviewBuilds();
	auto* character = static_cast<SwitchLayer*>(PreviewCharacter());
	ASSERT_EQ(character->LayerType(), LT_SWITCH);
	struct Case {
		int32_t position;
		const char* name;
		int32_t child;
		bool mirrored;
	};
	const Case cases[] = {{4, "Back", 4, false}, {5, "Back 3/4", 3, true}, {0, "Front", 0, false},
	    {6, "Side", 2, true}, {8, "Front", 0, true}, {2, "Side", 2, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.position);
		dialog.ViewSlider()->SetValue(c.position, false, false);
		Send(CWD::kViewSlider);
		EXPECT_EQ(std::string(dialog.ViewName()->Value().Buffer()), c.name);
		EXPECT_EQ(character->fFlipH.GetValue(0), c.mirrored);
		EXPECT_EQ(std::string(character->SwitchValues()->GetValue(0)),
		    std::string(character->Layer(c.child)->Name()));
		const bool turned = c.position == 1 || c.position == 2 || c.position == 6 || c.position == 7;
		EXPECT_EQ(dialog.SliderFor(&dialog.Description().NeckWidth)->IsEnabled(), turned);
	}
	EXPECT_EQ(std::string(character->Layer(4)->Name()), "Back");
	EXPECT_EQ(std::string(character->Layer(0)->Name()), "Front");
	EXPECT_EQ(dialog.PreviewBuilds(), builds);
}

TEST_F(CharWizDialogTest, HeldOnTheFaceTabTheHeadShiftsWithTheSide)
{
	CWD& dialog = Open();
	dialog.Tabs()->SelectTab(CWD::kTabFace);
	const CharacterGenerator& d = dialog.Description();
	const float total = d.HeadHeight.value + d.TorsoHeight.value + d.LegLength.value;
	const float s = 0.9f / (d.HeadHeight.value / total);
	for (const auto& [position, x] : {std::pair {6, 0.05f * s}, {2, -0.05f * s}, {1, 0.0f}}) {
		SCOPED_TRACE(position);
		dialog.ViewSlider()->SetValue(position, false, false);
		dialog.MouseDown(VD_Point(-100, -100), 1, 0, nullptr);
		dialog.RebuildPreview();
		EXPECT_NEAR(PreviewCharacter()->fTranslation.GetValue(0).x, x, 1e-5f);
		EXPECT_NEAR(PreviewCharacter()->fScale.GetValue(0).x, s, 1e-5f);
		dialog.MouseUp(VD_Point(-100, -100), 1, 0, nullptr);
	}
	// Released: the side view's child is nudged instead.
	auto* group = static_cast<GroupLayer*>(PreviewCharacter());
	ASSERT_EQ(group->CountLayers(), 5);
	EXPECT_FLOAT_EQ(group->Layer(2)->fTranslation.GetValue(0).x, -0.05f);
	EXPECT_FLOAT_EQ(PreviewCharacter()->fTranslation.GetValue(0).x, 0.0f);
	// Off the Face tab the character stands whole.
	dialog.Tabs()->SelectTab(CWD::kTabBody);
	dialog.RebuildPreview();
	EXPECT_NEAR(PreviewCharacter()->fScale.GetValue(0).x, d.Scale.value * 1.25f, 1e-5f);
}

TEST_F(CharWizDialogTest, AnActionDocumentTurnsTheWalkSlidersOff)
{
	CwdTestWriteDocument(AppPart("Actions", "Wave.kovoproj"), {"Front"});
	CWD& dialog = Open();
	CharacterGenerator& d = dialog.Description();
	EXPECT_TRUE(dialog.SliderFor(&d.StepsPerSecond)->IsEnabled());
	Choose(dialog.PartMenu(CWD::kActions), 9841);
	ASSERT_NE(d.ActionDoc, nullptr);
	for (RangedValue* field :
	    {&d.StepsPerSecond, &d.StepDistance, &d.StepHeight, &d.ArmSwing, &d.TorsoBend})
		EXPECT_FALSE(dialog.SliderFor(field)->IsEnabled());
	EXPECT_TRUE(dialog.SliderFor(&d.LegLength)->IsEnabled());
	EXPECT_EQ(dialog.PreviewDocument()->RawEndFrame(), dialog.PreviewDocument()->AnimDuration() + 1);
	Choose(dialog.PartMenu(CWD::kActions), 9840);
	EXPECT_TRUE(dialog.SliderFor(&d.StepsPerSecond)->IsEnabled());
	EXPECT_EQ(dialog.PreviewDocument()->RawEndFrame(), 32768);
}

TEST_F(CharWizDialogTest, RandomizePicksPartsButNotForAMannequin)
{
	WriteStockParts();
	CWD& dialog = Open();
	CharacterGenerator& d = dialog.Description();
	Send(CWD::kMannequin);
	const float legs = d.LegLength.value;
	SeedRand15(11);
	Send(CWD::kRandomize);
	EXPECT_NE(d.LegLength.value, legs);
	for (KovoDoc* part : {d.HandDoc, d.FeetDoc, d.HeadDoc, d.MouthDoc, d.EyesDoc, d.NoseDoc})
		EXPECT_EQ(part, nullptr);
	EXPECT_EQ(dialog.SliderFor(&d.LegLength)->Value(), RoundHalfAwayFromZero(d.LegLength.value * 1000.0f));

	Send(CWD::kBoySpiky);
	Send(CWD::kRandomize);
	EXPECT_NE(d.HandDoc, nullptr);
	EXPECT_NE(d.FeetDoc, nullptr);
	EXPECT_NE(d.NoseDoc, nullptr);
	EXPECT_EQ(d.HeadPropDoc, nullptr);
}

TEST_F(CharWizDialogTest, AStrokeWidthOutOfRangeBlocksTheFirstOK)
{
	CWD& dialog = Open();
	dialog.StrokeWidthField()->SetValue("300", false, false);
	EXPECT_FALSE(dialog.OnValidate());
	EXPECT_EQ(dialog.StrokeWidthField()->IntValue(), 255);
	EXPECT_TRUE(dialog.OnValidate());
}

TEST_F(CharWizDialogTest, SetAsDefaultStoresTheStrokeWidthAndChangesNothingElse)
{
	CWD& dialog = Open();
	KovoModelState& state = KovoModelState::Instance();
	const float saved = state.charWizLineWidth;
	const float width = dialog.Description().LineWidth;
	const int32_t builds = dialog.PreviewBuilds();
	dialog.StrokeWidthField()->SetValue("4.5", false, false);
	Send(CWD::kSetAsDefault);
	EXPECT_FLOAT_EQ(state.charWizLineWidth, 4.5f);
	EXPECT_FLOAT_EQ(dialog.Description().LineWidth, width);
	EXPECT_EQ(dialog.PreviewBuilds(), builds);
	state.charWizLineWidth = saved;
}

// #pragma mark - OK and Cancel

TEST_F(CharWizDialogTest, OKInsertsOneSwitchLayerAsOneUndoStep)
{
	CwdTestWriteDocument(AppPart("Actions", "Wave.kovoproj"), {"Front"});
	CWD& dialog = Open();
	const int32_t layers = fTarget->CountLayers();
	const int32_t undo = fTarget->UndoPosition();
	dialog.ViewSlider()->SetValue(3, false, false);
	Send(CWD::kViewSlider);
	ASSERT_TRUE(dialog.OnValidate());
	dialog.UpdateValues(true);
	ASSERT_EQ(fTarget->CountLayers(), layers + 1);
	EXPECT_EQ(fTarget->UndoPosition(), undo + 1);
	EXPECT_TRUE(fTarget->IsModified());
	KovoLayer* made = fTarget->Layer(fTarget->CountLayers() - 1);
	EXPECT_EQ(made->LayerType(), LT_SWITCH);
	EXPECT_EQ(fTarget->CurrentLayer(), made);
	EXPECT_EQ(static_cast<GroupLayer*>(made)->CountLayers(), 5);
	EXPECT_EQ(std::string(static_cast<SwitchLayer*>(made)->SwitchValues()->GetValue(0)),
	    "Back 3/4");
	EXPECT_EQ(dialog.Description().ActionDoc, nullptr);
	fTarget->Undo();
	EXPECT_EQ(fTarget->CountLayers(), layers);
}

TEST_F(CharWizDialogTest, OneViewAtPositionSevenIsTheMirroredFront34)
{
	CWD& dialog = Open();
	dialog.ExportAllViewsCheck()->SetValue(false, false, false);
	dialog.ViewSlider()->SetValue(7, false, false);
	Send(CWD::kViewSlider);
	dialog.UpdateValues(true);
	ASSERT_EQ(fTarget->CountLayers(), 1);
	KovoLayer* made = fTarget->Layer(0);
	EXPECT_EQ(made->LayerType(), LT_BONE);
	EXPECT_TRUE(made->fFlipH.GetValue(0));
	EXPECT_NE(std::string(made->Name()).find("Front 3/4"), std::string::npos) << made->Name();
	EXPECT_EQ(fTarget->CurrentLayer(), made);
}

TEST_F(CharWizDialogTest, CancelLeavesTheTargetAlone)
{
	const std::string before = DocumentStateJson(*fTarget);
	CWD& dialog = Open();
	Send(CWD::kCreature);
	Send(CWD::kRandomize);
	dialog.Ended(VD_Dialog::MSG_CANCEL);
	fDialog.reset();
	EXPECT_EQ(DocumentStateJson(*fTarget), before);
	EXPECT_FALSE(fTarget->IsModified());
}

TEST_F(CharWizDialogTest, ThePreviewTimerRunsWhileAttachedAndStopsBeforeTheDocumentGoes)
{
	CWD& dialog = Open();
	fWindow->AddLayer(&dialog, false, false, false);
	ASSERT_NE(dialog.TimerId(), 0);
	dialog.Tabs()->SelectTab(CWD::kTabMovement);
	Advance(200);
	EXPECT_GT(dialog.PreviewDocument()->CurFrame(), 0);
	// Leaving the Movement tab holds frame 0 again.
	dialog.Tabs()->SelectTab(CWD::kTabStyle);
	Advance(100);
	EXPECT_EQ(dialog.PreviewDocument()->CurFrame(), 0);
	// Entering the Face tab rebuilds on the next tick.
	const int32_t builds = dialog.PreviewBuilds();
	dialog.Tabs()->SelectTab(CWD::kTabFace);
	Advance(100);
	EXPECT_EQ(dialog.PreviewBuilds(), builds + 1);
	fWindow->RemoveLayer(&dialog);
	EXPECT_EQ(dialog.TimerId(), 0);
	fDialog.reset();
	// No tick reaches the dialog that has gone.
	Advance(200);
}

} // namespace
