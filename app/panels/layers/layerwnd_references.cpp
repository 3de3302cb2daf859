// The Layers panel's reference commands: locating a reference layer's original, breaking the
// reference, and pointing references at an original file that has moved.
#include "panels/layers/layerwnd.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/referencesource.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr int32_t kLayerRefFileChosen = -1000;
// The main window's command that opens a document file.
constexpr int32_t kLayerRefOpenDocument = 3111;

bool LayerRefGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

// Takes the chosen path of the open-file dialog.
class LayerRefOpenFileHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kLayerRefFileChosen)
			path = message->GetString("path");
	}
	VD_String path;
};

// Each nested reference into another file follows the new path; a child that is no reference is
// skipped with everything under it.
void LayerRefRelinkNested(GroupLayer* group, const char* path)
{
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		KovoLayerRef ref;
		child->GetLayerRefInfo(ref);
		if (ref.fLayerUUID.IsEmpty())
			continue;
		if (!ref.fSameDoc) {
			ref.fDocPath = VD_Path(path);
			ref.modificationDate = 0;
			child->SetLayerRefInfo(ref);
		}
		if (LayerRefGroupLike(child))
			LayerRefRelinkNested(static_cast<GroupLayer*>(child), path);
	}
}

// The original document an update reads its layers from, held only while 5002 runs.
std::unique_ptr<KovoDoc>& LayerRefSourceDocument()
{
	static std::unique_ptr<KovoDoc> document;
	return document;
}

void LayerRefDropSourceDocument()
{
	KovoModelState::Instance().referenceSourceDocument = nullptr;
	LayerRefSourceDocument().reset();
}

LayerWnd::ReferenceOptionsRunner& LayerRefOptionsRunner()
{
	static LayerWnd::ReferenceOptionsRunner runner;
	return runner;
}

} // namespace

void LayerWnd::SetReferenceOptionsRunner(ReferenceOptionsRunner runner)
{
	LayerRefOptionsRunner() = std::move(runner);
}

bool LayerWnd::IsUsableReferenceFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	// A FIFO or a device would hang the read on the interface thread.
	struct stat info {};
	if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	return IsDocumentExtension(VD_Path(path).Extension().Buffer());
}

bool LayerWnd::LocateReferenceSource()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return false;
	KovoLayerRef ref;
	layer->GetLayerRefInfo(ref);
	const std::string label
	    = std::string(VD_App::Instance() != nullptr ? VD_App::Instance()->AppName() : "Kovo")
	    + Localize("/Windows/Layers/Files=Files");
	VD_String patterns;
	for (int32_t kind : {1, 3, 20, 10, 12, 7}) {
		if (!patterns.IsEmpty())
			patterns.Append(";");
		patterns.Append(DocumentKindPattern(kind).Buffer());
	}
	LayerRefOpenFileHandler handler;
	(void)::OpenFile(nullptr, Localize("/Windows/Layers/Find=Find"), &handler, kLayerRefFileChosen,
	    label.c_str(), patterns.Buffer(), nullptr, false);
	if (!IsUsableReferenceFile(handler.path.Buffer()))
		return false;
	ref.fDocPath = VD_Path(handler.path.Buffer());
	ref.modificationDate = 0;
	layer->SetLayerRefInfo(ref);
	if (LayerRefGroupLike(layer))
		LayerRefRelinkNested(static_cast<GroupLayer*>(layer), handler.path.Buffer());
	return true;
}

bool LayerWnd::_AskToLocateOriginal()
{
	const int32_t answer = VD_QuickAlert(GetWnd(),
	    Localize("/Windows/Layers/MissingReference=The original file appears to be missing. "
	             "Would you like to locate it?"),
	    1, nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"));
	return answer == 0 && LocateReferenceSource();
}

void LayerWnd::_SendToMainWindow(VD_Message* message)
{
	if (fOwner != nullptr)
		fOwner->HandleMessage(message);
	else if (VD_Wnd* window = GetWnd())
		window->HandleMessage(message);
}

void LayerWnd::_LocateOriginalLayer()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	KovoLayerRef ref;
	layer->GetLayerRefInfo(ref);
	if (ref.fLayerUUID.IsEmpty())
		return;
	if (ref.fSameDoc) {
		KovoLayer* original = fDoc->LayerByUUIDDeep(ref.fLayerUUID.Buffer());
		if (original == nullptr)
			return;
		fDoc->SetSelLayer(original, false, false);
		for (KovoLayer* parent = original->Parent(); parent != nullptr;
		     parent = parent->Parent())
			static_cast<GroupLayer*>(parent)->Expand(true);
		VD_Message refresh(kPanelsUpdate);
		refresh.SetPtr("showLayer", original);
		HandleMessage(&refresh);
		fLayerChange = true;
		_SendToPanel(kCurrentLayerChanged);
		fLayerChange = false;
		return;
	}
	if (ref.fDocPath.IsEmpty())
		return;
	if (!IsUsableReferenceFile(ref.fDocPath.Buffer())) {
		if (!_AskToLocateOriginal())
			return;
		layer->GetLayerRefInfo(ref);
	}
	VD_Message open(kLayerRefOpenDocument);
	open.Set("path", ref.fDocPath.Buffer());
	_SendToMainWindow(&open);
}

void LayerWnd::_BreakLayerReference()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	KovoLayerRef ref;
	layer->GetLayerRefInfo(ref);
	if (ref.fLayerUUID.IsEmpty())
		return;
	fDoc->PrepUndo(layer, false);
	fDoc->MarkModified();
	layer->BreakLayerReference();
	_SendToPanel(kPanelsUpdate);
}

void LayerWnd::_ResyncAllChannels()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || !layer->IsReferencedLayer())
		return;
	layer->ResyncAllChannels();
	if (fOwner != nullptr) {
		VD_Message refresh(kPanelsUpdate);
		fOwner->HandleMessage(&refresh);
	} else {
		_SendToPanel(kPanelsUpdate);
	}
	if (VD_Layer* shown = FindLayer()) {
		VD_Message redraw(kRedrawAll);
		shown->HandleMessage(&redraw);
	}
}

void LayerWnd::_UpdateLayerReference()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	KovoLayerRef ref;
	layer->GetLayerRefInfo(ref);
	if (ref.fLayerUUID.IsEmpty())
		return;
	if (!ref.fSameDoc && !ref.fDocPath.IsEmpty() && !IsUsableReferenceFile(ref.fDocPath.Buffer())) {
		if (!_AskToLocateOriginal())
			return;
	}
	KovoLayerRefSyncOptions options;
	options.fAddNewLayers = true;
	options.fRemoveMissingLayers = true;
	options.fReplaceMismatchedVectors = false;
	options.fReplaceMismatchedBones = true;
	// The options dialog registers itself; without it the update takes the options above.
	if (const ReferenceOptionsRunner& runner = LayerRefOptionsRunner()) {
		if (!runner(*this, layer, options))
			return;
	}

	layer->GetLayerRefInfo(ref);
	LayerRefDropSourceDocument();
	if (!ref.fLayerUUID.IsEmpty() && !ref.fSameDoc && !ref.fDocPath.IsEmpty()
	    && IsUsableReferenceFile(ref.fDocPath.Buffer())) {
		std::unique_ptr<KovoDoc> source;
		KovoModelState::Instance().referenceSourceDocument
		    = ReferenceSourceDocument(ref.fDocPath.Buffer(), source);
		LayerRefSourceDocument() = std::move(source);
	}

	fDoc->PrepMultiUndo(false);
	fDoc->MarkModified();
	std::vector<KovoLayer*> layers;
	if (fDoc->CountSelectedLayers() < 2) {
		layers.push_back(layer);
	} else {
		for (int32_t i = 0; i < fDoc->CountSelectedLayers(); i++)
			layers.push_back(fDoc->GetSelectedLayer(i));
	}
	for (KovoLayer* one : layers) {
		if (one != nullptr)
			(void)one->UpdateReferencedLayer(&options);
	}
	fDoc->RelinkStyles(nullptr, false, false);
	LayerRefDropSourceDocument();

	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kRedrawAll);
	VD_Message refresh(kPanelsUpdate);
	_SendToMainWindow(&refresh);
}
