#include "dialogs/characterwizard/characterwizarddialog.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "application/kovo.h"
#include "dialogs/previews/layerpreview.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_folderlistiterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kCwdFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kCwdVertical = 1;
constexpr int32_t kCwdHorizontal = 0;
constexpr int32_t kCwdSpacing = 8;
constexpr int32_t kCwdMenuWidth = 128;
constexpr int32_t kCwdButtonWidth = 64;
constexpr int32_t kCwdSwatchWidth = 70;
constexpr int32_t kCwdPreviewWidth = 300;
constexpr int32_t kCwdPreviewHeight = 500;
constexpr int32_t kCwdViewSliderLength = 300;
constexpr const char kCwdPresetsFolderName[] = "Character Wizard Presets";
constexpr const char kCwdContentFolder[] = "Character Wizard";
constexpr const char kCwdContentSubfolder[] = "vantor";

// The category folders, in the order of CharacterWizardDialog::PartCategory.
constexpr const char* kCwdCategories[CharacterWizardDialog::kCategoryCount]
    = {"Hands", "Feet", "Heads", "Mouths", "Eyes", "Noses", "Head Props", "Actions"};

CharacterWizardDialog::NamePrompt sCwdNamePrompt = nullptr;
CharacterWizardDialog::YesNoQuestion sCwdDeleteQuestion = nullptr;
VD_Path sCwdPresetsFolderOverride;
bool sCwdContentOverride = false;
std::vector<VD_Path> sCwdApplicationFolders;
VD_Path sCwdUserFolder;

bool CwdSystemNamePrompt(VD_Wnd* owner, const char* prompt, VD_String& text)
{
	return VD_DoTextEntryAlert(owner, prompt, text, false);
}

bool CwdSystemDeleteQuestion(VD_Wnd* owner, const char* message)
{
	return VD_Alert(owner, VD_ALERT_QUESTION, message, nullptr, nullptr,
	           Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"))
	    == 0;
}

// Folder and name joined by one separator.
VD_Path CwdJoin(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

VD_Path CwdPresetsFolder()
{
	if (!sCwdPresetsFolderOverride.IsEmpty())
		return sCwdPresetsFolderOverride;
	VD_App* app = VD_App::Instance();
	VD_Path folder = app != nullptr ? app->UserPrefsDir() : VD_Path();
	if (folder.IsEmpty())
		return folder;
	folder.Append(kCwdPresetsFolderName);
	return folder;
}

// The folders whose entries a category's menu lists, in order: the application's first, the
// user's last.
std::vector<VD_Path> CwdCategoryFolders(const char* category)
{
	std::vector<VD_Path> folders;
	std::vector<VD_Path> application;
	VD_Path user;
	if (sCwdContentOverride) {
		application = sCwdApplicationFolders;
		user = sCwdUserFolder;
	} else if (auto* app = dynamic_cast<Kovo*>(VD_App::Instance())) {
		if (std::unique_ptr<VD_PathList> list = app->ResourceFolders(kCwdContentFolder, nullptr))
			for (int32_t i = 0; i < list->Count(); i++)
				application.emplace_back(list->StringAt(i));
		user = app->UserContentPath(kCwdContentFolder);
	}
	for (const VD_Path& folder : application)
		folders.push_back(CwdJoin(CwdJoin(folder, kCwdContentSubfolder), category));
	if (!user.IsEmpty())
		folders.push_back(CwdJoin(user, category));
	return folders;
}

const char* CwdFileName(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? slash + 1 : path;
}

} // namespace

// #pragma mark - test seams

void CharacterWizardDialog::SetNamePrompt(NamePrompt prompt)
{
	sCwdNamePrompt = prompt;
}

void CharacterWizardDialog::SetDeleteQuestion(YesNoQuestion question)
{
	sCwdDeleteQuestion = question;
}

void CharacterWizardDialog::SetPresetsFolderOverride(const char* folder)
{
	sCwdPresetsFolderOverride.Set(folder != nullptr ? folder : "");
}

void CharacterWizardDialog::SetContentFoldersOverride(
    bool override, const std::vector<VD_Path>& applicationFolders, const VD_Path& userFolder)
{
	sCwdContentOverride = override;
	sCwdApplicationFolders = applicationFolders;
	sCwdUserFolder = userFolder;
}

// #pragma mark - construction

CharacterWizardDialog::CharacterWizardDialog(KovoDoc* target, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/CharacterWizardDialog/Title=Character Wizard"), parent)
    , fTarget(target)
    , fStopwatch(std::make_unique<VD_Stopwatch>())
{
	SeedRand15(static_cast<uint32_t>(std::time(nullptr)));
	SetWindowName("CharacterWizardDialog");
	fPresetsFolder = CwdPresetsFolder();
	if (!fPresetsFolder.IsEmpty() && !fPresetsFolder.IsFolder())
		(void)fPresetsFolder.CreateFolder(false, false);

	fPreviewDocument = std::make_unique<KovoDoc>();
	fPreviewDocument->SetSearchRoots(KovoDocController::Instance()->SourceRoots());
	fMouseHeld = false;

	auto* outer = new VD_LayoutView(kCwdVertical, kCwdSpacing, VD_Point(8, 8), kCwdFollow);
	// The presets row.
	outer->PushH(VD_View::ALIGN_CENTER, kCwdSpacing);
	outer->AddChild(new VD_StaticText(Localize("/Dialogs/CharacterWizardDialog/Presets=Presets:")),
	    VD_View::ALIGN_CENTER, 0);
	fPresetsMenu = new VD_PopupMenu(kCwdMenuWidth, true, kCwdFollow);
	outer->AddChild(fPresetsMenu, VD_View::ALIGN_CENTER, 0);
	BuildPresetsMenu();
	outer->AddChild(new VD_ShortButton("+", kNewPreset, kCwdFollow), VD_View::ALIGN_CENTER, 0);
	outer->AddChild(new VD_ShortButton("-", kDeletePreset, kCwdFollow), VD_View::ALIGN_CENTER, 0);
	outer->Pop();
	auto* divider = new VD_Divider(false);
	divider->SetSize(StandardWidgetHeight(), 2);
	outer->AddChild(divider, VD_View::ALIGN_FILL, 0);

	// The main row: the tabs, then the preview column.
	outer->PushH(VD_View::ALIGN_TOP, kCwdSpacing);
	fTabs = new VD_TabView(kCwdFollow, 0, 0);
	const struct {
		const char* label;
		int32_t orientation;
		void (CharacterWizardDialog::*build)(VD_LayoutView*);
	} pages[] = {{"/Dialogs/CharacterWizardDialog/Body=Body", kCwdHorizontal,
	                 &CharacterWizardDialog::BuildBodyTab},
	    {"/Dialogs/CharacterWizardDialog/Face=Face", kCwdVertical,
	        &CharacterWizardDialog::BuildFaceTab},
	    {"/Dialogs/CharacterWizardDialog/Movement=Movement", kCwdVertical,
	        &CharacterWizardDialog::BuildMovementTab},
	    {"/Dialogs/CharacterWizardDialog/Clothing=Clothing", kCwdHorizontal,
	        &CharacterWizardDialog::BuildClothingTab},
	    {"/Dialogs/CharacterWizardDialog/Style=Style", kCwdVertical,
	        &CharacterWizardDialog::BuildStyleTab}};
	for (const auto& page : pages) {
		auto* view = new VD_LayoutView(page.orientation, kCwdSpacing, VD_Point(8, 8), kCwdFollow);
		(this->*page.build)(view);
		fTabs->AddTab(Localize(page.label), view);
	}
	fLastTab = 0;
	outer->AddChild(fTabs, VD_View::ALIGN_TOP, 0);
	outer->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	fPreview = new LayerPreview(false, 0, true);
	fPreview->SetSize(kCwdPreviewWidth, kCwdPreviewHeight);
	fPreview->SetAntialiased();
	outer->AddChild(fPreview, VD_View::ALIGN_CENTER, 0);
	fViewSlider = new VD_Slider(kCwdViewSliderLength, false, true, kViewSlider, kCwdFollow);
	fViewSlider->SetRange(0, 8, false);
	outer->AddChild(fViewSlider, VD_View::ALIGN_CENTER, 0);
	outer->PushH(VD_View::ALIGN_LEFT, kCwdSpacing);
	fExportAllViews = new VD_CheckBox(
	    Localize("/Dialogs/CharacterWizardDialog/ExportAllViews=Export all views"), 0, kCwdFollow);
	outer->AddChild(fExportAllViews, VD_View::ALIGN_CENTER, 0);
	outer->AddPadding(96);
	fViewName
	    = new VD_DynamicText(Localize("/Dialogs/CharacterWizardDialog/Front34=Front 3/4"), 80);
	outer->AddChild(fViewName, VD_View::ALIGN_CENTER, 0);
	outer->Pop();
	outer->Pop();
	outer->Pop();

	// The buttons.
	outer->PushH(VD_View::ALIGN_RIGHT, kCwdSpacing);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kCwdButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kCwdButtonWidth, false);
	outer->AddChild(ok, VD_View::ALIGN_CENTER, 0);
	outer->AddChild(cancel, VD_View::ALIGN_CENTER, 0);
	outer->AddChild(
	    new VD_Button(Localize("/Dialogs/CharacterWizardDialog/Randomize=Randomize"), kRandomize,
	        0, false),
	    VD_View::ALIGN_CENTER, 0);
	outer->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(outer);

	fStopwatch->Start();
	fViewSlider->SetValue(1, true, true);
	fExportAllViews->SetValue(true, true, true);
	fPresetsMenu->Menu()->SetChecked(kBoySpiky, true);
	fPartMenus[kActions]->Menu()->SetChecked(kPartNone, true);
	_SendToSelf(kBoySpiky);
}

CharacterWizardDialog::~CharacterWizardDialog()
{
	_StopTimer();
	if (fPreview != nullptr)
		fPreview->SetLayer(nullptr, nullptr);
	fDescription.HandDoc = fDescription.FeetDoc = fDescription.HeadDoc = nullptr;
	fDescription.MouthDoc = fDescription.EyesDoc = fDescription.NoseDoc = nullptr;
	fDescription.HeadPropDoc = fDescription.ActionDoc = nullptr;
	fPreviewDocument.reset();
}

VD_Slider* CharacterWizardDialog::_AddSlider(RangedValue CharacterGenerator::*field)
{
	std::unique_ptr<VD_Slider> slider = MakeRangedValueSlider(fDescription.*field);
	VD_Slider* made = slider.release();
	if (fSliderCount < kRangedSliderCount)
		fSliders[size_t(fSliderCount++)] = {field, made};
	return made;
}

VD_Slider* CharacterWizardDialog::SliderFor(const RangedValue* field) const
{
	for (int32_t i = 0; i < fSliderCount; i++)
		if (&(fDescription.*fSliders[size_t(i)].field) == field)
			return fSliders[size_t(i)].slider;
	return nullptr;
}

void CharacterWizardDialog::_LabelledRow(
    VD_LayoutView* labels, VD_LayoutView* controls, const char* label, VD_View* control)
{
	labels->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_LEFT, 0);
	controls->AddChild(control, VD_View::ALIGN_LEFT, 0);
}

namespace {

// A titled group holding a column of labels beside a column of controls.
struct CwdGroup {
	VD_Box* box;
	VD_LayoutView* labels;
	VD_LayoutView* controls;
};

CwdGroup CwdNewGroup(const char* title)
{
	CwdGroup group {};
	group.box = new VD_Box(title != nullptr ? Localize(title) : "");
	auto* row = new VD_LayoutView(kCwdHorizontal, kCwdSpacing, VD_Point(8, 8), kCwdFollow);
	group.labels = row->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	row->Pop();
	group.controls = row->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	row->Pop();
	group.box->AddChild(row);
	return group;
}

} // namespace

void CharacterWizardDialog::BuildBodyTab(VD_LayoutView* page)
{
	using CG = CharacterGenerator;
	page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	CwdGroup proportions = CwdNewGroup("/Dialogs/CharacterWizardDialog/BodyTab/Proportions=Proportions");
	const struct {
		const char* label;
		RangedValue CG::*field;
	} proportionRows[] = {{"/Dialogs/CharacterWizardDialog/BodyTab/Height=Height", &CG::Scale},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/TorsoHeight=Torso height", &CG::TorsoHeight},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/LegLength=Leg length", &CG::LegLength},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/HeadHeight=Head height", &CG::HeadHeight},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/BellyWidth=Belly width", &CG::BellyWidth}};
	for (const auto& row : proportionRows)
		_LabelledRow(proportions.labels, proportions.controls, row.label, _AddSlider(row.field));
	page->AddChild(proportions.box, VD_View::ALIGN_FILL, 0);
	CwdGroup arms = CwdNewGroup("/Dialogs/CharacterWizardDialog/BodyTab/Arms=Arms");
	const struct {
		const char* label;
		RangedValue CG::*field;
	} armRows[] = {{"/Dialogs/CharacterWizardDialog/BodyTab/ArmLength=Arm length", &CG::ArmLength},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/ShoulderWidth=Shoulder width", &CG::ShoulderWidth},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/ArmWidth=Arm width", &CG::ArmWidth},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/ArmMuscles=Arm muscles", &CG::ArmMuscles},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/HandLength=Hand length", &CG::HandLength}};
	for (const auto& row : armRows)
		_LabelledRow(arms.labels, arms.controls, row.label, _AddSlider(row.field));
	fPartMenus[kHands] = BuildPartMenu(kCwdCategories[kHands], fParts[kHands], nullptr);
	_LabelledRow(arms.labels, arms.controls, "/Dialogs/CharacterWizardDialog/BodyTab/Hands=Hands",
	    fPartMenus[kHands]);
	page->AddChild(arms.box, VD_View::ALIGN_FILL, 0);
	page->Pop();

	page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	CwdGroup legs = CwdNewGroup("/Dialogs/CharacterWizardDialog/BodyTab/Legs=Legs");
	const struct {
		const char* label;
		RangedValue CG::*field;
	} legRows[] = {{"/Dialogs/CharacterWizardDialog/BodyTab/HipWidth=Hip width", &CG::HipWidth},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/LegWidth=Leg width", &CG::LegWidth},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/LegMuscles=Leg muscles", &CG::LegMuscles},
	    {"/Dialogs/CharacterWizardDialog/BodyTab/FootLength=Foot length", &CG::FootLength}};
	for (const auto& row : legRows)
		_LabelledRow(legs.labels, legs.controls, row.label, _AddSlider(row.field));
	fPartMenus[kFeet] = BuildPartMenu(kCwdCategories[kFeet], fParts[kFeet], nullptr);
	_LabelledRow(legs.labels, legs.controls, "/Dialogs/CharacterWizardDialog/BodyTab/Feet=Feet",
	    fPartMenus[kFeet]);
	page->AddChild(legs.box, VD_View::ALIGN_FILL, 0);
	page->Pop();
}

void CharacterWizardDialog::BuildFaceTab(VD_LayoutView* page)
{
	using CG = CharacterGenerator;
	const char* none = "/Dialogs/CharacterWizardDialog/None=<None>";
	page->PushH(VD_View::ALIGN_TOP, kCwdSpacing);
	page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	CwdGroup head = CwdNewGroup("/Dialogs/CharacterWizardDialog/HeadTab/Head=Head");
	fPartMenus[kHeads] = BuildPartMenu(kCwdCategories[kHeads], fParts[kHeads], nullptr);
	_LabelledRow(head.labels, head.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Head=Head",
	    fPartMenus[kHeads]);
	_LabelledRow(head.labels, head.controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/NeckWidth=Neck width", _AddSlider(&CG::NeckWidth));
	_LabelledRow(head.labels, head.controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/HeadTop=Head top", _AddSlider(&CG::TopHeadScale));
	_LabelledRow(head.labels, head.controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/HeadMiddle=Head middle",
	    _AddSlider(&CG::MiddleHeadScale));
	_LabelledRow(head.labels, head.controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/HeadBottom=Head bottom",
	    _AddSlider(&CG::BottomHeadScale));
	page->AddChild(head.box, VD_View::ALIGN_FILL, 0);
	CwdGroup eyes = CwdNewGroup("/Dialogs/CharacterWizardDialog/HeadTab/Eyes=Eyes");
	fPartMenus[kEyes] = BuildPartMenu(kCwdCategories[kEyes], fParts[kEyes], none);
	_LabelledRow(eyes.labels, eyes.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Eyes=Eyes",
	    fPartMenus[kEyes]);
	_LabelledRow(eyes.labels, eyes.controls, "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size",
	    _AddSlider(&CG::EyeSize));
	_LabelledRow(eyes.labels, eyes.controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height", _AddSlider(&CG::EyeHeight));
	_LabelledRow(eyes.labels, eyes.controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/Spacing=Spacing", _AddSlider(&CG::EyeSpacing));
	page->AddChild(eyes.box, VD_View::ALIGN_FILL, 0);
	page->Pop();

	page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	const struct {
		const char* title;
		const char* label;
		int32_t category;
		RangedValue CG::*size;
		RangedValue CG::*height;
	} groups[] = {{"/Dialogs/CharacterWizardDialog/HeadTab/Mouth=Mouth",
	                  "/Dialogs/CharacterWizardDialog/HeadTab/Mouth=Mouth", kMouths, &CG::MouthSize,
	                  &CG::MouthHeight},
	    {"/Dialogs/CharacterWizardDialog/HeadTab/Nose=Nose",
	        "/Dialogs/CharacterWizardDialog/HeadTab/Nose=Nose", kNoses, &CG::NoseSize,
	        &CG::NoseHeight},
	    {"/Dialogs/CharacterWizardDialog/HeadTab/HeadProp=Head Prop",
	        "/Dialogs/CharacterWizardDialog/HeadTab/Prop=Prop", kHeadProps, &CG::HeadPropSize,
	        &CG::HeadPropHeight}};
	for (const auto& g : groups) {
		CwdGroup group = CwdNewGroup(g.title);
		fPartMenus[size_t(g.category)]
		    = BuildPartMenu(kCwdCategories[g.category], fParts[size_t(g.category)], none);
		_LabelledRow(group.labels, group.controls, g.label, fPartMenus[size_t(g.category)]);
		_LabelledRow(group.labels, group.controls,
		    "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size", _AddSlider(g.size));
		_LabelledRow(group.labels, group.controls,
		    "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height", _AddSlider(g.height));
		page->AddChild(group.box, VD_View::ALIGN_FILL, 0);
	}
	page->Pop();
	page->Pop();

	page->PushH(VD_View::ALIGN_CENTER, kCwdSpacing);
	VD_LayoutView* labels = page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	page->Pop();
	VD_LayoutView* controls = page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	page->Pop();
	_LabelledRow(labels, controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/HorizontalAdjustment=Horizontal adjustment:",
	    _AddSlider(&CG::FacialHorizontalCorrection));
	_LabelledRow(labels, controls,
	    "/Dialogs/CharacterWizardDialog/HeadTab/VerticalAdjustment=Vertical adjustment:",
	    _AddSlider(&CG::FacialVerticalCorrection));
	page->Pop();
}

void CharacterWizardDialog::BuildMovementTab(VD_LayoutView* page)
{
	using CG = CharacterGenerator;
	page->PushH(VD_View::ALIGN_TOP, kCwdSpacing);
	VD_LayoutView* labels = page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	page->Pop();
	VD_LayoutView* controls = page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	page->Pop();
	fPartMenus[kActions] = BuildPartMenu(kCwdCategories[kActions], fParts[kActions],
	    "/Dialogs/CharacterWizardDialog/MovementTab/Walk=Walk");
	_LabelledRow(labels, controls, "/Dialogs/CharacterWizardDialog/MovementTab/Actions=Actions",
	    fPartMenus[kActions]);
	const struct {
		const char* label;
		RangedValue CG::*field;
	} rows[] = {
	    {"/Dialogs/CharacterWizardDialog/MovementTab/StepsPerSecond=Steps per second",
	        &CG::StepsPerSecond},
	    {"/Dialogs/CharacterWizardDialog/MovementTab/StepDistance=Step distance",
	        &CG::StepDistance},
	    {"/Dialogs/CharacterWizardDialog/MovementTab/StepHeight=Step height", &CG::StepHeight},
	    {"/Dialogs/CharacterWizardDialog/MovementTab/ArmSwing=Arm swing", &CG::ArmSwing},
	    {"/Dialogs/CharacterWizardDialog/MovementTab/TorsoBend=Torso bend", &CG::TorsoBend}};
	for (const auto& row : rows)
		_LabelledRow(labels, controls, row.label, _AddSlider(row.field));
	page->Pop();
	page->AddPadding(24);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/CharacterWizardDialog/MovementTab/"
	                                          "UsingActions1=To view and use these actions, "
	                                          "bring up the")),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/CharacterWizardDialog/MovementTab/"
	                                          "UsingActions2=Actions palette from the Window "
	                                          "menu.")),
	    VD_View::ALIGN_CENTER, 0);
}

void CharacterWizardDialog::BuildClothingTab(VD_LayoutView* page)
{
	const struct {
		const char* title;
		const char* menuName;
		VD_PopupMenu** menu;
		VD_ColorSwatch** swatch;
	} groups[] = {{"/Dialogs/CharacterWizardDialog/ClothingTab/Pant=Pants", "Pants Type",
	                  &fPantsType, &fPantsColor},
	    {"/Dialogs/CharacterWizardDialog/ClothingTab/Shirt=Shirt", "Shirt Type", &fShirtType,
	        &fShirtColor}};
	for (const auto& g : groups) {
		CwdGroup group = CwdNewGroup(g.title);
		auto* menu = new VD_Menu(g.menuName);
		menu->AddItem(Localize("/Dialogs/CharacterWizardDialog/ClothingTab/Short=Short"), 0,
		    kPartFirst);
		menu->AddItem(
		    Localize("/Dialogs/CharacterWizardDialog/ClothingTab/Long=Long"), 0, kPartFirst + 1);
		*g.menu = new VD_PopupMenu(kCwdMenuWidth, true, kCwdFollow);
		(*g.menu)->SetMenu(menu);
		*g.swatch = new VD_ColorSwatch(rgb_color {255, 255, 255, 255}, kValueChanged, false);
		(*g.swatch)->SetSize(kCwdSwatchWidth, StandardWidgetHeight());
		_LabelledRow(group.labels, group.controls,
		    "/Dialogs/CharacterWizardDialog/ClothingTab/Type=Type", *g.menu);
		_LabelledRow(group.labels, group.controls,
		    "/Dialogs/CharacterWizardDialog/ClothingTab/Color=Color", *g.swatch);
		page->AddChild(group.box, VD_View::ALIGN_TOP, 0);
	}
}

void CharacterWizardDialog::BuildStyleTab(VD_LayoutView* page)
{
	page->PushH(VD_View::ALIGN_TOP, kCwdSpacing);
	VD_LayoutView* labels = page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	page->Pop();
	VD_LayoutView* controls = page->PushV(VD_View::ALIGN_TOP, kCwdSpacing);
	page->Pop();
	const struct {
		const char* label;
		rgb_color initial;
		VD_ColorSwatch** swatch;
	} swatches[] = {{"/Dialogs/CharacterWizardDialog/StyleTab/SkinColor=Skin color",
	                    {255, 255, 255, 255}, &fSkinColor},
	    {"/Dialogs/CharacterWizardDialog/StyleTab/HairColor=Hair color", {255, 255, 255, 255},
	        &fHairColor},
	    {"/Dialogs/CharacterWizardDialog/StyleTab/StrokeColor=Stroke color", {0, 0, 0, 255},
	        &fLineColor}};
	for (const auto& s : swatches) {
		*s.swatch = new VD_ColorSwatch(s.initial, kValueChanged, false);
		(*s.swatch)->SetSize(kCwdSwatchWidth, StandardWidgetHeight());
		_LabelledRow(labels, controls, s.label, *s.swatch);
	}
	auto* widthRow = new VD_LayoutView(kCwdHorizontal, kCwdSpacing, VD_Point(0, 0), kCwdFollow);
	fStrokeWidth = new VD_TextControl(32, "0000", kValueChanged, FIELD_UFLOAT, kCwdFollow);
	fStrokeWidth->SetWheelInc(1.0f);
	fStrokeWidth->SetConstantMessages(true);
	widthRow->AddChild(fStrokeWidth, VD_View::ALIGN_CENTER, 0);
	widthRow->AddChild(
	    new VD_ShortButton(
	        Localize("/Dialogs/CharacterWizardDialog/StyleTab/SetAsDefault=Set As Default"),
	        kSetAsDefault, kCwdFollow),
	    VD_View::ALIGN_CENTER, 0);
	_LabelledRow(
	    labels, controls, "/Dialogs/CharacterWizardDialog/StyleTab/StrokeWidth=Stroke width", widthRow);
	page->Pop();
	fRandomizeLineWidth = new VD_CheckBox(
	    Localize("/Dialogs/CharacterWizardDialog/StyleTab/RandomizeLineWidth=Randomize line width"),
	    kValueChanged, kCwdFollow);
	page->AddChild(fRandomizeLineWidth, VD_View::ALIGN_LEFT, 0);
	fScaleCompensation = new VD_CheckBox(
	    Localize("/Dialogs/CharacterWizardDialog/StyleTab/ScaleCompensation=Scale compensation"),
	    kValueChanged, kCwdFollow);
	page->AddChild(fScaleCompensation, VD_View::ALIGN_LEFT, 0);
}

// #pragma mark - presets

void CharacterWizardDialog::BuildPresetsMenu()
{
	VD_Menu* menu = fPresetsMenu->Menu();
	if (menu == nullptr) {
		fPresetsMenu->SetMenu(new VD_Menu("Presets"));
		menu = fPresetsMenu->Menu();
	} else {
		menu->RemoveAllItems();
		fPresets.clear();
	}
	menu->AddItem(Localize("/Dialogs/CharacterWizardDialog/BoySpiky=Boy Spiky"), 0, kBoySpiky);
	menu->AddItem(Localize("/Dialogs/CharacterWizardDialog/Creature=Creature"), 0, kCreature);
	menu->AddItem(Localize("/Dialogs/CharacterWizardDialog/Mannequin=Mannequin"), 0, kMannequin);
	if (fPresetsFolder.IsEmpty())
		return;
	VD_DirIterator entries(fPresetsFolder.Buffer(), true);
	while (const char* name = entries.Next()) {
		const VD_Path path = CwdJoin(fPresetsFolder, name);
		auto preset = std::make_unique<VD_Message>();
		if (!path.IsFile() || !preset->LoadFromFile(path.Buffer()))
			continue;
		VD_String presetName;
		if (!preset->FindString("PresetName", presetName))
			continue;
		preset->Set("PresetPath", path.Buffer());
		if (fPresets.empty())
			menu->AddSeparator();
		menu->AddItem(presetName.Buffer(), 0, kUserPresetFirst + int32_t(fPresets.size()));
		fPresets.push_back(std::move(preset));
	}
}

VD_String CharacterWizardDialog::CleanPresetName(const char* typed)
{
	VD_String name(typed != nullptr ? typed : "");
	for (const char c : {'"', '/', '\\', ':', '?', '!', '*', '<', '>'})
		name.RemoveChar(c);
	if (name.Length() <= kPresetNameMax)
		return name;
	int32_t cut = kPresetNameMax;
	// A cut inside a UTF-8 sequence backs off to the sequence's start.
	const char* bytes = name.Buffer();
	while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
		cut--;
	return name.Left(cut);
}

void CharacterWizardDialog::_NewPreset()
{
	VD_String typed(Localize("/Dialogs/CharacterWizardDialog/Untitled=Untitled"));
	NamePrompt prompt = sCwdNamePrompt != nullptr ? sCwdNamePrompt : &CwdSystemNamePrompt;
	if (!prompt(Window(), Localize("/Dialogs/CharacterWizardDialog/NewPreset=New preset:"), typed)
	    || typed.IsEmpty())
		return;
	const VD_String name = CleanPresetName(typed.Buffer());
	// "." and ".." would name folders, not preset files.
	if (name.IsEmpty() || name == "." || name == ".." || fPresetsFolder.IsEmpty())
		return;
	const VD_Path path = CwdJoin(fPresetsFolder, name.Buffer());
	VD_Message preset;
	preset.Set("PresetName", name.Buffer());
	fDescription.WriteDescription(preset);
	(void)preset.SaveToFile(path.Buffer());
	BuildPresetsMenu();
	VD_Menu* menu = fPresetsMenu->Menu();
	menu->UncheckAll();
	for (size_t i = 0; i < fPresets.size(); i++) {
		if (fPresets[i]->GetString("PresetName") == name) {
			menu->SetChecked(kUserPresetFirst + int32_t(i), true);
			break;
		}
	}
	fPresetsMenu->Redraw(true);
}

void CharacterWizardDialog::_DeletePreset()
{
	const int32_t checked = fPresetsMenu->Menu()->FirstCheckedMsg();
	const int32_t index = checked - kUserPresetFirst;
	if (checked < kUserPresetFirst || checked > kUserPresetLast || index >= int32_t(fPresets.size()))
		return;
	YesNoQuestion question
	    = sCwdDeleteQuestion != nullptr ? sCwdDeleteQuestion : &CwdSystemDeleteQuestion;
	if (!question(Window(),
	        Localize("/Dialogs/CharacterWizardDialog/DeleteThisCharacterPreset=Delete this "
	                 "character preset?")))
		return;
	const VD_Path path(fPresets[size_t(index)]->GetString("PresetPath"));
	(void)path.Delete();
	BuildPresetsMenu();
	fPresetsMenu->Menu()->SetChecked(kBoySpiky, true);
	fPresetsMenu->Redraw(true);
	_SendToSelf(kBoySpiky);
}

// #pragma mark - part documents

bool CharacterWizardDialog::IsReadableDocumentPath(const char* path)
{
	return path != nullptr && DocumentKindForPath(path) != kUnknownDocumentKind;
}

VD_PopupMenu* CharacterWizardDialog::BuildPartMenu(
    const char* category, PartList& list, const char* firstLabel)
{
	auto* popup = new VD_PopupMenu(kCwdMenuWidth, true, kCwdFollow);
	auto* menu = new VD_Menu(category);
	menu->AddItem(
	    Localize(firstLabel != nullptr ? firstLabel : "/Dialogs/CharacterWizardDialog/Generic=<Generic>"),
	    0, kPartNone);
	VD_FolderListIterator entries(true);
	for (const VD_Path& folder : CwdCategoryFolders(category))
		entries.AddFolder(folder.Buffer());
	const RootedPathSet& roots = KovoDocController::Instance()->SourceRoots();
	while (const char* path = entries.Next()) {
		if (!IsReadableDocumentPath(path))
			continue;
		auto document = std::make_unique<KovoDoc>();
		document->SetSearchRoots(roots);
		document->SetFilePath(path);
		const VD_Path name(path);
		menu->AddItem(name.NameWithoutExtension().Buffer(), 0, kPartFirst + int32_t(list.size()));
		list.push_back(std::move(document));
	}
	popup->SetMenu(menu);
	return popup;
}

KovoDoc* CharacterWizardDialog::LoadedPartDocument(KovoDoc* document)
{
	if (document == nullptr)
		return nullptr;
	if (document->CountLayers() == 0) {
		const std::string path = document->FilePath();
		if (!document->LoadFromFile(path.c_str(), true, false, nullptr))
			return nullptr;
		// The read replaces the document's state; it keeps naming its file.
		document->SetFilePath(path.c_str());
	}
	if (document->LoadFailed())
		return nullptr;
	return document;
}

KovoDoc* CharacterWizardDialog::FindPartDocument(const char* fileName, PartList& list)
{
	if (list.empty())
		return nullptr;
	KovoDoc* found = nullptr;
	for (size_t i = list.size(); i-- > 0 && found == nullptr;)
		if (fileName != nullptr && std::strcmp(CwdFileName(list[i]->FilePath()), fileName) == 0)
			found = list[i].get();
	if (found == nullptr)
		found = list.front().get();
	return LoadedPartDocument(found);
}

KovoDoc* CharacterWizardDialog::PartDocumentFromMenu(const VD_PopupMenu* menu, PartList& list)
{
	const int32_t checked = menu->Menu()->FirstCheckedMsg();
	if (checked < 0 || checked == kPartNone)
		return nullptr;
	const int32_t index = checked - kPartFirst;
	if (index < 0 || index >= int32_t(list.size()))
		return nullptr;
	return LoadedPartDocument(list[size_t(index)].get());
}

void CharacterWizardDialog::CheckPartMenuItem(
    const KovoDoc* document, VD_PopupMenu* menu, const PartList& list)
{
	VD_Menu* items = menu->Menu();
	if (document == nullptr) {
		items->UncheckAll();
		items->SetChecked(kPartNone, true);
	} else {
		for (size_t i = 0; i < list.size(); i++) {
			if (list[i].get() == document) {
				items->UncheckAll();
				items->SetChecked(kPartFirst + int32_t(i), true);
				break;
			}
		}
	}
	menu->Redraw(true);
}

KovoDoc* CharacterWizardDialog::RandomPartDocument(PartList& list)
{
	if (list.empty())
		return nullptr;
	if (list.size() == 1)
		return LoadedPartDocument(list.front().get());
	return LoadedPartDocument(list[size_t(Rand15()) % list.size()].get());
}

// #pragma mark - view positions

int32_t CharacterWizardDialog::ViewChildOfPosition(int32_t position)
{
	return position <= 4 ? position : 8 - position;
}

bool CharacterWizardDialog::ViewMirroredAtPosition(int32_t position)
{
	return position >= 5;
}

int32_t CharacterWizardDialog::ViewNumberOfPosition(int32_t position)
{
	if (position < 0 || position > 8)
		return 0;
	return ViewChildOfPosition(position) + 1;
}
