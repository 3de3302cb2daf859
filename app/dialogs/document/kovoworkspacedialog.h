#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/lists/vd_imagetextlist.h"

class KovoWnd;
class VD_Button;
class VD_CheckBox;
class VD_LayoutView;
class VD_PopupMenu;
class VD_StaticText;

// What the New Workspace dialog hands back to its command.
struct WorkspaceChoice {
	// The chosen template folder; empty until OK.
	VD_Path templatePath;
	bool createProject = true;
};

// An item of the template preview: a document (the project to be made) or an entry of the
// template folder.
class PreviewInfo : public ImageTextInfo {
public:
	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	bool isDocument = false;
	VD_Path path;
};

// The preview of a template's contents: its entries with the folder image, the project
// document with the document icon.
class PreviewList : public VD_ImageTextList {
public:
	PreviewList();
	~PreviewList() override;

	ImageTextInfo* NewItem() override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	// A document item at the top, and the list reloaded.
	void AddDocumentItem(const char* label);

	VD_PixelBuffer* FolderImage() { return fFolderImage.HasPixels() ? fFolderImage.Buffer() : nullptr; }
	VD_PixelBuffer* DocumentImage() { return fDocumentImage.Buffer(); }

private:
	VD_BaseImage fFolderImage;
	VD_BaseImage fDocumentImage;
	bool fNextIsDocument = false;
};

// New Workspace: the user picks one of the template folders of the content folder's
// "Workspace Templates", sees what it holds and chooses whether a project document is made in
// the new workspace. The dialog follows the templates folder while it is open; without a
// template it shows only a notice, a button that opens the content folder, and Close.
class KovoWorkspaceDialog : public VD_Dialog {
public:
	static constexpr int32_t kTemplatesChanged = 10000;
	static constexpr int32_t kProjectBoxChanged = 10001;
	static constexpr int32_t kRevealContent = 10002;
	static constexpr int32_t kFirstTemplate = 10003;
	static constexpr int32_t kOpenContentFolder = 3156;
	// The watcher reports a change of the templates folder itself, not of what it holds: while
	// shown, the dialog also looks at the folder once a second.
	static constexpr int32_t kRescanTick = 9999;

	KovoWorkspaceDialog(VD_Wnd* owner, WorkspaceChoice* choice);
	~KovoWorkspaceDialog() override;

	void HandleMessage(VD_Message* message) override;
	void AttachToWindow() override;
	void DetachFromWindow() override;
	void UpdateValues(bool store) override;

	// The templates, in folder-listing order.
	const std::vector<VD_Path>& Templates() const { return fTemplates; }
	int32_t Selected() const { return fSelected; }
	bool ShowsTemplates() const { return fShownView == fTemplateView; }
	VD_PopupMenu* TemplateMenu() const { return fTemplateMenu; }
	VD_CheckBox* ProjectBox() const { return fProjectBox; }
	PreviewList* Preview() const { return fPreview; }
	VD_Button* CloseButton() const { return fCloseButton; }
	// The information text over the template menu: 300 wide, three lines high, wrapped.
	VD_StaticText* InfoText() const { return fInfo; }

private:
	void _ScanTemplates();
	void _ShowTemplateView();
	void _ShowEmptyView();
	void _FillMenuAndPreview();
	void _ShowPreview(int32_t index);
	void _Attach(VD_LayoutView* view);
	void _RelayoutCentred();

	WorkspaceChoice* fChoice;
	int32_t fSelected = 0;
	VD_LayoutView* fShownView = nullptr;
	VD_LayoutView* fEmptyView = nullptr;
	VD_Button* fCloseButton = nullptr;
	VD_LayoutView* fTemplateView = nullptr;
	VD_StaticText* fInfo = nullptr;
	VD_Button* fOK = nullptr;
	VD_Button* fCancel = nullptr;
	VD_PopupMenu* fTemplateMenu = nullptr;
	VD_CheckBox* fProjectBox = nullptr;
	PreviewList* fPreview = nullptr;
	std::vector<VD_Path> fTemplates;
	VD_Path fWatched;
	int32_t fRescanTimer = 0;
};

// "Workspace Templates" in the user content folder, made (one level) when a content folder is
// set and it is missing; empty without a content folder.
VD_Path WorkspaceTemplatesFolder();
// Copies the template into the destination folder (made when missing): files and sub-folders,
// recursively, files of the same name replaced, sub-folders whose names begin with a dot left
// out. Links in the template are skipped and nothing is written through a link at the
// destination. Stops at the first failure.
[[nodiscard]] bool CopyWorkspaceTemplate(const VD_Path& source, const VD_Path& destination);
// Makes "<workspace>/<workspace's name>.kovo" with the project defaults and answers its path;
// empty when it cannot be saved.
VD_Path CreateWorkspaceProject(const VD_Path& workspace, KovoWnd* mainWindow);
