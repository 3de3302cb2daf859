#include "dialogs/import/insertlayerdlog.h"

#include <cmath>
#include <string>
#include <vector>

#include "application/kovo.h"
#include "dialogs/previews/layerpreview.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/lists/vd_listview.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr int32_t kInsertFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kInsertButtonWidth = 64;
constexpr int32_t kInsertRowMargin = 8;
constexpr int32_t kInsertScrollBarKind = 2;
constexpr int32_t kInsertLayerChanged = 1005;
constexpr int32_t kInsertPanelsUpdate = 1006;
constexpr int32_t kInsertRedrawAll = 1001;
constexpr const char* kInsertPhotoshopType = "image/x-photoshop";

bool InsertIsGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type == LT_GROUP || type == LT_BONE || type == LT_SWITCH || type == LT_PARTICLE;
}

// Every layer inside the group refers to itself in the file: the file holds the same tree.
void InsertReferenceChildren(KovoLayer* layer, const VD_Path& file)
{
	auto* group = static_cast<GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		if (child == nullptr)
			continue;
		KovoLayerRef ref;
		ref.fSameDoc = false;
		ref.fDocPath = file;
		ref.fLayerUUID.Set(child->UUID());
		child->SetLayerRef(ref);
		if (InsertIsGroupLike(child))
			InsertReferenceChildren(child, file);
	}
}

VD_String InsertNewUUID()
{
	std::unique_ptr<VD_String> uuid(CreateUUIDString());
	return uuid != nullptr ? *uuid : VD_String();
}

void InsertTell(KovoWnd* window, int32_t code)
{
	if (window != nullptr)
		window->SendMessage(code);
}

} // namespace

InsertLayerDlog::InsertLayerDlog(
    KovoDoc* target, KovoDoc* source, VD_Wnd* owner, FileImportInfo* request)
    : VD_Dialog(Localize("/Dialogs/InsertLayer/Title=Insert Object"), owner)
    , fRequest(request)
    , fTarget(target)
    , fSource(source)
{
	SetWindowName("InsertLayerDlog");
	fSource->Refresh(1, false, false);
	for (int32_t i = 0; i < fSource->CountLayers(); i++)
		fSource->Layer(i)->SetVisible(true);

	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kInsertFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	fList = new VD_ListView(
	    kListMessage, kListWidth, kPreviewHeight, kInsertFollow, "", kInsertScrollBarKind);
	fList->SetAllowsMultipleSelection(false);
	layout->AddChild(fList, VD_View::ALIGN_TOP, 0);
	const float ratio = fSource->Height() > 0
	    ? static_cast<float>(fSource->Width()) / static_cast<float>(fSource->Height())
	    : 1.0f;
	fPreview = new LayerPreview(false, 0, false);
	fPreview->SetSize(static_cast<int32_t>(std::lround(ratio * kPreviewHeight)), kPreviewHeight);
	layout->AddChild(fPreview, VD_View::ALIGN_TOP, 0);
	layout->Pop();
	if (fRequest->allowReference) {
		fReferenceBox = new VD_CheckBox(
		    Localize("/Dialogs/InsertLayer/ImportByReference=Import by reference"), 0,
		    kInsertFollow);
		layout->AddChild(fReferenceBox, VD_View::ALIGN_RIGHT, 0);
	}
	bool shared = false;
	for (int32_t i = fSource->CountStyles() - 1; i >= 0; i--) {
		const K_Style* style = fSource->StyleByID(i);
		const K_Style* same = style != nullptr && fTarget != nullptr
		    ? fTarget->Style(style->fName.Buffer())
		    : nullptr;
		if (same == nullptr)
			continue;
		shared = true;
		if (!style->ArePropertiesEqual(*same))
			fStylesDiffer = true;
	}
	if (shared) {
		fUnlinkBox = new VD_CheckBox(
		    Localize("/Dialogs/InsertLayer/UnlinkSharedStyles=Unlink shared styles"), 0,
		    kInsertFollow);
		layout->AddChild(fUnlinkBox, VD_View::ALIGN_RIGHT, 0);
	}
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	if (fRequest->multipleChoice) {
		fUncheckAllButton = new VD_Button(
		    Localize("/Dialogs/InsertLayer/UncheckAll=Uncheck All"), kUncheckAllMessage, 0, false);
		layout->AddChild(fUncheckAllButton, VD_View::ALIGN_RIGHT, 0);
		layout->AddChild(new VD_Button(Localize("/Dialogs/InsertLayer/CheckAll=Check All"),
		                     kCheckAllMessage, 0, false),
		    VD_View::ALIGN_RIGHT, 0);
	}
	fOKButton = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kInsertButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kInsertButtonWidth, false);
	layout->AddChild(fOKButton, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(fOKButton, cancel);
	fOKButton->Enable(false);
	if (fUncheckAllButton != nullptr)
		fUncheckAllButton->Enable(false);
	SetInitialFocus(fList);
	AddView(layout);
}

InsertLayerDlog::~InsertLayerDlog()
{
	// The source goes with the import; the preview must not draw it afterwards.
	if (fPreview != nullptr) {
		fPreview->fDocument = nullptr;
		fPreview->fLayer = nullptr;
	}
}

int32_t InsertLayerDlog::_TopLevelCount() const
{
	return fSource->CountLayers();
}

KovoLayer* InsertLayerDlog::_LayerOfRow(int32_t row) const
{
	const int32_t index = _TopLevelCount() - 1 - row;
	return index >= 0 && index < _TopLevelCount() ? fSource->Layer(index) : nullptr;
}

VD_CheckBox* InsertLayerDlog::RowBox(int32_t row) const
{
	return row >= 0 && row < int32_t(fRowBoxes.size()) ? fRowBoxes[size_t(row)] : nullptr;
}

void InsertLayerDlog::_ShowInPreview(int32_t row)
{
	if (DialogWindow() == nullptr)
		return;
	if (KovoLayer* layer = _LayerOfRow(row))
		fPreview->SetLayer(fSource, layer);
}

void InsertLayerDlog::HandleMessage(VD_Message* message)
{
	const int32_t code = message != nullptr ? message->fWhat : 0;
	switch (code) {
	case kListMessage: {
		const int32_t row = _TopLevelCount() < 2 ? 0 : fList->FirstSelectedIndex();
		if (row >= 0)
			_ShowInPreview(row);
		if (!fRequest->multipleChoice)
			fOKButton->Enable(true);
		return;
	}
	case kCheckAllMessage:
	case kUncheckAllMessage: {
		if (!fRequest->multipleChoice)
			break;
		const bool on = code == kCheckAllMessage;
		for (VD_CheckBox* box : fRowBoxes)
			box->SetValue(on, true, true);
		fOKButton->Enable(on);
		fUncheckAllButton->Enable(on && !fRowBoxes.empty());
		return;
	}
	case kRowCheckedMessage: {
		bool any = false;
		for (const VD_CheckBox* box : fRowBoxes)
			any = any || box->Value();
		fOKButton->Enable(any);
		if (fUncheckAllButton != nullptr)
			fUncheckAllButton->Enable(any);
		return;
	}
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

void InsertLayerDlog::UpdateValues(bool store)
{
	if (!store) {
		fRowBoxes.clear();
		const int32_t count = _TopLevelCount();
		for (int32_t row = 0; row < count; row++) {
			KovoLayer* layer = _LayerOfRow(row);
			auto* entry = new VD_ListEntry(fList, VD_Point(kInsertRowMargin, kInsertRowMargin));
			if (fRequest->multipleChoice) {
				auto* box = new VD_CheckBox(layer->Name(), kRowCheckedMessage, kInsertFollow);
				box->SetValue(count == 1, false, false);
				fRowBoxes.push_back(box);
				entry->AddChild(box, VD_View::ALIGN_CENTER, 0);
			} else {
				entry->AddChild(new VD_StaticText(layer->Name()), VD_View::ALIGN_CENTER, 0);
			}
			fList->AddEntry(entry);
		}
		fList->Layout();
		_ShowInPreview(0);
		if (fReferenceBox != nullptr)
			fReferenceBox->SetValue(false, true, true);
		if (fUnlinkBox != nullptr)
			fUnlinkBox->SetValue(fStylesDiffer, true, true);
		if (count == 1) {
			VD_Message checked(kRowCheckedMessage);
			HandleMessage(&checked);
		}
		fList->SetFocus(true);
		if (!fRequest->multipleChoice) {
			// The row the list shows selected (the first, once it holds the keys) is the one
			// OK takes: the preview and OK agree with it.
			const int32_t row = count < 2 ? 0 : fList->FirstSelectedIndex();
			if (row >= 0)
				_ShowInPreview(row);
			fOKButton->Enable(row >= 0 && row < count);
		}
		return;
	}
	const std::vector<int32_t> rows = _ChosenRows();
	if (fRequest->pickImageLayer) {
		for (int32_t row : rows) {
			KovoLayer* layer = _LayerOfRow(row);
			if (layer == nullptr || layer->LayerType() != LT_IMAGE)
				continue;
			// The part of the source between its two "*": the layer's Photoshop reference.
			fRequest->result = static_cast<ImageLayer*>(layer)->PsdLayerIdentifier();
			return;
		}
		return;
	}
	if (rows.empty() || fTarget == nullptr)
		return;
	_Insert(rows);
	if (VD_Wnd* window = DialogWindow()) {
		VD_Message changed(kInsertLayerChanged);
		window->HandleMessage(&changed);
		VD_Message panels(kInsertPanelsUpdate);
		window->HandleMessage(&panels);
	}
}

std::vector<int32_t> InsertLayerDlog::_ChosenRows() const
{
	std::vector<int32_t> rows;
	const int32_t count = _TopLevelCount();
	if (fRequest->multipleChoice) {
		if (count == 1)
			return {0};
		for (size_t row = 0; row < fRowBoxes.size(); row++) {
			if (fRowBoxes[row]->Value())
				rows.push_back(int32_t(row));
		}
		return rows;
	}
	const int32_t row = count < 2 ? 0 : fList->FirstSelectedIndex();
	if (row >= 0 && row < count)
		rows.push_back(row);
	return rows;
}

void InsertLayerDlog::_UnlinkSharedStyles()
{
	for (int32_t i = fSource->CountStyles() - 1; i >= 0; i--) {
		K_Style* style = fSource->StyleByID(i);
		const VD_String name = InsertNewUUID();
		if (style == nullptr || name.IsEmpty())
			continue;
		const VD_String old = style->fName;
		style->fName = name;
		fSource->RenameStyle(old.Buffer(), name.Buffer());
	}
	fSource->RelinkStyles(nullptr, false, false);
}

void InsertLayerDlog::_CopyUsedStyles(const std::vector<KovoLayer*>& chosen)
{
	for (int32_t i = fSource->CountStyles() - 1; i >= 0; i--) {
		const K_Style* style = fSource->StyleByID(i);
		if (style == nullptr || fTarget->Style(style->fName.Buffer()) != nullptr)
			continue;
		for (const KovoLayer* layer : chosen) {
			if (fSource->IsStyleUsed(style, layer)) {
				fTarget->AddStyle(std::make_unique<K_Style>(*style));
				break;
			}
		}
	}
}

void InsertLayerDlog::_Insert(const std::vector<int32_t>& rows)
{
	KovoLayer* current = fTarget->CurrentLayer();
	KovoLayer* parent = current != nullptr ? current->Parent() : nullptr;
	auto* group
	    = parent != nullptr && parent->IsGroupType() ? static_cast<GroupLayer*>(parent) : nullptr;
	fTarget->PrepUndo(group);
	if (fUnlinkBox != nullptr && fUnlinkBox->Value())
		_UnlinkSharedStyles();
	std::vector<KovoLayer*> chosen;
	for (int32_t row : rows) {
		if (KovoLayer* layer = _LayerOfRow(row))
			chosen.push_back(layer);
	}
	_CopyUsedStyles(chosen);

	const bool byReference = fReferenceBox != nullptr && fReferenceBox->Value();
	const VD_Path file(fSource->FilePath());
	const int32_t frame = fTarget->CurrentFrame();
	for (KovoLayer* layer : chosen) {
		fSource->Refresh(0, false, false);
		std::unique_ptr<KovoLayer> taken = fSource->RemoveLayer(layer, true);
		if (taken == nullptr)
			continue;
		fSource->DepthSort();
		if (frame > 1) {
			layer->fVisibility.SetValue(0, false);
			layer->fVisibility.SetValue(1, true);
			layer->SetTimingOffset(1 - frame);
		}
		if (byReference) {
			KovoLayerRef ref;
			ref.fSameDoc = false;
			ref.fDocPath = file;
			ref.fLayerUUID.Set(layer->UUID());
			layer->SetLayerRef(ref);
			if (InsertIsGroupLike(layer))
				InsertReferenceChildren(layer, file);
		}
		layer->SetUUID(InsertNewUUID().Buffer());
		if (group != nullptr) {
			layer->SetDocument(fTarget);
			group->InsertLayer(std::move(taken), current, true, true);
		} else if (current != nullptr) {
			fTarget->InsertLayer(std::move(taken), current, true, true);
		} else {
			// A target without a current layer takes the layers at the top of its root.
			(void)fTarget->AddLayer(std::move(taken), true);
		}
		// References between the layers of a moved group point inside the group again.
		if (InsertIsGroupLike(layer)) {
			auto* inserted = static_cast<GroupLayer*>(layer);
			inserted->RelinkLayerRefs(inserted);
		}
		fTarget->DepthSort();
		fTarget->SetSelLayer(layer, false, false);
		fTarget->RelinkStyles(nullptr, false, false);
		fTarget->MarkModified();
	}
}

std::unique_ptr<KovoDoc> InsertLayerDlog::ReadPhotoshopDocument(
    const VD_Path& path, KovoDoc* target, VD_String& error)
{
	KovoDocController* controller = KovoDocController::Instance();
	auto document = std::make_unique<KovoDoc>();
	document->SetSearchRoots(controller->SourceRoots());
	VD_PsdReader reader;
	if (reader.Open(path.Buffer()) != 0) {
		error.Set(Localize("/Windows/Main/CouldNotOpenPSDFile=Could not open PSD file."));
		return nullptr;
	}
	const VD_Rect bounds = reader.DocumentRect();
	document->SetShape(bounds.right - bounds.left, bounds.bottom - bounds.top);
	if (reader.LayerCount() < 1) {
		error.Set(Localize("/Windows/Main/CouldNotReadPSDLayers=Could not read PSD layers."));
		return nullptr;
	}
	if (target != nullptr)
		target->PrepUndo(static_cast<KovoLayer*>(nullptr));
	for (int32_t i = 0; i < reader.LayerCount(); i++) {
		if (reader.LayerSectionType(i) != 0)
			continue;
		VD_PsdLayerInfo info;
		info.layerIndex = i;
		const int32_t id = reader.LayerId(i);
		info.layerId = id < 0 ? -2 : id;
		info.name = reader.LayerName(i);
		info.path = reader.LayerGroupPath(i);
		auto image = std::make_unique<ImageLayer>();
		ImageLayer* layer = image.get();
		(void)document->AddLayer(std::move(image), false);
		layer->SetParent(nullptr);
		document->DepthSort();
		layer->SetCurFrame(document->CurrentFrame(), false, false);
		std::string source = path.Buffer();
		source += "*";
		source += info.Encode().Buffer();
		source += "*";
		layer->SetSourceImage(source.c_str());
		layer->SetName(reader.LayerName(i).Buffer());
		layer->SetBlendingMode(KovoLayer::BlendModeFromPSDKey(reader.LayerBlendKey(i)));
	}
	document->RebuildLayerOrder();
	return document;
}

void ImportFileAsLayers(FileImportInfo& request, KovoWnd* window)
{
	if (window == nullptr) {
		VD_App* app = VD_App::Instance();
		window = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
	}
	KovoDoc* target = window != nullptr ? window->CurrentDocument() : nullptr;
	const char* path = request.path.Buffer();
	VD_FileStream stream;
	if (stream.Open(path, "rb") != 0) {
		// The file is named above the reason, as every open failure does.
		const VD_String informative("%s\n%s", path,
		    Localize("/Windows/Main/LockedFile2=Does another application have it locked?"));
		(void)VD_Alert(window, VD_ALERT_WARNING,
		    Localize("/Windows/Main/LockedFile1=Could not open file."), informative.Buffer(),
		    nullptr, Localize("/Strings/OK=OK"));
		return;
	}
	const bool photoshop = request.path.MimeType().Equals(kInsertPhotoshopType);
	std::unique_ptr<KovoDoc> source;
	VD_String details;
	bool failed = false;
	if (photoshop) {
		source = InsertLayerDlog::ReadPhotoshopDocument(request.path, target, details);
		failed = source == nullptr;
	} else {
		source = std::make_unique<KovoDoc>();
		source->SetSearchRoots(KovoDocController::Instance()->SourceRoots());
		// Referenced files that moved are looked for while the file is read, and only then.
		MissingFileSearch search(path, true);
		MissingFileSearchScope scope(*source, search);
		if (ExtensionIsJsonFormat(path)) {
			VD_Error* error = nullptr;
			failed = !source->LoadFromFile(path, false, false, &error);
			if (error != nullptr && error->fMessage != nullptr)
				details = *error->fMessage;
			DeleteOwnedError(error);
		} else {
			source->ReadText(stream, true);
			details.Set(stream.ErrorText());
		}
		failed = failed || source->LoadFailed();
	}
	if (failed) {
		source.reset();
		const VD_String informative(
		    "%s\n%s", path, Localize("/Windows/Main/CantOpenFile2=Error details:"));
		(void)VD_Alert(window, VD_ALERT_WARNING,
		    Localize("/Windows/Main/CantOpenFile1=Could not open file."), informative.Buffer(),
		    details.Buffer(), Localize("/Strings/OK=OK"));
		return;
	}
	source->SetFilePath(path);
	if (target == nullptr && window != nullptr) {
		window->NewDocument();
		target = window->CurrentDocument();
	}
	request.allowReference = !photoshop;
	{
		InsertLayerDlog dialog(target, source.get(), window, &request);
		const int32_t mode = source->CountLayers() == 1 ? request.mode : 2;
		if (mode == 0 || mode == 1) {
			dialog.UpdateValues(false);
			if (mode == 1 && dialog.ReferenceBox() != nullptr)
				dialog.ReferenceBox()->SetValue(true, false, false);
			dialog.UpdateValues(true);
			InsertTell(window, kInsertLayerChanged);
			InsertTell(window, kInsertPanelsUpdate);
		} else {
			(void)dialog.DoModal();
		}
	}
	source.reset();
	if (target != nullptr)
		target->Refresh(target->CurrentFrame(), true, false);
	InsertTell(window, kInsertRedrawAll);
}

void ImportKovoObjects(KovoWnd& window, VD_Message* message)
{
	constexpr int32_t kImportObjectCommand = 3141;
	constexpr int32_t kLayersChanged = -101000;
	// The document kinds the chooser offers, in its order.
	constexpr int32_t kObjectKinds[] = {20, 10, 12, 1, 3, 7};
	if (message == nullptr)
		return;
	if (!message->HasKey("path")) {
		VD_String patterns;
		for (int32_t kind : kObjectKinds) {
			if (!patterns.IsEmpty())
				patterns.Append(";");
			patterns.Append(DocumentKindPattern(kind).Buffer());
		}
		VD_String label(Kovo::ProductName(false));
		label.Append(" Files");
		(void)::OpenFile(&window, Localize("/Windows/Main/Import=Import"), &window,
		    kImportObjectCommand, label.Buffer(), patterns.Buffer(), nullptr, true);
		return;
	}
	std::vector<VD_String> paths;
	if (const VD_Message* list = message->GetMessage("path")) {
		for (int32_t i = 0; i < list->CountKeys(); i++) {
			VD_String value = list->GetString(list->GetKeyName(i));
			// The chooser names the files by the keys themselves.
			if (value.IsEmpty())
				value.Set(list->GetKeyName(i));
			if (!value.IsEmpty())
				paths.push_back(value);
		}
	} else if (!message->GetString("path").IsEmpty()) {
		paths.push_back(message->GetString("path"));
	}
	const int32_t mode = message->HasKey("mode") ? message->GetInt("mode") : 2;
	for (const VD_String& path : paths) {
		FileImportInfo request;
		request.path.Set(path.Buffer());
		request.mode = mode;
		ImportFileAsLayers(request, &window);
	}
	VD_NotificationCenter::Get()->NotifyCode(kLayersChanged);
}
