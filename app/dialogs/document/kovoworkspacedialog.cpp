#include "dialogs/document/kovoworkspacedialog.h"

#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/fs/vdp_files.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kWorkspaceFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kWorkspaceButtonWidth = 64;
constexpr int32_t kWorkspaceMenuWidth = 200;
constexpr int32_t kWorkspacePreviewWidth = 300;
constexpr int32_t kWorkspacePreviewHeight = 200;
constexpr int32_t kWorkspaceIconSize = 20;
// The packaged document, the kind a workspace's project is saved as.
constexpr int32_t kWorkspaceProjectKind = 1;
constexpr int32_t kWorkspaceOpenFile = 3111;

VD_View* WorkspaceSpacer(int32_t width, int32_t height)
{
	auto* spacer = new VD_View(kWorkspaceFollow);
	spacer->SetSize(width, height);
	return spacer;
}

enum class WorkspaceKind { kMissing, kFile, kFolder, kLink, kOther };

WorkspaceKind WorkspaceKindOf(const std::string& path)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return WorkspaceKind::kMissing;
	if (S_ISLNK(info.st_mode))
		return WorkspaceKind::kLink;
	if (S_ISDIR(info.st_mode))
		return WorkspaceKind::kFolder;
	if (S_ISREG(info.st_mode))
		return WorkspaceKind::kFile;
	return WorkspaceKind::kOther;
}

// A file copied beside its destination under a temporary name, then renamed over it: a link
// there is replaced, never written through.
bool WorkspaceCopyFile(const std::string& from, const std::string& to)
{
	const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (in < 0)
		return false;
	struct stat info;
	if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(in);
		return false;
	}
	std::string temporary = to + ".XXXXXX";
	const int out = mkstemp(temporary.data());
	if (out < 0) {
		close(in);
		return false;
	}
	bool ok = fchmod(out, (info.st_mode & 0755) | 0600) == 0 && vdp::CopyDescriptorBytes(in, out);
	close(in);
	if (close(out) != 0)
		ok = false;
	if (ok && WorkspaceKindOf(to) == WorkspaceKind::kFolder)
		ok = false;
	if (ok && rename(temporary.c_str(), to.c_str()) != 0)
		ok = false;
	if (!ok)
		(void)unlink(temporary.c_str());
	return ok;
}

bool WorkspaceCopyInto(const std::string& from, const std::string& to)
{
	const WorkspaceKind target = WorkspaceKindOf(to);
	if (target == WorkspaceKind::kMissing) {
		if (mkdir(to.c_str(), 0755) != 0)
			return false;
	} else if (target != WorkspaceKind::kFolder) {
		// Never into a link or over a file.
		return false;
	}
	DIR* dir = opendir(from.c_str());
	if (dir == nullptr)
		return false;
	bool ok = true;
	while (ok) {
		const dirent* entry = readdir(dir);
		if (entry == nullptr)
			break;
		const char* name = entry->d_name;
		if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
			continue;
		const std::string source = from + "/" + name;
		const std::string destination = to + "/" + name;
		switch (WorkspaceKindOf(source)) {
		case WorkspaceKind::kFolder:
			if (name[0] != '.')
				ok = WorkspaceCopyInto(source, destination);
			break;
		case WorkspaceKind::kFile:
			ok = WorkspaceCopyFile(source, destination);
			break;
		default:
			// Links (which could lead out of the template) and special files stay behind.
			break;
		}
	}
	closedir(dir);
	return ok;
}

// The entries of a folder as the folder listing gives them: "." and ".." and hidden entries
// skipped.
std::vector<std::string> WorkspaceListing(const VD_Path& folder)
{
	std::vector<std::string> names;
	VD_DirIterator entries(folder.Buffer(), false);
	while (const char* name = entries.Next())
		names.emplace_back(name);
	return names;
}

} // namespace

// #pragma mark - PreviewInfo and PreviewList

const char* PreviewInfo::ClassName() const
{
	return "PreviewInfo";
}

bool PreviewInfo::IsKindOf(const char* name) const
{
	return std::strcmp(name, "PreviewInfo") == 0 || ImageTextInfo::IsKindOf(name);
}

PreviewList::PreviewList()
    : VD_ImageTextList(VD_Point(kWorkspaceIconSize, kWorkspaceIconSize), 0, 15, false)
{
	SetSize(kWorkspacePreviewWidth, kWorkspacePreviewHeight);
	if (VD_PixelBuffer* folder = GetResourceImage("folderImageSmall", false))
		fFolderImage.CopyFrom(*folder);
	if (fDocumentImage.Allocate(kWorkspaceIconSize, kWorkspaceIconSize, 32) == 0) {
		fDocumentImage.Fill(rgb_color {0, 0, 0, 255});
		// The icon scaled onto the black square, its transparent pixels leaving the black.
		VD_PixelBuffer* icon = GetResourceImage("DocumentIcon", false);
		if (icon != nullptr && icon->data != nullptr && icon->depth == 32 && icon->width > 0
		    && icon->height > 0) {
			for (int32_t y = 0; y < kWorkspaceIconSize; y++) {
				const int32_t sy = y * icon->height / kWorkspaceIconSize;
				for (int32_t x = 0; x < kWorkspaceIconSize; x++) {
					const int32_t sx = x * icon->width / kWorkspaceIconSize;
					const uint8_t* from
					    = icon->data + size_t(sy) * size_t(icon->rowBytes) + size_t(sx) * 4;
					if (from[3] != 0)
						std::memcpy(fDocumentImage.PixelAddress(x, y), from, 4);
				}
			}
		}
	}
}

PreviewList::~PreviewList() = default;

ImageTextInfo* PreviewList::NewItem()
{
	auto* info = new PreviewInfo();
	info->isDocument = fNextIsDocument;
	return info;
}

VD_Object* PreviewList::ValueForCell(VD_Table* table, VD_TableColumn* column, void* item)
{
	if (auto* info = static_cast<ImageTextInfo*>(item); info != nullptr && info->IsKindOf("PreviewInfo"))
		info->image = static_cast<PreviewInfo*>(info)->isDocument ? DocumentImage() : FolderImage();
	return VD_ImageTextList::ValueForCell(table, column, item);
}

void PreviewList::AddDocumentItem(const char* label)
{
	// A document from its making on: the table asks for the row's value as the item goes in.
	fNextIsDocument = true;
	(void)InsertItem(label, DocumentImage(), 0);
	fNextIsDocument = false;
}

// #pragma mark - KovoWorkspaceDialog

KovoWorkspaceDialog::KovoWorkspaceDialog(VD_Wnd* owner, WorkspaceChoice* choice)
    : VD_Dialog(Localize("/Dialogs/Workspace/Title=New Workspace"), owner)
    , fChoice(choice)
{
	SetWindowName("NewWorkspaceDialog");
	// Its two views differ in size and neither follows the window.
	SetTakesContentSize(true);
	_ScanTemplates();

	fEmptyView = new VD_LayoutView(1, 8, VD_Point(8, 8), kWorkspaceFollow);
	fEmptyView->AddChild(WorkspaceSpacer(400, 100), VD_View::ALIGN_LEFT, 0);
	fEmptyView->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Workspace/NoWorkspaces=No workspaces were found.")),
	    VD_View::ALIGN_CENTER, 0);
	fEmptyView->AddChild(WorkspaceSpacer(400, 20), VD_View::ALIGN_LEFT, 0);
	fEmptyView->AddChild(new VD_Button(Localize("/Dialogs/Workspace/RevealCustomContent=Reveal "
	                                            "Workspaces Folder"),
	                         kRevealContent, 0, false),
	    VD_View::ALIGN_CENTER, 0);
	fEmptyView->AddChild(WorkspaceSpacer(400, 100), VD_View::ALIGN_LEFT, 0);
	fEmptyView->PushH(VD_View::ALIGN_RIGHT, 8);
	fCloseButton = new VD_Button(
	    Localize("/Dialogs/Workspace/Close=Close"), MSG_CANCEL, kWorkspaceButtonWidth, false);
	fEmptyView->AddChild(fCloseButton, VD_View::ALIGN_RIGHT, 0);
	fEmptyView->Pop();

	fTemplateView = new VD_LayoutView(1, 8, VD_Point(8, 8), kWorkspaceFollow);
	fTemplateView->AddChild(WorkspaceSpacer(400, 20), VD_View::ALIGN_LEFT, 0);
	fInfo = new VD_StaticText(
	    Localize("/Dialogs/Workspace/WorkspaceInfo=Workspaces provide a starting point for new "
	             "projects and may contain any folders and files that are useful."),
	    5);
	// Its width, not the one line the text would take, is what the layout asks of it.
	fInfo->ResizeTo(kWorkspacePreviewWidth, fInfo->Height() * 3);
	fTemplateView->AddChild(fInfo, VD_View::ALIGN_CENTER, 0);
	fTemplateView->PushH(VD_View::ALIGN_CENTER, 8);
	fTemplateView->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Workspace/Workspace=Workspace:")),
	    VD_View::ALIGN_CENTER, 0);
	fTemplateMenu = new VD_PopupMenu(kWorkspaceMenuWidth, true, kWorkspaceFollow);
	fTemplateMenu->SetMenu(
	    new VD_Menu(Localize("/Dialogs/Workspace/Menu/Title=Workspace Templates")));
	fTemplateView->AddChild(fTemplateMenu, VD_View::ALIGN_CENTER, 0);
	fTemplateView->Pop();
	fTemplateView->PushV(VD_View::ALIGN_CENTER, 8);
	fTemplateView->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Workspace/WorkspacePreview=Workspace Preview")),
	    VD_View::ALIGN_LEFT, 0);
	fPreview = new PreviewList();
	fTemplateView->AddChild(fPreview, VD_View::ALIGN_LEFT, 0);
	fProjectBox = new VD_CheckBox(
	    Localize("/Dialogs/Workspace/CreateProject=Create new project in workspace"),
	    kProjectBoxChanged, kWorkspaceFollow);
	fTemplateView->AddChild(fProjectBox, VD_View::ALIGN_LEFT, 0);
	fTemplateView->Pop();
	fTemplateView->AddChild(WorkspaceSpacer(400, 20), VD_View::ALIGN_LEFT, 0);
	fTemplateView->PushH(VD_View::ALIGN_RIGHT, 8);
	fOK = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kWorkspaceButtonWidth, true);
	fCancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kWorkspaceButtonWidth, false);
	fTemplateView->AddChild(fOK, VD_View::ALIGN_RIGHT, 0);
	fTemplateView->AddChild(fCancel, VD_View::ALIGN_RIGHT, 0);
	fTemplateView->Pop();

	if (fTemplates.empty())
		_ShowEmptyView();
	else
		_ShowTemplateView();

	fWatched = WorkspaceTemplatesFolder();
	if (!fWatched.IsEmpty())
		VD_FolderWatcher::Instance()->AddWatch(this, kTemplatesChanged, 0, fWatched.Buffer());
}

KovoWorkspaceDialog::~KovoWorkspaceDialog()
{
	if (!fWatched.IsEmpty())
		VD_FolderWatcher::Instance()->RemoveWatch(
		    this, kTemplatesChanged, 0, fWatched.Buffer(), false);
	VD_FolderWatcher::Instance()->RemoveHandler(this);
	// The view on the dialog goes with the layer; the other one is the dialog's to delete.
	delete (fShownView == fEmptyView ? fTemplateView : fEmptyView);
}

void KovoWorkspaceDialog::_RelayoutCentred()
{
	VD_Wnd* window = DialogWindow();
	const VD_Rect before = window != nullptr ? window->GetClientFrame() : VD_Rect();
	RelayoutWindow();
	// A window that changed size opens out from the middle of the screen again, as it opened.
	if (window != nullptr
	    && (window->GetClientFrame().Width() != before.Width()
	        || window->GetClientFrame().Height() != before.Height()))
		window->CenterOnScreen(false);
}

void KovoWorkspaceDialog::_Attach(VD_LayoutView* view)
{
	if (fShownView == view)
		return;
	if (fShownView != nullptr)
		RemoveView(fShownView);
	fShownView = view;
	AddView(view);
}

void KovoWorkspaceDialog::_ShowEmptyView()
{
	_Attach(fEmptyView);
	SetDefaultButtons(fCloseButton, fCloseButton);
}

void KovoWorkspaceDialog::_ShowTemplateView()
{
	_Attach(fTemplateView);
	SetDefaultButtons(fOK, fCancel);
	_FillMenuAndPreview();
}

void KovoWorkspaceDialog::_FillMenuAndPreview()
{
	VD_Menu* menu = fTemplateMenu->Menu();
	menu->RemoveAllItems();
	for (size_t i = 0; i < fTemplates.size(); i++)
		menu->AddItem(fTemplates[i].FileName().Buffer(), 0, kFirstTemplate + int32_t(i));
	fSelected = 0;
	if (menu->CountItems() > 0)
		menu->CheckItemAt(0);
	fTemplateMenu->Draw();
	_ShowPreview(fSelected);
}

void KovoWorkspaceDialog::_ShowPreview(int32_t index)
{
	if (index < 0 || size_t(index) >= fTemplates.size())
		return;
	fPreview->RemoveAllItems();
	const VD_Path& folder = fTemplates[size_t(index)];
	for (const std::string& name : WorkspaceListing(folder))
		fPreview->AddItem(name.c_str(), fPreview->FolderImage());
	if (fProjectBox->Value()) {
		VD_String label = folder.FileName();
		label.Append(DocumentKindExtension(kWorkspaceProjectKind, true));
		fPreview->AddDocumentItem(label.Buffer());
	}
}

void KovoWorkspaceDialog::_ScanTemplates()
{
	fTemplates.clear();
	const VD_Path folder = WorkspaceTemplatesFolder();
	if (folder.IsEmpty() || !folder.IsFolder())
		return;
	for (const std::string& name : WorkspaceListing(folder)) {
		VD_Path path(folder);
		path.Append(name.c_str());
		if (WorkspaceKindOf(path.Buffer()) == WorkspaceKind::kFolder)
			fTemplates.push_back(path);
	}
}

void KovoWorkspaceDialog::AttachToWindow()
{
	VD_Dialog::AttachToWindow();
	if (fRescanTimer == 0 && Window() != nullptr)
		fRescanTimer = Window()->StartTimer(1.0f, this, kRescanTick, nullptr);
}

void KovoWorkspaceDialog::DetachFromWindow()
{
	// Without a window the timer has gone with it.
	if (fRescanTimer != 0 && Window() != nullptr)
		Window()->StopTimer(fRescanTimer);
	fRescanTimer = 0;
	VD_Dialog::DetachFromWindow();
}

void KovoWorkspaceDialog::HandleMessage(VD_Message* message)
{
	const int32_t code = message->fWhat;
	if (code == kRescanTick) {
		const std::vector<VD_Path> shown = fTemplates;
		_ScanTemplates();
		bool same = shown.size() == fTemplates.size();
		for (size_t i = 0; same && i < shown.size(); i++)
			same = shown[i].Equals(fTemplates[i].Buffer());
		if (same)
			return;
		VD_Message changed(kTemplatesChanged);
		HandleMessage(&changed);
		return;
	}
	if (code >= kFirstTemplate && fTemplateMenu->Menu() != nullptr
	    && code < kFirstTemplate + fTemplateMenu->Menu()->CountItems()) {
		fSelected = code - kFirstTemplate;
		_ShowPreview(fSelected);
		return;
	}
	switch (code) {
	case kTemplatesChanged:
		_ScanTemplates();
		if (fTemplates.empty())
			_ShowEmptyView();
		else if (fShownView != fTemplateView)
			_ShowTemplateView();
		else
			_FillMenuAndPreview();
		Layout();
		_RelayoutCentred();
		return;
	case kProjectBoxChanged:
		_ShowPreview(fSelected);
		return;
	case kRevealContent:
		if (VD_Wnd* owner = Owner())
			owner->SendMessage(kOpenContentFolder);
		return;
	case MSG_CANCEL:
		if (IsPopup()) {
			ClosePopup();
			return;
		}
		break;
	default:
		break;
	}
	VD_Dialog::HandleMessage(message);
}

void KovoWorkspaceDialog::UpdateValues(bool store)
{
	if (!store || fChoice == nullptr)
		return;
	if (fSelected >= 0 && size_t(fSelected) < fTemplates.size())
		fChoice->templatePath = fTemplates[size_t(fSelected)];
	fChoice->createProject = fProjectBox->Value();
}

// #pragma mark - Workspaces

VD_Path WorkspaceTemplatesFolder()
{
	VD_Path folder = KovoModelState::Instance().editableFilesDir;
	if (folder.IsEmpty())
		return folder;
	folder.Append("Workspace Templates");
	if (folder.ParentFolder().IsFolder() && WorkspaceKindOf(folder.Buffer()) == WorkspaceKind::kMissing)
		(void)mkdir(folder.Buffer(), 0755);
	return folder;
}

bool CopyWorkspaceTemplate(const VD_Path& source, const VD_Path& destination)
{
	if (WorkspaceKindOf(source.Buffer()) != WorkspaceKind::kFolder)
		return false;
	const std::string from = source.Buffer();
	const std::string to = destination.Buffer();
	// Never into the template itself.
	if (to == from || to.compare(0, from.size() + 1, from + "/") == 0)
		return false;
	return WorkspaceCopyInto(from, to);
}

VD_Path CreateWorkspaceProject(const VD_Path& workspace, KovoWnd* mainWindow)
{
	if (mainWindow == nullptr)
		return VD_Path();
	VD_Path project(workspace);
	project.Append(workspace.FileName());
	project.AppendExtension(DocumentKindExtension(kWorkspaceProjectKind, false).Buffer());
	std::unique_ptr<KovoDoc> document;
	KovoDocController::Instance()->NewDocument(document);
	mainWindow->InitNewDocument(document.get());
	if (document->SaveToFile(project.Buffer(), kWorkspaceProjectKind, nullptr, false, nullptr, 0,
	        false)
	    != 0)
		return VD_Path();
	return project;
}
