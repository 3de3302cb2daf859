// Draw > Insert Text: the text dialog, then the text as a new text layer or as shapes laid out
// into the drawing layer's mesh, selected and centred on the layer's origin.
#include "dialogs/document/genericprogress.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/jsonclipboard.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "mainlayer/mainlayerdialogs.h"
#include "scripting/interface/insertedtext.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "mainwindow/mainpanel.h"

namespace {

// The curve tolerance is the text size setting over this.
constexpr float kTextSizeScale = 409600.0f;

// The progress panel over the window while the text is laid out; the layout reports to it
// through GenericProgress::Update, and the scope ends it when the layout did not.
class ProgressShown {
public:
	ProgressShown(const char* text, VD_Wnd* window)
	    : fPanel(GenericProgress::Show(text, window))
	{
	}
	~ProgressShown()
	{
		if (fPanel != nullptr && GenericProgress::Current() == fPanel)
			GenericProgress::Update(true, 1.0f);
	}
	ProgressShown(const ProgressShown&) = delete;
	ProgressShown& operator=(const ProgressShown&) = delete;

private:
	GenericProgress* fPanel;
};

// Gives up this thread's hold of the window's mutex for the scope, so that the window's other
// users are not kept waiting by a long layout.
class WindowReleased {
public:
	explicit WindowReleased(VD_Wnd* window)
	    : fWindow(window)
	    , fReleased(window != nullptr && window->Unlock())
	{
	}
	~WindowReleased()
	{
		if (fReleased)
			(void)fWindow->Lock(-1);
	}
	WindowReleased(const WindowReleased&) = delete;
	WindowReleased& operator=(const WindowReleased&) = delete;

private:
	VD_Wnd* fWindow;
	bool fReleased;
};

} // namespace

// The balloon loads into a mesh of its own, which it replaces, so that the drawing already in
// the target stays.
VD_BBox MainLayer::AppendTextBalloon(
    const InsertTextParams& settings, K_Mesh& mesh, KovoDoc& document)
{
	VD_BBox region;
	K_Mesh balloon;
	if (!settings.LoadBalloon(&balloon, region))
		return VD_BBox();
	JSONClipboard buffer;
	buffer.Write([&](KovoDocWriter& writer) {
		clipboardpayload::WriteMesh(writer, balloon, {}, &document);
	});
	const int32_t interpretation = mesh.fCurveInterpretation;
	const int32_t before = mesh.CountPoints();
	(void)buffer.Read([&](KovoDocReader& reader) {
		return clipboardpayload::ReadMesh(reader, mesh, &document);
	});
	mesh.fCurveInterpretation = interpretation;
	return mesh.CountPoints() > before ? region : VD_BBox();
}

void MainLayer::_InsertTextCommand(int32_t, const CommandContext& context)
{
	KovoDoc* document = context.document;
	if (document == nullptr)
		return;
	_EndLayerRename();
	_StopFirst();

	// Without a mesh to draw into the dialog offers only a new text layer.
	const bool vectorLayer = context.layer != nullptr && context.layer->LayerType() == LT_VECTOR;
	mainlayerdialog::Request request;
	request.document = document;
	request.window = Window();
	request.flags
	    = context.mesh == nullptr && !vectorLayer ? mainlayerdialog::kTextLayerOnly : 0;
	VD_Dialog* dialog = mainlayerdialog::Make(mainlayerdialog::kInsertText, request);
	if (dialog == nullptr || RunDialog(dialog) != VD_Dialog::MSG_OK)
		return;
	// The dialog ran modally: what is current is read again.
	const CommandContext now = _CurrentContext();
	if (now.document != document)
		return;

	KovoLayer* target = nullptr;
	if (now.mesh != nullptr)
		target = now.drawingLayer;
	else if (now.layer != nullptr && now.layer->LayerType() == LT_VECTOR)
		target = now.layer;
	const InsertTextParams& settings = KovoModelState::Instance().insertText;
	if (settings.MakeLayer || target == nullptr) {
		_InsertTextLayer(*document);
		return;
	}
	_InsertTextShapes(now, *target);
}

void MainLayer::_EndLayerRename()
{
	if (auto* panel = dynamic_cast<MainPanel*>(WindowPanel(mainpanel::kLayers)))
		panel->EndRenameEditing();
}

void MainLayer::_InsertTextLayer(KovoDoc& document)
{
	ScriptInterface si(&document, nullptr);
	auto* layer = dynamic_cast<TextLayer*>(si.CreateNewLayer(LT_TEXT, true));
	if (layer == nullptr)
		return;
	layer->SetTextParams(&KovoModelState::Instance().insertText);
	document.SetSelLayer(layer, false, false);
	document.MarkModified();
	SendMessage(kCurrentLayerChanged);
	SendMessage(kPanelsUpdate);
	SendMessage(kRedrawAll);
}

void MainLayer::_InsertTextShapes(const CommandContext& context, KovoLayer& target)
{
	KovoDoc& document = *context.document;
	K_Mesh& mesh = *static_cast<MeshLayer&>(target).Mesh();
	if (ScriptInterface::CheckIfLocked(&target, true))
		return;
	const InsertTextParams& settings = KovoModelState::Instance().insertText;
	const int32_t firstPoint = mesh.CountPoints();
	// Keys go into the layer's own time.
	const int32_t frame = _LayerFrame(context, &target);
	const float tolerance = settings.TextSize != 0
	    ? static_cast<float>(settings.TextSize) / kTextSizeScale
	    : -1.0f;
	ShapeBuilder builder(&mesh, frame, tolerance);
	{
		ProgressShown progress(Localize("/Windows/MainLayer/InsertText=Insert Text"), Window());
		document.PrepUndo(&target, false);
		document.MarkModified();
		_RedrawAll();
		WindowReleased released(Window());

		VD_BBox region = AppendTextBalloon(settings, mesh, document);
		const int32_t balloonPoints = mesh.CountPoints() - firstPoint;
		const int32_t firstShape = mesh.CountShapes();
		builder.AddText(settings, document.Height(), 0, &GenericProgress::Update);
		if (balloonPoints > 0)
			settings.FitBalloonToText(&mesh, firstPoint, balloonPoints, region);
		FinishInsertedText(mesh, settings, firstShape, firstPoint, frame, true);
		K_Style* fillStyle = settings.InheritedStyle1.IsEmpty()
		    ? nullptr
		    : document.Style(settings.InheritedStyle1.Buffer());
		K_Style* lineStyle = settings.InheritedStyle2.IsEmpty()
		    ? nullptr
		    : document.Style(settings.InheritedStyle2.Buffer());
		for (int32_t s = firstShape; s < mesh.CountShapes(); s++) {
			K_Shape* shape = mesh.Shape(s);
			shape->fInheritedStyleName = settings.InheritedStyle1;
			shape->fInheritedStyleName2 = settings.InheritedStyle2;
			shape->fInheritedStyle = fillStyle;
			shape->fInheritedStyle2 = lineStyle;
		}
	}
	document.Refresh(document.CurFrame(), true, false);
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}
