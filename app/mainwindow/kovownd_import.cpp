// The import commands of the main window: every file-based command asks for its files first
// and does the work when the same code comes back with "path".
#include "mainwindow/kovownd.h"

#include <memory>
#include <string>
#include <vector>

#include "application/kovo.h"
#include "dialogs/document/genericprogress.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "mainwindow/importplan.h"
#include "mainwindow/mainpanel.h"

namespace {

constexpr int32_t kLayersChanged = -101000;
constexpr int32_t kShowLayersPanel = 3685;
constexpr int32_t kDockActionsPanel = 3674;
constexpr int32_t kLayerChanged = 1005;

// The open dialog of a command without "path".
struct ImportDialog {
	int32_t code;
	const char* title;
	const char* label;
	// Null: the patterns are built.
	const char* patterns;
	bool several;
	int32_t replyCode;
};

constexpr const char* kImportTitle = "/Windows/Main/Import=Import";

constexpr ImportDialog kDialogs[] = {
    {3142, "/Windows/Main/SelectImage=Select Image", "Image Files", nullptr, true, 3142},
    {3144, "/Windows/Main/SelectMovie=Select Movie", "Movie Files",
        "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif", true, 3144},
    {3145, kImportTitle, "SVG Files", "*.svg;*.xml", true, 3145},
    {3146, kImportTitle, "Illustrator Files", "*.ai", true, 3146},
    {3147, kImportTitle, "EPS Files", "*.eps", true, 3146},
    {3148, "/Windows/Main/SelectTracingImage=Select Tracing Image", "Image Files", nullptr, false,
        3148},
    {3149, "/Windows/Main/SelectAudioFile=Select Audio File", "Audio Files",
        "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma", true,
        3149},
    {3150, kImportTitle, "OBJ or Mannex Files", "*.obj;*.qf3;*.qfz;*.off", true, 3150},
    {3151, kImportTitle, "OBJ or Mannex Files", "*.obj;*.qf3;*.qfz;*.off", true, 3151},
    {3154, kImportTitle, "Kovo Style Document", nullptr, false, 3154},
};

// The style document kinds the Import Styles dialog offers.
constexpr int32_t kStyleImportKinds[] = {1, 3, 4, 10, 12, 13, 20};

const ImportDialog* DialogOf(int32_t code)
{
	for (const ImportDialog& dialog : kDialogs) {
		if (dialog.code == code)
			return &dialog;
	}
	return nullptr;
}

// The files of "path": a sub-message's values (empty ones skipped), or one text.
std::vector<VD_Path> PathsOf(const VD_Message& message, bool* several)
{
	std::vector<VD_Path> paths;
	if (const VD_Message* list = message.GetMessage("path")) {
		if (several != nullptr)
			*several = true;
		for (int32_t i = 0; i < list->CountKeys(); i++) {
			VD_String value = list->GetString(list->GetKeyName(i));
			// The chooser names the files by the keys themselves.
			if (value.IsEmpty())
				value.Set(list->GetKeyName(i));
			if (!value.IsEmpty())
				paths.emplace_back(value);
		}
		return paths;
	}
	if (several != nullptr)
		*several = false;
	const VD_String one = message.GetString("path");
	if (!one.IsEmpty())
		paths.emplace_back(one);
	return paths;
}

void NotifyLayersChanged()
{
	VD_NotificationCenter::Get()->NotifyCode(kLayersChanged);
}

// New layers made here: the panels, the current layer and the views hear of them, then -101000.
void AnnounceNewLayers(KovoWnd& window)
{
	window.SendMessage(KovoWnd::kPanelsUpdate);
	window.SendMessage(kLayerChanged);
	window.SendMessage(KovoWnd::kRedrawAll);
	NotifyLayersChanged();
}

} // namespace

// #pragma mark - The plan of a general import

std::vector<ImportStep> PlanGeneralImport(const std::vector<VD_Path>& files)
{
	enum Kind { kVector, kSvg, kImage, kVideo, kAudio, kStyle, kModel, kDocument, kAction, kNone };
	auto extensionOf = [](const VD_Path& file) {
		VD_String extension = file.Extension();
		extension.ToLower();
		return extension;
	};
	// The counting pass: the first kind that matches.
	auto countKind = [&](const VD_Path& file) {
		const VD_String extension = extensionOf(file);
		const VD_String major = file.MimeMajorType();
		const VD_String type = file.MimeType();
		if (extension == "ai" || extension == "eps")
			return kVector;
		if (extension == "svg")
			return kSvg;
		if (major == "image")
			return kImage;
		if (major == "video")
			return kVideo;
		if (major == "audio")
			return kAudio;
		if (type == "application/x-vnd.vd_kovostyledoc")
			return kStyle;
		if (extension == "obj" || extension == "qf3" || extension == "qfz")
			return kModel;
		if (type == "application/x-vnd.vd_kovodoc")
			return kDocument;
		if (extension == DocumentKindExtension(6, false))
			return kAction;
		return kNone;
	};
	int32_t counts[kNone + 1] = {};
	for (const VD_Path& file : files)
		counts[countKind(file)]++;

	// The second pass: the code of the file, in its own order of tests.
	std::vector<ImportStep> steps;
	for (const VD_Path& file : files) {
		const VD_String extension = extensionOf(file);
		const VD_String major = file.MimeMajorType();
		const VD_String type = file.MimeType();
		int32_t code = 0;
		if (extension == "ai" || extension == "eps")
			code = 3146;
		else if (extension == "svg")
			code = 3145;
		else if (major == "image")
			code = 3142;
		else if (major == "video")
			code = 3144;
		else if (major == "audio")
			code = 3149;
		else if (type == "application/x-vnd.vd_kovodoc")
			code = 3141;
		else if (extension == "obj" || extension == "qf3" || extension == "qfz"
		    || extension == "off")
			code = 3150;
		else if (type == "application/x-vnd.vd_kovostyledoc")
			code = 3154;
		else if (extension == DocumentKindExtension(6, false))
			code = 3160;
		if (code == 0)
			continue;
		const Kind kind = countKind(file);
		steps.push_back({code, file, kind != kNone && counts[kind] > 1});
	}
	return steps;
}

// #pragma mark - Commands

void KovoWnd::_ImportCommand(VD_Message* message)
{
	const int32_t code = message->fWhat;
	if (code != 3154 && Panel(mainpanel::kLayers) == nullptr)
		SendMessage(kShowLayersPanel);
	const bool needsDocument = code != 3140 && code != 3141 && code != 3154 && code != 3160;
	if (needsDocument && fCurrentDocument == nullptr)
		return;
	if (code == 3140) {
		_GeneralImport(message);
		return;
	}
	if (code == 3143) {
		if (auto* panel = dynamic_cast<MainPanel*>(Panel(mainpanel::kLayers)))
			panel->ChooseImageSequence();
		return;
	}
	if (code == 3160) {
		_ImportAction(message);
		return;
	}
	if (!message->HasKey("path")) {
		const ImportDialog* dialog = DialogOf(code);
		if (dialog == nullptr)
			return;
		VD_String patterns;
		if (dialog->patterns != nullptr) {
			patterns.Set(dialog->patterns);
		} else if (code == 3154) {
			for (int32_t kind : kStyleImportKinds) {
				if (!patterns.IsEmpty())
					patterns.Append(";");
				patterns.Append(DocumentKindPattern(kind).Buffer());
			}
		} else {
			patterns = ImageFileFilter();
		}
		(void)::OpenFile(this, Localize(dialog->title), this, dialog->replyCode, dialog->label,
		    patterns.Buffer(), nullptr, dialog->several);
		return;
	}
	switch (code) {
	case 3142:
	case 3144:
	case 3149:
		_ImportMedia(message);
		return;
	case 3145:
	case 3146:
	case 3147:
		_ImportVector(message);
		return;
	case 3148:
		_ImportTracingImage(message);
		return;
	case 3150:
	case 3151:
		_Import3DModels(message);
		return;
	case 3154:
		for (const VD_Path& path : PathsOf(*message, nullptr))
			ImportStylesFromFile(path.Buffer(), false);
		return;
	default:
		return;
	}
}

void KovoWnd::_GeneralImport(VD_Message* message)
{
	if (!message->HasKey("path")) {
		(void)::OpenFile(this, Localize(kImportTitle), this, 3140, "Supported Files",
		    OpenDialogPattern().Buffer(), nullptr, true);
		return;
	}
	for (const ImportStep& step : PlanGeneralImport(PathsOf(*message, nullptr))) {
		VD_Message one(step.code);
		one.Set("path", step.path.Buffer());
		if (step.oneOfMany)
			one.Set("oneofmany", true);
		HandleMessage(&one);
	}
	fImportPlacement = 0;
}

void KovoWnd::_ImportMedia(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	bool several = false;
	const std::vector<VD_Path> paths = PathsOf(*message, &several);
	const int32_t code = message->fWhat;
	const bool oneOfMany
	    = (several && paths.size() > 1) || (message->HasKey("oneofmany") && message->GetBool("oneofmany"));
	document->PrepUndo(static_cast<KovoLayer*>(nullptr));
	auto* panel = dynamic_cast<MainPanel*>(Panel(mainpanel::kLayers));
	bool importedByPanel = false;
	for (const VD_Path& path : paths) {
		const VD_String major = path.MimeMajorType();
		if (code == 3149) {
			if (panel != nullptr && panel->ImportAudioFile(path.Buffer())) {
				importedByPanel = true;
				continue;
			}
			auto layer = std::make_unique<AudioLayer>();
			AudioLayer* audio = layer.get();
			InsertAboveCurrent(*document, std::move(layer));
			audio->SetName(path.FileName().Buffer());
			(void)audio->SetAudioFile(path.Buffer(), false, false);
			document->MarkModified();
			continue;
		}
		if (major != (code == 3142 ? "image" : "video"))
			continue;
		if (panel != nullptr
		    && panel->ImportFile(path.Buffer(), oneOfMany && code == 3142 ? &fImportPlacement : nullptr)) {
			importedByPanel = true;
			continue;
		}
		_AddMediaLayer(*document, path, false, true);
		document->MarkModified();
	}
	if (several && code == 3142)
		fImportPlacement = 0;
	document->RefreshCurrent();
	// Made here instead of by the Layers panel: the announcement its commands make.
	if (!importedByPanel) {
		AnnounceNewLayers(*this);
	} else {
		NotifyLayersChanged();
		SendMessage(kRedrawAll);
	}
}

void KovoWnd::_ImportVector(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	document->PrepUndo(static_cast<KovoLayer*>(nullptr));
	const bool autoScale = KovoModelState::Instance().autoScaleVectorImport;
	for (const VD_Path& path : PathsOf(*message, nullptr)) {
		// The import reports to the panel and ends it; one that did not is ended here.
		GenericProgress* progress = GenericProgress::Show(
		    Localize("/Windows/Main/ImportVectorFile=Import Vector File"), this);
		if (message->fWhat == 3145)
			document->ImportSVG(path.Buffer());
		else
			document->ImportEPS(
			    path.Buffer(), true, nullptr, false, autoScale, &GenericProgress::Update, false);
		if (progress != nullptr && GenericProgress::Current() == progress)
			GenericProgress::Update(true, 1.0f);
		document->RefreshCurrent();
	}
	AnnounceNewLayers(*this);
}

void KovoWnd::_ImportTracingImage(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	document->PrepUndo(static_cast<KovoLayer*>(nullptr));
	const VD_Path path(message->GetString("path"));
	KovoView* view = fMainLayer != nullptr ? fMainLayer->CurrentView() : nullptr;
	if (path.MimeMajorType() == "image" && view != nullptr)
		view->SetTracingImage(path.Buffer());
	NotifyLayersChanged();
	SendMessage(kRedrawAll);
}

void KovoWnd::_Import3DModels(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	document->PrepUndo(static_cast<KovoLayer*>(nullptr));
	for (const VD_Path& path : PathsOf(*message, nullptr)) {
		auto layer = std::make_unique<Mesh3DLayer>();
		layer->SetDocument(document);
		layer->SetSourceMesh(path.Buffer(), false);
		// A file without geometry makes nothing.
		if (layer->Mesh() == nullptr || layer->Mesh()->CountPoints() == 0)
			continue;
		layer->Options().fShadingMode = 1;
		layer->SetName(path.FileName().Buffer());
		Mesh3DLayer* added = layer.get();
		InsertAboveCurrent(*document, std::move(layer));
		added->SetCurFrame(0, false, false);
		added->SetCurFrame(document->CurrentFrame(), false, false);
		if (KovoModelState::Instance().autoCenterNewLayers)
			added->AlignWithCamera(document->CurrentFrame(), document, false);
		document->MarkModified();
		document->RefreshCurrent();
	}
	AnnounceNewLayers(*this);
}

void KovoWnd::_ImportAction(VD_Message* message)
{
	if (Panel(mainpanel::kActions) == nullptr)
		SendMessage(kDockActionsPanel);
	if (VD_DockingView* panel = Panel(mainpanel::kActions))
		panel->HandleMessage(message);
}

void KovoWnd::InsertAboveCurrent(KovoDoc& document, std::unique_ptr<KovoLayer> layer)
{
	KovoLayer* added = layer.get();
	KovoLayer* current = document.CurrentLayer();
	if (current != nullptr && current->Parent() != nullptr && current->Parent()->IsGroupType()) {
		static_cast<GroupLayer*>(current->Parent())
		    ->InsertLayer(std::move(layer), current, true, true);
		added->SetDocument(&document);
		document.RebuildSortedLayers();
	} else {
		document.InsertLayer(std::move(layer), current, true, true);
	}
	document.SetSelLayer(added, false, false);
}
