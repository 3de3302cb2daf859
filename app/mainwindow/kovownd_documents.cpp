// The main window's documents: the list and the current one, new documents, the tab bar, the
// title and untitled names, and the view state kept per document.
#include "mainwindow/kovownd.h"

#include <algorithm>
#include <cstring>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "export/animwnd.h"
#include "export/exporterwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayerlayout.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "audiorecording/audiorecordingwnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/documentviewstate.h"
#include "panels/layers/layerwnd.h"

namespace {

VD_Message* DocumentsUserPrefs()
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? &app->GetPrefs() : nullptr;
}

// The extension, with its dot, of the kind new documents are saved in.
VD_String PreferredExtension()
{
	return DocumentKindExtension(AppPrefs().documentFileFormat, true);
}

} // namespace

// #pragma mark - The list

KovoDoc* KovoWnd::DocumentAt(int32_t index) const
{
	if (index < 0 || index >= CountDocuments())
		return nullptr;
	return fDocuments[static_cast<size_t>(index)].get();
}

int32_t KovoWnd::IndexOfDocument(const KovoDoc* document) const
{
	for (int32_t i = 0; i < CountDocuments(); i++) {
		if (fDocuments[static_cast<size_t>(i)].get() == document)
			return i;
	}
	return -1;
}

int32_t KovoWnd::IndexOfDocumentPath(const char* path) const
{
	if (path == nullptr)
		return -1;
	for (int32_t i = 0; i < CountDocuments(); i++) {
		if (std::strcmp(fDocuments[static_cast<size_t>(i)]->FilePath(), path) == 0)
			return i;
	}
	return -1;
}

DocumentViewState* KovoWnd::ViewStateAt(int32_t index) const
{
	if (index < 0 || index >= static_cast<int32_t>(fDocumentStates.size()))
		return nullptr;
	return fDocumentStates[static_cast<size_t>(index)].get();
}

int64_t KovoWnd::DocumentOpenTime(int32_t index) const
{
	const DocumentViewState* state = ViewStateAt(index);
	return state != nullptr ? state->addedTime : 0;
}

// #pragma mark - The current document

void KovoWnd::SetCurrentDocument(int32_t index, bool bringToFront)
{
	// No document switch while an autosave task works on a copy of the one being left.
	KovoDocController::Instance()->WaitWhileAutosaving();
	if (fMainLayer != nullptr)
		fMainLayer->StopPlayback();
	SaveViewportState(true);
	KovoDoc* document = DocumentAt(index);
	if (document == nullptr)
		return;
	fCurrentDocument = document;
	fAutosaveClock.Start();
	fCurrentIndex = index;
	AutosavePath();
	SetDocumentTitle(document->Name());
	if (fTabBar != nullptr)
		fTabBar->SelectDocumentTab(document, bringToFront);
	// The panels hold the new document before the main layer's refresh reaches them.
	PanelsFollowDocument(document);
	if (fMainLayer != nullptr)
		fMainLayer->SetDocument(document);
	RestoreViewportState(index);
	// The document's recorded tool is the one in use, whatever its record could restore.
	if (fMainLayer != nullptr && fMainLayer->Document() == document)
		document->SetCurrentTool(fMainLayer->CurrentToolName());
	(void)document->ReloadChangedMedia(false);
	SendMessage(kRedrawAll);
	if (fMainLayer != nullptr)
		fMainLayer->UpdateMenuStates();
}

void KovoWnd::_LeaveCurrentDocument()
{
	if (fCurrentDocument == nullptr)
		return;
	if (fMainLayer != nullptr)
		fMainLayer->StopPlayback();
	SaveViewportState(true);
}

void KovoWnd::InitNewDocument(KovoDoc* document)
{
	if (document == nullptr)
		return;
	const KovoModelState& state = KovoModelState::Instance();
	state.ApplyProjectSettings(*document);
	document->SetAllow3D(true);
	document->RebuildLayerOrder();

	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document->AddLayer(std::move(owned), true);
	layer->SetCurFrame(document->CurFrame(), false, false);
	layer->SetName("Layer 1");
	const float height = static_cast<float>(document->Height());
	layer->fNoiseAmp = 6.0f / height;
	layer->fNoiseScale = 48.0f / height;
	layer->SetScaleCompensation(state.scaleCompensation);
	document->SetSelLayer(layer, false, false);
	// Adding the first layer marked the document changed: a new document has nothing to save
	// until the user changes it.
	document->ClearDirty();
}

std::unique_ptr<KovoDoc> KovoWnd::_NewCurrentDocument()
{
	std::unique_ptr<KovoDoc> document;
	KovoDocController::Instance()->NewDocument(document);
	fCurrentDocument = document.get();
	fAutosaveClock.Start();
	return document;
}

void KovoWnd::NewDocument()
{
	if (CountDocuments() >= kMaxDocuments) {
		(void)VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/Main/CouldNotCreateNewDocument=A new document could not be created."),
		    Localize("/Windows/Main/MaximumDocumentsOpen=The maximum number of supported documents "
		             "are open."));
		return;
	}
	_LeaveCurrentDocument();
	fUntitledCounter++;
	std::unique_ptr<KovoDoc> document = _NewCurrentDocument();
	document->SetName(NextUntitledName().Buffer());
	InitNewDocument(document.get());
	_InstallDocument(std::move(document));
	fLastDocumentPath.Set("");
}

void KovoWnd::_InstallDocument(std::unique_ptr<KovoDoc> document, const char* toolName)
{
	KovoDoc* added = document.get();
	SetDocumentTitle(added->Name());
	fDocuments.push_back(std::move(document));
	fCurrentDocument = added;
	fCurrentIndex = CountDocuments() - 1;
	fDocumentStates.push_back(std::make_unique<DocumentViewState>());
	AutosavePath();
	if (fTabBar != nullptr) {
		fTabBar->AddDocumentTab(added);
		fTabBar->SelectDocumentTab(added, false);
	}
	if (fMainLayer != nullptr) {
		fMainLayer->AddDocumentMenuItem(added, CountDocuments());
		fMainLayer->AttachOpenedDocument(added);
		// The document records the tool it is edited with.
		if (toolName != nullptr)
			fMainLayer->SelectToolByName(toolName);
		else
			fMainLayer->SetCurrentTool(fMainLayer->CurrentTool());
		fMainLayer->UpdateMenuStates();
	}
	// The new current document is the one the panels show, as on a switch.
	PanelsFollowDocument(added);
}

void KovoWnd::_DiscardDocument(KovoDoc* document)
{
	const int32_t index = IndexOfDocument(document);
	std::unique_ptr<KovoDoc> owned;
	if (index >= 0) {
		owned = std::move(fDocuments[static_cast<size_t>(index)]);
		fDocuments.erase(fDocuments.begin() + index);
		fDocumentStates.erase(fDocumentStates.begin() + index);
	}
	if (fTabBar != nullptr)
		fTabBar->RemoveDocumentTab(document);
	if (fMainLayer != nullptr && index >= 0)
		fMainLayer->RemoveDocumentMenuItem(index, CountDocuments());
	// The window stops answering the document before anything is told of its going: a panel
	// that asks the window for its document (the Tools panel) must not find it.
	const bool wasCurrent = document == fCurrentDocument;
	if (wasCurrent) {
		fCurrentDocument = nullptr;
		fCurrentIndex = -1;
	}
	// No view keeps a document that goes.
	if (fMainLayer != nullptr && fMainLayer->Document() == document) {
		fMainLayer->ClearDocument();
		// The frame controls keep nothing of it.
		fMainLayer->UpdateControls();
	}
	if (wasCurrent)
		PanelsFollowDocument(nullptr);
	// A later Paste Layer brings its styles into whatever document it meets.
	if (fMainLayer != nullptr)
		fMainLayer->ForgetLayerClipboardSource(document);
	UnwatchDocumentFiles(document);
	KovoDocController::Instance()->ForgetDocument(document);
	fCurrentDocument = nullptr;
	fCurrentIndex = -1;
}

void KovoWnd::_ShowNoDocument()
{
	fCurrentDocument = nullptr;
	fCurrentIndex = -1;
	SetDocumentTitle("");
	if (fMainLayer != nullptr && fMainLayer->Document() != nullptr)
		fMainLayer->ClearDocument();
	PanelsFollowDocument(nullptr);
	UpdatePanels(false);
}

// #pragma mark - Aligning layers

namespace {

// Each alignment command: the axis (0 x, 1 y) and the edge the layers meet (-1 the lower,
// 1 the upper, 0 the centre).
struct AlignRule {
	int32_t command;
	int32_t axis;
	int32_t edge;
};
constexpr AlignRule kAlignRules[] = {
    {3860, 0, -1}, {3861, 0, 1}, {3862, 0, 0}, {3863, 1, 1}, {3864, 1, -1}, {3865, 1, 0}};

float Coordinate(const VD_Vector3& point, int32_t axis)
{
	return axis == 0 ? point.x : point.y;
}

// The lower edge, the upper edge or the centre of a range along the axis.
float EdgeOf(const VD_Vector3& low, const VD_Vector3& high, const AlignRule& rule)
{
	const float a = Coordinate(low, rule.axis);
	const float b = Coordinate(high, rule.axis);
	return rule.edge < 0 ? a : (rule.edge > 0 ? b : (a + b) / 2.0f);
}

// The layer's box through its own transform at the document frame; false for a layer without
// one.
bool TransformedBox(KovoLayer* layer, KovoDoc* document, int32_t frame, VD_BBox& box)
{
	layer->Bounds(box);
	if (box.IsEmpty())
		return false;
	VD_Matrix matrix;
	layer->GetLayerTransform(frame, matrix, document);
	box.TransformBy(matrix);
	return true;
}

} // namespace

void KovoWnd::AlignLayers(int32_t command)
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr || document->CountSelectedLayers() < 2)
		return;
	const AlignRule* rule = nullptr;
	for (const AlignRule& candidate : kAlignRules)
		rule = candidate.command == command ? &candidate : rule;
	if (rule == nullptr)
		return;
	document->PrepMultiUndo();
	const int32_t frame = document->CurFrame();
	std::vector<KovoLayer*> layers;
	for (int32_t i = 0; i < document->CountSelectedLayers(); i++)
		layers.push_back(document->GetSelectedLayer(i));
	VD_Vector3 low(1e6f, 1e6f, 0.0f);
	VD_Vector3 high(-1e6f, -1e6f, 0.0f);
	for (KovoLayer* layer : layers) {
		VD_BBox box;
		if (!TransformedBox(layer, document, frame, box))
			continue;
		low.x = std::min(low.x, box.fMin.x);
		low.y = std::min(low.y, box.fMin.y);
		high.x = std::max(high.x, box.fMax.x);
		high.y = std::max(high.y, box.fMax.y);
	}
	const float target = EdgeOf(low, high, *rule);
	for (KovoLayer* layer : layers) {
		VD_BBox box;
		if (layer->IsLocked() || !TransformedBox(layer, document, frame, box))
			continue;
		VD_Vector3 shift;
		(rule->axis == 0 ? shift.x : shift.y) = target - EdgeOf(box.fMin, box.fMax, *rule);
		// The layer's own frame: offsets of the layer and its ancestors, none inside an action.
		const int32_t own = frame + layer->TotalTimingOffset();
		layer->fTranslation.SetValue(own, layer->fTranslation.GetValue(own) + shift);
	}
	document->Refresh(0, false, false);
	document->Refresh(frame, false, false);
	document->RebuildLayerOrder();
	document->MarkModified();
	SendMessage(kRedrawAll);
	if (fMainLayer != nullptr)
		fMainLayer->SendMessage(MainLayer::kUpdatePanelsAndFocus);
}

// #pragma mark - Title and names

void KovoWnd::SetDocumentTitle(const char* name)
{
	VD_String title;
	if (name != nullptr && name[0] != '\0') {
		title.Set(name);
		title.Append(" - ");
	}
	title.Append(Kovo::ProductName(false).Buffer());
	SetTitle(title.Buffer());
}

VD_String KovoWnd::NextUntitledName()
{
	VD_String name(fUntitledWord);
	if (fDocuments.empty()) {
		fUntitledCounter = 0;
	} else {
		const bool untitledOpen
		    = std::any_of(fDocuments.begin(), fDocuments.end(), [this](const auto& document) {
			      return VD_String(document->Name()).StartsWith(fUntitledWord.Buffer());
		      });
		if (!untitledOpen)
			fUntitledCounter = 0;
		else if (fUntitledCounter != 0)
			name.Append(VD_String(" %d", fUntitledCounter + 1).Buffer());
	}
	name.Append(PreferredExtension().Buffer());
	return name;
}

void KovoWnd::NotifyDocumentRenamed(KovoDoc* document)
{
	VD_Message message(kDocumentRenamed);
	message.SetPtr("KovoDoc", document);
	VD_NotificationCenter::Get()->Notify(&message);
	if (fTabBar != nullptr)
		fTabBar->RetitleDocumentTab(document);
}

// #pragma mark - View state

namespace {

// Viewports a layout setting shows.
int32_t ViewportsOfSetting(int32_t setting)
{
	if (setting == 2 || setting == 3)
		return 2;
	return setting == 4 ? 4 : 1;
}

// a / (a + b) as the reciprocal, in double precision, of the single-precision (a + b) / a.
float SplitFraction(int32_t a, int32_t b)
{
	if (a <= 0)
		return 1.0f;
	const float quotient = float(a + b) / float(a);
	return static_cast<float>(1.0 / static_cast<double>(quotient));
}

} // namespace

void KovoWnd::SaveViewportState(bool checkAutosave)
{
	if (fCurrentDocument == nullptr)
		return;
	DocumentViewState* state = ViewStateAt(fCurrentIndex);
	if (state == nullptr)
		return;
	KovoDoc& doc = *fCurrentDocument;
	KovoModelState& model = KovoModelState::Instance();
	MainLayer* layer = fMainLayer != nullptr && fMainLayer->Document() == &doc ? fMainLayer : nullptr;
	state->toolName.Set(layer != nullptr ? layer->CurrentToolName() : doc.CurrentTool());
	doc.fViewportSetting = layer != nullptr ? layer->ViewportLayout() : doc.fViewportSetting;
	doc.fGridOn = model.gridOn;
	doc.fGridSize = model.gridSize;
	doc.fGridSnappingOn = model.gridSnapping;
	// Grid style, output only, safe zones and rule of thirds live in the document itself.
	state->layerSearchText.Set("");
	state->layersSortedByColumn = false;
	state->sortColumnID.Set("");
	if (auto* layers = dynamic_cast<LayerWnd*>(Panel(mainpanel::kLayers))) {
		layers->StoreSearchState(state->layerSearchText);
		layers->StoreSortState(state->layersSortedByColumn, state->sortColumnID);
	}
	state->fbxPreviewMode = model.fbxPreviewMode;
	const int32_t count = ViewportsOfSetting(doc.fViewportSetting);
	state->currentViewport = -1;
	if (layer != nullptr) {
		std::array<int32_t, 4> widths {};
		std::array<int32_t, 4> heights {};
		for (int32_t i = 0; i < count && i < DocumentViewState::kViewportCount; i++) {
			KovoView* view = layer->Viewport(i);
			if (view == nullptr)
				continue;
			if (view == layer->CurrentView())
				state->currentViewport = i;
			const auto slot = static_cast<size_t>(i);
			widths[slot] = view->Frame().Width();
			heights[slot] = view->Frame().Height();
			state->displayOptions[slot] = view->QualityFlags();
			doc.fViewZoom[slot] = view->ViewZoom();
			doc.fViewOffset[slot] = view->ViewOffset();
			doc.fViewRotation[slot] = view->ViewRotation();
			doc.fViewStereo[slot] = view->IsStereoOn();
			state->tracingImageShown[slot] = view->IsTracingOn();
			state->tracingImagePaths[slot] = view->TracingImagePath();
			float pitch = 0.0f;
			float yaw = 0.0f;
			float radius = 0.0f;
			VD_Vector3 target;
			doc.fViewOutsideView[slot] = doc.GetOutsideView(pitch, yaw, radius, target, view);
			doc.fViewOutsidePitch[slot] = pitch;
			doc.fViewOutsideYaw[slot] = yaw;
			doc.fViewOutsideRadius[slot] = radius;
			doc.fViewOutsideTarget[slot] = target;
		}
		switch (doc.fViewportSetting) {
		case 2:
			doc.fViewPortLeftWidthPct = SplitFraction(widths[0], widths[1]);
			doc.fViewPortTopWidthPct = 1.0f;
			break;
		case 3:
			doc.fViewPortLeftWidthPct = SplitFraction(widths[0], widths[1]);
			doc.fViewPortTopWidthPct = SplitFraction(heights[0], heights[1]);
			break;
		case 4:
			doc.fViewPortLeftWidthPct = SplitFraction(widths[0], widths[1]);
			doc.fViewPortTopWidthPct = SplitFraction(heights[0], heights[3]);
			break;
		default:
			doc.fViewPortLeftWidthPct = 1.0f;
			doc.fViewPortTopWidthPct = 1.0f;
			break;
		}
	}
	doc.fPlayStart = model.playStart;
	doc.fPlayEnd = model.playEnd;
	doc.fHasViewState = true;
	state->captured = true;
	if (checkAutosave)
		SendMessage(kAutosaveCheck);
}

void KovoWnd::RestoreViewportState(int32_t index)
{
	DocumentViewState* state = ViewStateAt(index);
	KovoDoc* document = DocumentAt(index);
	if (state != nullptr && document != nullptr) {
		const VD_Message* prefs = DocumentsUserPrefs();
		if (!state->captured && (prefs == nullptr || !prefs->GetBool("SaveViewportState")))
			return;
		if (document->fHasViewState)
			_ApplyViewState(*document, *state);
	}
	SendMessage(kPanelsUpdate);
}

void KovoWnd::_ApplyViewState(KovoDoc& doc, const DocumentViewState& state)
{
	MainLayer* layer = fMainLayer != nullptr && fMainLayer->Document() == &doc ? fMainLayer : nullptr;
	KovoModelState& model = KovoModelState::Instance();
	if (state.captured) {
		if (layer != nullptr && !state.toolName.IsEmpty())
			layer->SelectToolByName(state.toolName.Buffer());
		else
			doc.SetCurrentTool(state.toolName.Buffer());
	}
	model.gridOn = doc.fGridOn;
	model.gridSnapping = doc.fGridSnappingOn;
	if (doc.fGridSize > 0)
		model.gridSize = doc.fGridSize;
	if (state.captured)
		model.fbxPreviewMode = state.fbxPreviewMode;
	model.playStart = doc.fPlayStart;
	model.playEnd = doc.fPlayEnd;
	if (layer == nullptr)
		return;
	const int32_t setting = doc.fViewportSetting >= 1 && doc.fViewportSetting <= 4 ? doc.fViewportSetting : 1;
	layer->SetViewportLayout(setting, false, false);
	if (setting > 1) {
		const VD_Rect area = layer->ViewportArea();
		const auto fraction = [](float value) { return value > 0.0f && value <= 1.0f ? value : 0.5f; };
		const VD_Point split(area.left + int32_t(float(area.Width()) * fraction(doc.fViewPortLeftWidthPct)),
		    area.top + int32_t(float(area.Height()) * fraction(doc.fViewPortTopWidthPct)));
		layer->MoveViewportDivider(split, mainlayer::kVerticalDivider | mainlayer::kHorizontalDivider);
	}
	const int32_t count = ViewportsOfSetting(setting);
	const bool stereoAllowed = doc.StereoSeparation() >= 1e-6f;
	for (int32_t i = 0; i < count; i++) {
		KovoView* view = layer->Viewport(i);
		if (view == nullptr)
			continue;
		const auto slot = static_cast<size_t>(i);
		if (doc.fViewOutsideView[slot]) {
			const VD_Vector3& t = doc.fViewOutsideTarget[slot];
			const float target[3] = {t.x, t.y, t.z};
			view->SetOutsideView(
			    doc.fViewOutsidePitch[slot], doc.fViewOutsideYaw[slot], doc.fViewOutsideRadius[slot], target);
		}
		if (state.captured) {
			(void)view->SetQualityFlags(state.displayOptions[slot]);
			if (count == 1)
				model.displayQualityFlags = state.displayOptions[slot];
		}
		if (doc.fViewZoom[slot] > 0.0f)
			view->SetViewZoom(doc.fViewZoom[slot]);
		view->SetViewRotation(doc.fViewRotation[slot]);
		view->SetViewOffset(doc.fViewOffset[slot]);
		view->TurnStereoOn(doc.fViewStereo[slot] && stereoAllowed);
		view->Refresh();
		if (state.captured && !state.tracingImagePaths[slot].IsEmpty()) {
			view->SetTracingImage(state.tracingImagePaths[slot].Buffer());
			view->TurnTracingOn(state.tracingImageShown[slot]);
			view->Refresh();
		}
	}
	if (VD_ToolBar* bar = layer->ViewportToolBar(); bar != nullptr)
		bar->CheckRadioButton(MainLayer::kSingleViewCommand + setting - 1);
	layer->UpdateMenuStates();
	if (state.captured && state.currentViewport >= 0 && state.currentViewport < count)
		layer->MakeViewportCurrent(state.currentViewport);
	auto* layers = dynamic_cast<LayerWnd*>(Panel(mainpanel::kLayers));
	if (layers != nullptr && !state.sortColumnID.IsEmpty()) {
		layers->RestoreSortState(state.layersSortedByColumn, state.sortColumnID.Buffer());
		layers->RestoreSearchState(state.layerSearchText.Buffer());
	}
}

// #pragma mark - The tab bar

int32_t KovoWnd::TabPosition(int32_t index) const
{
	if (fTabBar == nullptr)
		return index;
	return fTabBar->TabPositionOfDocument(index);
}

int32_t KovoWnd::DocumentIndexAtTab(int32_t position) const
{
	if (fTabBar == nullptr)
		return position;
	return fTabBar->DocumentIndexAtTab(position);
}

void KovoWnd::ToggleDocumentTabs()
{
	VD_Message* prefs = DocumentsUserPrefs();
	KovoModelState& state = KovoModelState::Instance();
	if (fTabBar != nullptr) {
		state.showDocumentTabs = false;
		if (prefs != nullptr)
			prefs->Set("ShowDocumentTabs", false);
		fTabBarWasOpen = true;
		DocumentTabWnd* bar = fTabBar;
		fTabBar = nullptr;
		bar->SaveShape();
		bar->Close();
		if (fMainLayer != nullptr) {
			fMainLayer->ArrangePanels();
			fMainLayer->DrawViews();
			fMainLayer->UpdateScreen(fMainLayer->LocalBounds());
		}
		return;
	}
	state.showDocumentTabs = true;
	if (prefs != nullptr)
		prefs->Set("ShowDocumentTabs", true);
	fTabBarWasOpen = false;
	fTabBar = new DocumentTabWnd(this);
	if (fMainLayer != nullptr) {
		fTabBar->Dock(fMainLayer, kTabBarDockPosition);
		// The row's height; the main layer gives it its place above the tool-options bar.
		fTabBar->SetSize(fMainLayer->LocalBounds().Width(), StandardWidgetHeight() + 4);
		fMainLayer->ArrangePanels();
		fMainLayer->DrawViews();
		fMainLayer->UpdateScreen(fMainLayer->LocalBounds());
	} else {
		fTabBar->Float();
	}
	for (const std::unique_ptr<KovoDoc>& document : fDocuments)
		fTabBar->AddDocumentTab(document.get());
	if (fCurrentDocument != nullptr)
		fTabBar->SelectDocumentTab(fCurrentDocument, false);
}

void KovoWnd::ForgetWindow(VD_Handler* window)
{
	if (window != nullptr && window == fTabBar)
		fTabBar = nullptr;
	if (window != nullptr && fRecordingWnd != nullptr
	    && window == static_cast<VD_Handler*>(static_cast<VD_Wnd*>(fRecordingWnd)))
		fRecordingWnd = nullptr;
	for (VD_DockingView*& panel : fPanels) {
		if (window != nullptr && window == panel)
			panel = nullptr;
	}
	std::erase_if(fExportWindows,
	    [window](AnimWnd* open) { return static_cast<VD_Handler*>(open) == window; });
	if (window != nullptr && fExporterWnd != nullptr
	    && window == static_cast<VD_Handler*>(static_cast<VD_Wnd*>(fExporterWnd)))
		fExporterWnd = nullptr;
	const size_t modeless = fModelessWindows.size();
	std::erase_if(fModelessWindows,
	    [window](VD_Wnd* open) { return static_cast<VD_Handler*>(open) == window; });
	if (fModelessWindows.size() != modeless) {
		if (!fModelessWindows.empty())
			fModelessWindows.back()->Focus();
		else if (GetHWND() != nullptr)
			Focus();
	}
}
