// The batch export window: construction and layout, commands, the run control, closing, keys
// and the documents other starts of the program hand over.
#include "export/batchexportwnd.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "application/appprefs.h"
#include "application/instancemessages.h"
#include "dialogs/export/renderoptionsconfigsdlog.h"
#include "export/animgifpopup.h"
#include "export/batchexporttextlist.h"
#include "export/exportformatmenu.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr int32_t kBewFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kBewVertical = 1;
constexpr int32_t kBewHorizontal = 0;
constexpr int32_t kBewPathWidth = 400;
constexpr int32_t kBewFrameFieldWidth = 44;
constexpr int32_t kBewFormatPopupWidth = 250;
constexpr int32_t kBewCompPopupWidth = 230;
constexpr int32_t kBewConfigPopupWidth = 230;
constexpr int32_t kBewFolderTextWidth = 392;
constexpr int32_t kBewStartWidth = 72;
constexpr int32_t kBewListWidth = 294;
constexpr int32_t kBewDefaultWidth = 400;
constexpr int32_t kBewDefaultHeight = 300;
constexpr float kBewTimerSeconds = 0.1f;
// The modifier bits of the menu shortcuts.
constexpr int32_t kBewCtrl = 2;
constexpr int32_t kBewAlt = 4;
// Keys: Backspace and Delete.
constexpr int32_t kBewBackspace = -4;
constexpr int32_t kBewDelete = -5;
// The worker's rows change outside a message: the interface thread copies them to the screen.
constexpr int32_t kBewRefresh = -5460;

std::vector<BatchExportWnd*>& BewList()
{
	static std::vector<BatchExportWnd*> windows;
	return windows;
}

BatchExportWnd::Choosers& BewChoosers()
{
	static BatchExportWnd::Choosers choosers = BatchExportWnd::Choosers::System();
	return choosers;
}

ExportQueueWorker::RenderManagerFactory& BewFactory()
{
	static ExportQueueWorker::RenderManagerFactory factory;
	return factory;
}

VD_Box* BewBox(const char* title, VD_LayoutView*& content)
{
	auto* box = new VD_Box(Localize(title));
	content = new VD_LayoutView(kBewVertical, 6, VD_Point(8, 8), kBewFollow);
	box->AddChild(content);
	return box;
}

VD_CheckBox* BewCheck(VD_LayoutView* layout, const char* label)
{
	auto* box = new VD_CheckBox(Localize(label), BatchExportWnd::kApplyPanel, kBewFollow);
	layout->AddChild(box, VD_View::ALIGN_LEFT, 0);
	return box;
}

} // namespace

// #pragma mark - The layer

BatchLayer::BatchLayer(bool hasMenu)
    : VD_Layer(15)
    , fHasMenu(hasMenu)
    , fRecent(VD_App::Instance() != nullptr ? VD_App::Instance()->UserPrefsDir().Buffer() : "")
{
	if (!fHasMenu)
		return;
	fMenuBar = new VD_MenuBar();
	auto* file = new VD_Menu(Localize("/Menus/File/File=File"));
	file->AddItem(Localize("/Menus/File/AddBatchFiles=Add..."), 'O', BatchExportWnd::kAddFiles,
	    kBewCtrl, "/Menus/File/AddBatchFiles");
	file->AddSeparator();
	file->AddItem(Localize("/Menus/File/OpenExportProfile=Open Profile..."), 'O',
	    BatchExportWnd::kOpenProfile, kBewCtrl | kBewAlt, "/Menus/File/OpenExportProfile");
	fRecentMenu = new VD_Menu(
	    Localize("/Menus/File/OpenRecentExportProfile=Open Recent Profile"));
	for (int32_t i = 0; i < BatchRecentProfiles::kSlotCount; i++)
		fRecentMenu->AddItem("-", 0, BatchExportWnd::kFirstRecent + i);
	fRecentMenu->AddSeparator();
	fRecentMenu->AddItem(
	    Localize("/Menus/File/ClearMenu=Clear Menu"), 0, BatchExportWnd::kClearRecent);
	file->AddSubmenu(
	    Localize("/Menus/File/OpenRecentExportProfile=Open Recent Profile"), fRecentMenu);
	file->AddSeparator();
	file->AddItem(Localize("/Menus/File/SaveExportProfile=Save Profile..."), 'S',
	    BatchExportWnd::kSaveProfile, kBewCtrl | kBewAlt, "/Menus/File/SaveExportProfile");
	file->AddSeparator();
	file->AddItem(
	    Localize("/Menus/File/Quit=Quit"), 'Q', BatchExportWnd::kQuit, kBewCtrl, "/Menus/File/Quit");
	fMenuBar->AddMenu(file);
	SetRootView(fMenuBar);
}

BatchLayer::~BatchLayer() = default;

int32_t BatchLayer::MenuHeight() const
{
	return fMenuBar != nullptr ? fMenuBar->Height() : 0;
}

void BatchLayer::DrawViews()
{
	if (VD_Graphics* graphics = BeginDraw()) {
		graphics->SetColor(VD_ThemeColors::WindowBackground);
		graphics->FillRect(LocalBounds());
		graphics->EndDraw();
	}
	VD_Layer::DrawViews();
}

void BatchLayer::UpdateRecentProfilesMenu()
{
	UpdateBatchRecentProfilesMenu(fRecentMenu, fRecent);
}

// #pragma mark - Construction

BatchExportWnd::Choosers BatchExportWnd::Choosers::System()
{
	Choosers choosers;
	choosers.openFiles = [](VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code,
	                         const char* description, const char* pattern) {
		(void)OpenFile(owner, title, reply, code, description, pattern, nullptr, true);
	};
	choosers.selectFolder
	    = [](VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code) {
		      (void)SelectFolder(owner, title, reply, code, nullptr);
	      };
	return choosers;
}

void BatchExportWnd::SetChoosers(Choosers choosers)
{
	BewChoosers() = choosers.openFiles ? std::move(choosers) : Choosers::System();
}

void BatchExportWnd::SetRenderManagerFactory(ExportQueueWorker::RenderManagerFactory factory)
{
	BewFactory() = std::move(factory);
}

const std::vector<BatchExportWnd*>& BatchExportWnd::LiveWindows()
{
	return BewList();
}

void BatchExportWnd::ForgetOwner(VD_Handler* owner)
{
	for (BatchExportWnd* window : BewList()) {
		if (window->fOwner == owner)
			window->fOwner = nullptr;
	}
}

VD_Rect BatchExportWnd::DefaultFrame()
{
	const VD_Rect area = ScreenWorkArea();
	const int32_t left = area.left + (area.Width() - kBewDefaultWidth) / 2;
	const int32_t top = area.top + (area.Height() - kBewDefaultHeight) / 2;
	return VD_Rect(left, top, left + kBewDefaultWidth - 1, top + kBewDefaultHeight - 1);
}

BatchExportWnd::BatchExportWnd(const VD_Rect& frame, VD_Handler* owner, bool standalone)
    : VD_Wnd(Localize("/Windows/BatchExport/Title=Kovo Batch Export"), frame, true, 0, nullptr)
    , ExportProfileFlow(
          "/Windows/BatchExport/", "BatchExportProfiles=Batch Export Profiles", kOpenProfile,
          kSaveProfile)
    , fStandalone(standalone)
    , fOwner(owner)
{
	SetLocationName("BatchExportWnd");
	SetShapeName("BatchExportWnd");
	BewList().push_back(this);
	if (fStandalone) {
		(void)SetIcon(kIconResource);
		_StartReceiver();
	}
	LoadConfigurations();
	fTemplate.Reset();
	const RenderOptions factory;
	factory.ApplyToSettings(&fTemplate, false, nullptr, nullptr);
	fTemplate.startFrame = 1;
	fTemplate.endFrame = 1;
	fCurrentFormat = ExportFormat::ParseKey(AppPrefs().preferredExportFormat.Buffer());
	fTemplate.outputFormat = fCurrentFormat;
	// New entries start from the default configuration the user left chosen.
	if (const VD_String chosen = _DefaultConfigurationName(); !chosen.IsEmpty())
		(void)_ApplyDefaultConfiguration(chosen);
	if (VD_App* app = VD_App::Instance()) {
		VD_Path stored;
		if (app->GetAppSettings().GetPath("BatchExportDir", stored) && stored.IsWritable())
			fDestination = stored;
	}
	ReserveEntries(8);
}

BatchExportWnd::~BatchExportWnd()
{
	fContentReady = false;
	if (fWorker != nullptr)
		fWorker->Stop();
	fWorker.reset();
	fReceiver.reset();
	fConfigurations.DeleteAll();
	fEntries.clear();
	AllowSystemSleep();
	auto& list = BewList();
	list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void BatchExportWnd::_StartReceiver()
{
	if (GetHWND() == nullptr || fReceiver != nullptr)
		return;
	fReceiver = ListenForInstanceMessages(*this, kBatchExportWndProperty);
	if (fReceiver == nullptr)
		std::fprintf(stderr, "Documents given to another batch export start will open a window "
		                     "of their own: this window cannot listen for them.\n");
}

const char* BatchExportWnd::EndpointPath() const
{
	return fReceiver != nullptr ? fReceiver->Path().c_str() : "";
}

BatchExportWnd* BatchExportWnd::OpenStandalone(const VD_StringList& paths)
{
	auto* window = new BatchExportWnd(DefaultFrame(), VD_App::Instance(), true);
	window->Show();
	VD_StringList existing;
	for (int32_t i = 0; i < paths.Count(); i++) {
		VD_String text(paths.StringAt(i));
		if (text.StartsWith("-"))
			continue;
		VD_Path path(text.Buffer());
		if (!path.IsFile())
			continue;
		// The queue outlives the folder the program was started in.
		path.MakeAbsolute();
		existing.Append(path.Buffer());
	}
	if (existing.Count() > 0) {
		const bool locked = window->Lock(-1);
		window->DropFiles(existing);
		if (locked)
			(void)window->Unlock();
	}
	return window;
}

BatchExportWnd* BatchExportWnd::OpenHosted(KovoWnd* owner, const std::vector<VD_Path>& paths)
{
	BatchExportWnd* window = nullptr;
	for (BatchExportWnd* open : BewList()) {
		if (!open->fStandalone && open->fOwner == owner)
			window = open;
	}
	if (window == nullptr)
		window = new BatchExportWnd(DefaultFrame(), owner, false);
	window->Show();
	window->Focus();
	VD_StringList list;
	for (const VD_Path& path : paths)
		list.Append(path.Buffer());
	if (list.Count() > 0)
		window->DropFiles(list);
	return window;
}

// #pragma mark - Opening

void BatchExportWnd::WillOpen()
{
	if (fOpened)
		return;
	fOpened = true;
	bool savedLocation = false;
	if (VD_App* app = VD_App::Instance())
		savedLocation = app->GetPrefs().HasKey("BatchExportWnd_location");
	fLayer = new BatchLayer(fStandalone);
	const VD_Rect client = GetClientFrame();
	fLayer->MoveTo(0, 0);
	fLayer->SetSize(client.Width(), client.Height());
	fLayer->ClearRecentProfileList();
	fLayer->LoadRecentProfiles();
	fLayer->UpdateRecentProfilesMenu();
	_BuildContent();
	UpdateFolderText();
	AddLayer(fLayer, false, false, false);
	_FitToLayer();
	if (!savedLocation)
		CenterOnScreen(false);
	SyncSettingsPanel(false);
	fContentReady = true;
}

void BatchExportWnd::_FitToLayer()
{
	if (fLayer == nullptr || fLayer->CountViews() == 0)
		return;
	VD_View* content = fLayer->ViewAt(fLayer->CountViews() - 1);
	const VD_Point size = content->PreferredSize();
	const int32_t top = fLayer->MenuHeight();
	content->MoveTo(0, top);
	content->SetSize(size.x, size.y);
	content->Layout();
	fLayer->SetSize(size.x, size.y + top);
	if (VD_MenuBar* bar = fLayer->MenuBar())
		bar->SetSize(size.x, top);
	SetContentSize(size.x, size.y + top);
}

void BatchExportWnd::_BuildContent()
{
	auto* content = new VD_LayoutView(kBewVertical, 2, VD_Point(8, 8), kBewFollow);
	content->PushH(VD_View::ALIGN_TOP, 8);
	VD_LayoutView* left = content->PushV(VD_View::ALIGN_TOP, 8, VD_Point(8, 8));
	fList = new BatchExportTextList(this);
	left->AddChild(fList, VD_View::ALIGN_LEFT, 0);
	left->PushH(VD_View::ALIGN_LEFT, 4);
	auto imageButton = [&](const char* image, const char* tip, int32_t message) {
		auto* button = new VD_Button(GetResourceImage(image, false), Localize(tip), false, message,
		    kBewFollow);
		left->AddChild(button, VD_View::ALIGN_CENTER, 0);
		return button;
	};
	fAddButton = imageButton("add_queue", "/Windows/BatchExport/AddFiles=Add Files...", kAddFiles);
	fRemoveButton = imageButton("remove_queue", "/Windows/BatchExport/Remove=Remove", kRemove);
	auto* spacer = new VD_StaticText("");
	spacer->SetSize(StandardWidgetHeight(), StandardWidgetHeight());
	left->AddChild(spacer, VD_View::ALIGN_CENTER, 0);
	fDuplicateButton = imageButton("duplicate_queue",
	    "/Windows/BatchExport/DuplicateSelectedItemInList=Duplicate Selected Item In The List",
	    kDuplicate);
	fSplitButton = imageButton("split_by_layer_comp_queue",
	    "/Windows/BatchExport/SplitSelectedItemByLayerComp=Split Selected Item By Layer Comp",
	    kSplit);
	left->Pop();
	content->Pop();

	VD_LayoutView* right = content->PushV(VD_View::ALIGN_TOP, 8, VD_Point(8, 8));
	right->AddChild(_BuildProjectBox(), VD_View::ALIGN_FILL, 0);
	right->AddChild(_BuildRenderOptionsBox(), VD_View::ALIGN_FILL, 0);
	right->PushH(VD_View::ALIGN_CENTER, 8);
	right->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/ApplySettingsToSelectedItem="
	                                           "Apply settings to selected item:")),
	    VD_View::ALIGN_CENTER, 0);
	fConfigPopup = new VD_PopupMenu(kBewConfigPopupWidth, true, kBewFollow);
	fConfigPopup->SetMenu(new VD_Menu(
	    Localize("/Windows/BatchExport/RenderOptionsConfig=Render Options Configuration")));
	right->AddChild(fConfigPopup, VD_View::ALIGN_CENTER, 0);
	right->Pop();
	right->AddChild(_BuildDestinationBox(), VD_View::ALIGN_FILL, 0);
	content->Pop();
	content->Pop();

	content->PushH(VD_View::ALIGN_RIGHT, 8);
	fStartButton
	    = new VD_Button(Localize("/Windows/BatchExport/Start=Start"), kStart, kBewStartWidth, false);
	content->AddChild(fStartButton, VD_View::ALIGN_CENTER, 0);
	content->Pop();
	fStartButton->Enable(false);
	RebuildConfigurationMenu();

	fLayer->AddView(content);
	// The list is as tall as the three boxes together.
	(void)content->PreferredSize();
	int32_t boxes = 0;
	for (VD_View* box : {static_cast<VD_View*>(fProjectBox), static_cast<VD_View*>(fRenderBox),
	         static_cast<VD_View*>(fDestinationBox)})
		boxes += box->PreferredSize().y;
	fList->SetSize(kBewListWidth, boxes);
}

VD_View* BatchExportWnd::_BuildProjectBox()
{
	VD_LayoutView* content = nullptr;
	fProjectBox = BewBox("/Windows/BatchExport/ProjectOutput=Project / Output", content);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	content->AddChild(
	    new VD_StaticText(Localize("/Windows/BatchExport/Path=Path:")), VD_View::ALIGN_CENTER, 0);
	fPathText = new VD_DynamicText("", kBewPathWidth);
	content->AddChild(fPathText, VD_View::ALIGN_CENTER, 0);
	content->Pop();
	content->PushH(VD_View::ALIGN_LEFT, 8);
	fEntireBox = new VD_CheckBox(
	    Localize("/Windows/BatchExport/ExportEntireAnimation=Export Entire Animation"), kApplyPanel,
	    kBewFollow);
	content->AddChild(fEntireBox, VD_View::ALIGN_CENTER, 0);
	content->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/StartFrame=Start frame:")),
	    VD_View::ALIGN_CENTER, 0);
	fStartField = new VD_TextControl(kBewFrameFieldWidth, "1", kApplyPanel, FIELD_INT);
	content->AddChild(fStartField, VD_View::ALIGN_CENTER, 0);
	content->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/EndFrame=End frame:")),
	    VD_View::ALIGN_CENTER, 0);
	fEndField = new VD_TextControl(kBewFrameFieldWidth, "1", kApplyPanel, FIELD_INT);
	content->AddChild(fEndField, VD_View::ALIGN_CENTER, 0);
	content->Pop();
	content->AddChild(new VD_Divider(false), VD_View::ALIGN_FILL, 0);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	content->PushV(VD_View::ALIGN_CENTER, 8);
	content->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/Format=Format:")),
	    VD_View::ALIGN_RIGHT, 0);
	content->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/Preset=Preset:")),
	    VD_View::ALIGN_RIGHT, 0);
	content->Pop();
	content->PushV(VD_View::ALIGN_CENTER, 8);
	fFormatPopup = new VD_PopupMenu(kBewFormatPopupWidth, true, kBewFollow);
	fFormatMenu = new ExportFormatMenu("Format", kFirstFormatCode, true);
	fFormatPopup->SetMenu(fFormatMenu);
	content->AddChild(fFormatPopup, VD_View::ALIGN_LEFT, 0);
	fPresetPopup = new VD_PopupMenu(kBewFormatPopupWidth, true, kBewFollow);
	fPresetMenu = new ExportPresetMenu("Preset", kFirstPresetCode, true);
	fPresetPopup->SetMenu(fPresetMenu);
	content->AddChild(fPresetPopup, VD_View::ALIGN_LEFT, 0);
	content->Pop();
	content->Pop();
	return fProjectBox;
}

VD_View* BatchExportWnd::_BuildRenderOptionsBox()
{
	VD_LayoutView* content = nullptr;
	fRenderBox = BewBox("/Windows/BatchExport/RenderOptions=Render Options", content);
	content->PushH(VD_View::ALIGN_LEFT, 16);
	VD_LayoutView* left = content->PushV(VD_View::ALIGN_TOP, 4);
	fChecks[0] = BewCheck(left,
	    "/Windows/BatchExport/EnableMultithreadedRendering=Enable multi-threaded rendering");
	fChecks[1] = BewCheck(left, "/Windows/BatchExport/RenderHalfSize=Render at half dimensions");
	fChecks[2]
	    = BewCheck(left, "/Windows/BatchExport/RenderHalfFrameRate=Render at half frame rate");
	fChecks[3] = BewCheck(left, "/Windows/BatchExport/ApplyShapeEffects=Apply shape effects");
	fChecks[4] = BewCheck(left, "/Windows/BatchExport/ApplyLayerEffects=Apply layer effects");
	fChecks[5] = BewCheck(left, "/Windows/BatchExport/ReducedParticles=Reduced particles");
	left->PushH(VD_View::ALIGN_LEFT, 4);
	fLayerCompBox = new VD_CheckBox(
	    Localize("/Windows/BatchExport/RenderLayerComp=Render layer comp:"), kApplyPanel, kBewFollow);
	left->AddChild(fLayerCompBox, VD_View::ALIGN_CENTER, 0);
	fLayerCompPopup = new VD_PopupMenu(kBewCompPopupWidth, true, kBewFollow);
	fLayerCompPopup->SetMenu(new VD_Menu("Layer Comps"));
	left->AddChild(fLayerCompPopup, VD_View::ALIGN_CENTER, 0);
	left->Pop();
	content->Pop();
	VD_LayoutView* right = content->PushV(VD_View::ALIGN_TOP, 4);
	fChecks[6] = BewCheck(right, "/Windows/BatchExport/AntialiasedEdges=Antialiased edges");
	fChecks[7] = BewCheck(right, "/Windows/BatchExport/ExtraSmoothImages=Extra-smooth images");
	fChecks[8] = BewCheck(right, "/Windows/BatchExport/NonPremultipliedAlpha=Do not premultiply alpha");
	fChecks[9] = BewCheck(right, "/Windows/BatchExport/NTSCSafe=Use NTSC-safe colors");
	fChecks[10] = BewCheck(right, "/Windows/BatchExport/RenderMutedChannels=Render muted channels");
	fGIFButton = new VD_PopupDialog(
	    Localize("/Dialogs/Animation/AnimatedGIFOptions=Animated GIF Options"), false, kApplyPanel,
	    kBewFollow);
	fGIFPopup = new AnimGIFPopup(this);
	fGIFButton->SetDialog(fGIFPopup);
	right->AddChild(fGIFButton, VD_View::ALIGN_LEFT, 0);
	fChecks[11] = BewCheck(right, "/Windows/BatchExport/OverwriteExistingFiles=Overwrite existing files");
	content->Pop();
	content->Pop();
	fFormatMenu->UncheckAll();
	fFormatMenu->CheckItemAt(0);
	fFormatMenu->FillPresetMenu(fPresetMenu);
	return fRenderBox;
}

VD_View* BatchExportWnd::_BuildDestinationBox()
{
	VD_LayoutView* content = nullptr;
	fDestinationBox = BewBox("/Windows/BatchExport/Destination=Destination", content);
	fProjectFolderRadio = new VD_RadioButton(Localize("/Windows/BatchExport/OutputFilesToProjectFolder="
	                                                  "Export files into the same folder as the "
	                                                  "project file"),
	    kDestination);
	content->AddChild(fProjectFolderRadio, VD_View::ALIGN_LEFT, 0);
	fSingleFolderRadio = new VD_RadioButton(
	    Localize("/Windows/BatchExport/ExportToSingleFolder=Export all files to a selected folder"),
	    kDestination);
	content->AddChild(fSingleFolderRadio, VD_View::ALIGN_LEFT, 0);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	auto* pad = new VD_StaticText("");
	pad->SetSize(16, 1);
	content->AddChild(pad, VD_View::ALIGN_CENTER, 0);
	fSelectFolderButton = new VD_Button(
	    Localize("/Windows/BatchExport/SelectFolder=Select Folder..."), kSelectFolder, 0, false);
	content->AddChild(fSelectFolderButton, VD_View::ALIGN_CENTER, 0);
	fFolderText = new VD_DynamicText("", kBewFolderTextWidth);
	content->AddChild(fFolderText, VD_View::ALIGN_CENTER, 0);
	content->Pop();
	if (!fDestination.IsEmpty()) {
		fSingleFolderRadio->SetValue(true, false, false);
	} else {
		fProjectFolderRadio->SetValue(true, false, false);
		fSingleFolderRadio->Enable(false);
	}
	return fDestinationBox;
}

// #pragma mark - Commands

void BatchExportWnd::_Forward(VD_Message* message)
{
	if (fStandalone || fOwner == nullptr) {
		std::fprintf(stderr, "Unhandled batch renderer message: %d\r\n", message->fWhat);
		return;
	}
	fOwner->HandleMessage(message);
}

void BatchExportWnd::_CommitFrameFields()
{
	if (fStartField != nullptr)
		fStartField->SendIfChanged();
	if (fEndField != nullptr)
		fEndField->SendIfChanged();
}

void BatchExportWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (code == MSG_WINDOW_MODAL && !fContentReady)
		return;
	if (!fContentReady || fFormatMenu == nullptr) {
		if (code == kRunEnded) {
			_BackToIdle();
			return;
		}
		VD_Wnd::HandleMessage(message);
		return;
	}
	if (code >= kFirstFormatCode && code <= kLastFormatCode) {
		RefillPresetMenu();
		ApplyChosenPreset();
		SyncSettingsPanel(false);
		return;
	}
	if (code >= kFirstPresetCode && code <= kLastPresetCode) {
		ApplyChosenPreset();
		SyncSettingsPanel(false);
		return;
	}
	VD_Menu* comps = fLayerCompPopup->Menu();
	if ((code >= kFirstLayerCompCode && code < kFirstLayerCompCode + comps->CountItems())
	    || code == kAllLayerCompsCode) {
		SyncSettingsPanel(true);
		return;
	}
	if (code >= kFirstRecent && code <= kLastRecent) {
		_CommitFrameFields();
		VD_Message open(kOpenProfile);
		open.Set("path", fLayer->RecentProfile(code - kFirstRecent).Buffer());
		OpenProfile(&open);
		return;
	}
	if (IsGIFColorsCode(code))
		return;
	switch (code) {
	case kMannexMissing:
		(void)VD_Alert(nullptr, VD_ALERT_WARNING,
		    Localize("/Windows/BatchExport/MannexNotFound1=Unable to import Mannex object."),
		    Localize("/Windows/BatchExport/MannexNotFound2=Mannex application either not found or "
		             "serialized."),
		    Localize("/Windows/BatchExport/MannexNotFound3=Please use application preferences to "
		             "locate the Mannex application folder."),
		    Localize("/Strings/OK=OK"));
		return;
	case kAddFiles:
		_AddFilesCommand(message);
		return;
	case kOpenProfile:
		_CommitFrameFields();
		OpenProfile(message);
		return;
	case kClearRecent:
		fLayer->ClearRecentProfileList();
		fLayer->SaveRecentProfiles();
		fLayer->UpdateRecentProfilesMenu();
		return;
	case kSaveProfile:
		_CommitFrameFields();
		SaveProfile(message);
		return;
	case kApplyPanel:
		SyncSettingsPanel(true);
		return;
	case kStart:
		_StartCommand();
		return;
	case kSelectionChanged:
		SyncSettingsPanel(false);
		RebuildLayerCompMenu();
		return;
	case kRunEnded:
		_BackToIdle();
		return;
	case kDestination:
	case kSelectFolder:
		_DestinationCommand(message);
		return;
	case kDuplicate:
	case kContextDuplicate:
		_DuplicateSelected();
		return;
	case kEditConfigurations:
		_EditConfigurations();
		return;
	case kApplyConfiguration:
		ApplyConfiguration();
		return;
	case kRemove:
	case kContextRemove:
		_RemoveCommand();
		return;
	case kRemoveSelected:
		RemoveSelectedEntry();
		return;
	case kSplit:
		SplitSelectedByLayerComp();
		return;
	case kTitle:
		SetTitle(message->GetString("Title").Buffer());
		return;
	case kReveal:
		_Reveal();
		return;
	case kStatus:
		fStatusLabel = message->GetString("Label");
		if (fList != nullptr && fList->CountItems() > 0 && fRunState.load() != 0)
			fList->SetItemLabel(0, fStatusLabel.Buffer());
		return;
	case kFirstLayerCompCode:
	case -1015:
	case kBewRefresh:
		return;
	case kRunTimer:
		_TimerTick();
		return;
	case kQuit:
		if (fStandalone && CanClose()) {
			if (VD_App* app = VD_App::Instance())
				app->Quit(true);
			else
				Close();
			return;
		}
		if (fStandalone || fOwner == nullptr) {
			if (!fStandalone)
				std::fprintf(stderr, "Unhandled batch renderer MSG_QUIT message\n");
			return;
		}
		fOwner->HandleMessage(message);
		return;
	default:
		break;
	}
	if (code == MSG_WINDOW_MODAL || code == MSG_WINDOW_ACTIVATED || code < -100000) {
		VD_Wnd::HandleMessage(message);
		return;
	}
	_Forward(message);
}

void BatchExportWnd::_AddFilesCommand(VD_Message* message)
{
	if (message->HasKey("path")) {
		VD_StringList paths;
		if (const VD_Message* list = message->GetMessage("path")) {
			for (int32_t i = 0; i < list->CountKeys(); i++) {
				const char* key = list->GetKeyName(i);
				// The chooser names each chosen path as a parameter; a value holds it too.
				VD_String value = list->GetString(key);
				paths.Append(value.IsEmpty() ? key : value.Buffer());
			}
		} else {
			paths.Append(message->GetString("path").Buffer());
		}
		DropFiles(paths);
		return;
	}
	VD_String description(VD_App::Instance() != nullptr ? VD_App::Instance()->AppName() : "Kovo");
	description.Append(" Files");
	VD_String patterns;
	for (int32_t kind : {1, 3, 10, 12, 20, 7, 33, 43, 14, 5}) {
		if (!patterns.IsEmpty())
			patterns.Append(";");
		patterns.Append(DocumentKindPattern(kind));
	}
	if (BewChoosers().openFiles)
		BewChoosers().openFiles(this, Localize("/Windows/BatchExport/Add Files=Add Files"), this,
		    kAddFiles, description.Buffer(), patterns.Buffer());
}

// #pragma mark - The run

void BatchExportWnd::_StartCommand()
{
	const int32_t state = fRunState.load();
	if (state == 1) {
		fRunState = 2;
		fStartButton->SetLabel(Localize("/Windows/BatchExport/Continue=Continue"), false);
		fStartButton->Draw();
		return;
	}
	if (state == 2) {
		fRunState = 1;
		fStartButton->SetLabel(Localize("/Windows/BatchExport/Pause=Pause"), false);
		fStartButton->Draw();
		return;
	}
	if (fWorker != nullptr && !fWorker->Finished()) {
		fStartButton->Draw();
		return;
	}
	if (fEntries.empty()) {
		fStartButton->Draw();
		return;
	}
	_CommitFrameFields();
	// The preset checked in the popup is applied again before the panel is.
	ApplyChosenPreset();
	SyncSettingsPanel(false);
	SyncSettingsPanel(true);
	const char* name = fCurrentFormat.name.Buffer();
	if (fCurrentFormat.kind == ExportFormat::kMovie && (IsQuickTimeName(name) || IsAviFormatName(name))) {
		(void)VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/BatchExport/IncompatibleCompression1=The compression method you "
		             "chose does not appear to be compatible"),
		    Localize("/Windows/BatchExport/IncompatibleCompression2=with Kovo. Please choose "
		             "another type of movie compression."),
		    nullptr, Localize("/Strings/OK=OK"));
		fStartButton->Draw();
		return;
	}
	fRunState = 1;
	fStartButton->SetLabel(Localize("/Windows/BatchExport/Pause=Pause"), false);
	fFinished = false;
	fPercent = 0;
	BeginTaskbarProgress(this);
	if (fWorker == nullptr) {
		fWorker = std::make_unique<ExportQueueWorker>(*this);
	}
	fWorker->SetRenderManagerFactory(BewFactory());
	if (!fWorker->Start()) {
		fRunState = 0;
		fFinished = true;
		fStartButton->SetLabel(Localize("/Windows/BatchExport/Start=Start"), false);
		EndTaskbarProgress(this);
		fStartButton->Draw();
		return;
	}
	SyncSettingsPanel(false);
	(void)KeepSystemAwake();
	fStatusLabel.Set("");
	if (fTimerId == 0)
		fTimerId = StartTimer(kBewTimerSeconds, this, kRunTimer, nullptr);
	fStartButton->Draw();
}

void BatchExportWnd::_BackToIdle()
{
	EndTaskbarProgress(this);
	fRunState = 0;
	if (fWorker != nullptr && fWorker->Finished())
		fFinished = true;
	if (!fContentReady)
		return;
	SyncSettingsPanel(false);
	fStartButton->SetLabel(Localize("/Windows/BatchExport/Start=Start"), false);
	fStartButton->Enable(!fEntries.empty());
	fStartButton->Draw();
	AllowSystemSleep();
}

void BatchExportWnd::_TimerTick()
{
	const int32_t state = fRunState.load();
	if (state == 0) {
		if (fTimerId != 0)
			StopTimer(fTimerId);
		fTimerId = 0;
		if (fWorker != nullptr && fWorker->Finished())
			fFinished = true;
		return;
	}
	if (state == 1) {
		(void)KeepSystemAwake();
		SetTaskbarProgress(fPercent.load(), this);
	}
}

void BatchExportWnd::WaitForWorker()
{
	if (fWorker == nullptr)
		return;
	// The worker may wait for this window's lock: it is let go while the worker ends.
	int32_t depth = 0;
	while (Unlock())
		depth++;
	fWorker->Stop();
	for (int32_t i = 0; i < depth; i++)
		(void)Lock(-1);
	fFinished = true;
}

void BatchExportWnd::FinishExport()
{
	// Called by the worker with the lock held: the window goes idle on the interface thread.
	fFinished = true;
	(void)VD_Wnd::PostUserMessage(this, std::make_unique<VD_Message>(kRunEnded), false);
}

void BatchExportWnd::_RemoveCommand()
{
	const int32_t row = _SelectedRow();
	const int32_t before = fRunState.load();
	bool answeredYes = false;
	if (row == 0 && before != 0) {
		const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/BatchExport/RenderingInProgress=Rendering in progress."),
		    Localize("/Windows/BatchExport/Delete=Are you sure you want to delete?"), nullptr,
		    Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"));
		if (answer != 1)
			return;
		answeredYes = true;
		const BatchQueueEntry* asked = EntryAt(0);
		WaitForWorker();
		SetTitleSuffix(nullptr);
		fStatusLabel.Set("");
		_BackToIdle();
		// The worker may have finished that entry and removed it meanwhile: the next one is
		// not taken in its place.
		if (EntryAt(0) != asked) {
			SyncSettingsPanel(false);
			RebuildLayerCompMenu();
			if (before == 1 && !fEntries.empty())
				_StartCommand();
			return;
		}
	}
	RemoveSelectedEntry();
	if (before == 1 && answeredYes && !fEntries.empty())
		_StartCommand();
}

void BatchExportWnd::_DestinationCommand(VD_Message* message)
{
	const int32_t code = message->fWhat;
	if (message->HasKey("path")) {
		const VD_Path chosen(message->GetString("path").Buffer());
		if (chosen.IsWritable()) {
			fSingleFolderRadio->Enable(true);
			fSingleFolderRadio->SetValue(true, true, false);
			fDestination = chosen;
		} else {
			VD_AlertInfo info;
			info.fKind = VD_ALERT_WARNING;
			info.fMessage.Set(Localize("/Windows/BatchExport/TheFolderSelectedCannotBeUsed=The "
			                           "folder you selected cannot be used."));
			info.fInformativeText.Set(
			    Localize("/Windows/BatchExport/YouDoNotHavePermissionToWriteToThatFolder=You do "
			             "not have the required permission to write to that folder."));
			info.fDetailText.Set(Localize("/Windows/BatchExport/PleaseChooseAFolderYouCanAccess="
			                              "Please choose a folder you have permission to access."));
			info.fButton1.Set(Localize("/Strings/OK=OK"));
			info.fButton2.Set(Localize("/Strings/Cancel=Cancel"));
			if (VD_DoAlert(this, info) == 0 && BewChoosers().selectFolder)
				BewChoosers().selectFolder(this,
				    Localize("/Windows/BatchExport/SelectExportFolder=Select Export Folder"), this,
				    kDestination);
		}
	} else if (fSingleFolderRadio->Value() || code == kSelectFolder) {
		if (fDestination.IsEmpty())
			fProjectFolderRadio->SetValue(true, true, false);
		if (BewChoosers().selectFolder)
			BewChoosers().selectFolder(this,
			    Localize("/Windows/BatchExport/SelectExportFolder=Select Export Folder"), this,
			    kDestination);
		return;
	} else {
		fDestination = VD_Path();
	}
	if (VD_App* app = VD_App::Instance()) {
		app->GetAppSettings().Set("BatchExportDir", fDestination.Buffer());
		(void)app->SaveAppSettings();
	}
	UpdateFolderText();
}

void BatchExportWnd::_Reveal()
{
	const int32_t row = fList != nullptr ? fList->ContextRow() : -1;
	if (row < 0 || row >= CountEntries())
		return;
	const VD_Path path = fEntries[size_t(row)]->documentPath;
	if (path.IsEmpty())
		return;
	if (!RevealInExplorer(path.Buffer()))
		(void)VD_QuickAlert(nullptr,
		    Localize("/Windows/DocumentTab/DocumentNotRevealedBecauseFileNotFound=The document "
		             "could not be revealed because the file was not found."),
		    VD_ALERT_WARNING);
}

void BatchExportWnd::_DuplicateSelected()
{
	const int32_t row = _SelectedRow();
	if (row < 0 || row >= CountEntries())
		return;
	VD_StringList one;
	one.Append(fEntries[size_t(row)]->documentPath.Buffer());
	DropFiles(one);
}

void BatchExportWnd::_EditConfigurations()
{
	const VD_String before = _DefaultConfigurationName();
	{
		RenderOptionsConfigsDlog editor(this, true);
		(void)editor.DoModal();
	}
	ReloadConfigurations();
	// The configuration left chosen is the default of the entries added from now on.
	const VD_String chosen = _DefaultConfigurationName();
	if ((!chosen.IsEmpty() || !chosen.Equals(before)) && _ApplyDefaultConfiguration(chosen))
		SyncSettingsPanel(false);
}

// #pragma mark - Closing, keys, other starts

bool BatchExportWnd::CanClose()
{
	if (!VD_Wnd::CanClose())
		return false;
	if (!fFinished.load() && fWorker != nullptr && !fWorker->Finished()) {
		const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/BatchExport/RenderingInProgress=Rendering in progress."),
		    Localize("/Windows/BatchExport/AreYouSure=Are you sure you want to quit?"), nullptr,
		    Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"));
		if (answer != 1)
			return false;
	}
	Hide();
	WaitForWorker();
	return true;
}

void BatchExportWnd::WindowDestroyed()
{
	Hide();
	WaitForWorker();
	EndTaskbarProgress(this);
	fReceiver.reset();
	if (!fStandalone) {
		if (auto* main = dynamic_cast<KovoWnd*>(fOwner))
			main->ForgetWindow(this);
		return;
	}
	if (VD_App* app = VD_App::Instance())
		app->Quit(false);
	else
		vdp::PostQuit(0);
}

void BatchExportWnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if ((key == kBewDelete || key == kBewBackspace) && fLayer != nullptr
	    && (fLayer->FocusView() == nullptr || fLayer->FocusView() == fList)) {
		SendMessage(kRemove);
		return;
	}
	VD_Wnd::KeyDown(key, modifiers, extra);
}

void BatchExportWnd::HandleCopyData(const void* bytes, int32_t length)
{
	VD_StringList pieces;
	if (!ParseInstanceMessage(bytes, length, pieces))
		return;
	VD_StringList others;
	for (int32_t i = 0; i < pieces.Count(); i++) {
		const char* piece = pieces.StringAt(i);
		if (DocumentKindForPath(piece) == 5)
			(void)OpenProfileAt(piece);
		else
			others.Append(piece);
	}
	if (GetHWND() != nullptr) {
		Show();
		Focus();
	}
	if (others.Count() > 0)
		DropFiles(others);
}

void BatchExportWnd::DropFiles(const VD_ArrayList& paths, VD_Point, int32_t)
{
	VD_StringList list;
	for (int32_t i = 0; i < paths.Count(); i++) {
		if (const auto* path = static_cast<const VD_String*>(paths.ItemAt(i)))
			list.Append(path->Buffer());
	}
	DropFiles(list);
}

// #pragma mark - The worker's side

bool BatchExportWnd::LockQueue(int32_t milliseconds)
{
	return Lock(milliseconds);
}

void BatchExportWnd::UnlockQueue()
{
	(void)Unlock();
}

bool BatchExportWnd::HeadItem(VD_String& documentPath, ExportSettings& settings)
{
	if (fEntries.empty())
		return false;
	const BatchQueueEntry& entry = *fEntries.front();
	documentPath.Set(entry.documentPath.Buffer());
	settings.Assign(entry.settings);
	settings.savePath = VD_Path();
	if (!fDestination.IsEmpty()) {
		VD_Path target(fDestination);
		target.Append(entry.documentPath.FileName().Buffer());
		settings.savePath = target;
	}
	fHeadName = entry.documentPath.NameWithoutExtension();
	fHeadCompIndex = entry.settings.exportLayerCompIndex;
	fHeadComp.Set("");
	if (fHeadCompIndex >= 0 && fHeadCompIndex < entry.compNames.Count())
		fHeadComp.Set(entry.compNames.StringAt(fHeadCompIndex));
	return true;
}

void BatchExportWnd::PostStatus(const char* text)
{
	auto message = std::make_unique<VD_Message>(kStatus);
	message->Set("Label", text != nullptr ? text : "");
	(void)VD_Wnd::PostUserMessage(this, std::move(message), false);
}

void BatchExportWnd::PostProgress(const char* fileName, int32_t percent, int32_t)
{
	fPercent = percent;
	VD_String status;
	if (fHeadCompIndex < 0 || fHeadCompIndex == kAllLayerComps)
		status = VD_String("%s - %d%%", fHeadName.Buffer(), percent);
	else if (!fHeadComp.IsEmpty())
		status = VD_String("%s - %d%% - %s", fHeadName.Buffer(), percent, fHeadComp.Buffer());
	else
		status = VD_String("%s - %d%% - %d", fHeadName.Buffer(), percent, fHeadCompIndex);
	PostStatus(status.Buffer());
	SetTitleSuffix(VD_String("%s - %d%%", fileName != nullptr ? fileName : "", percent).Buffer());
}

void BatchExportWnd::SetTitleSuffix(const char* suffix)
{
	VD_String title(Localize("/Windows/BatchExport/Title=Kovo Batch Export"));
	if (suffix != nullptr && suffix[0] != '\0')
		title = VD_String("%s - %s", title.Buffer(), suffix);
	auto message = std::make_unique<VD_Message>(kTitle);
	message->Set("Title", title.Buffer());
	(void)VD_Wnd::PostUserMessage(this, std::move(message), false);
}
