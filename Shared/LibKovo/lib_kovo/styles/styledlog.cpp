#include "lib_kovo/styles/styledlog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// The older text form the dialogs copy effects through carries every setting at this version.
constexpr int32_t kCopyVersion = 56;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kFieldWidth = 48;
constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

// The three inline effect slots of a style, by index: fill, second fill, line.
K_ShapeStyle* SlotEffect(const K_Style& style, int32_t slot)
{
	switch (slot) {
	case 0:
		return style.FillEffect();
	case 1:
		return style.FillEffect2();
	default:
		return style.LineEffect();
	}
}

void SetSlotEffect(K_Style& style, int32_t slot, std::unique_ptr<K_ShapeStyle> effect)
{
	switch (slot) {
	case 0:
		style.SetFillEffect(std::move(effect));
		break;
	case 1:
		style.SetFillEffect2(std::move(effect));
		break;
	default:
		style.SetLineEffect(std::move(effect));
		break;
	}
}

bool HoldsEffect(const K_Style& style, const K_ShapeStyle* effect)
{
	for (int32_t slot = 0; slot < 3; slot++) {
		if (SlotEffect(style, slot) == effect)
			return true;
	}
	return false;
}

} // namespace

int32_t StyleDlog::sRefreshMessage = 0;
bool StyleDlog::sStyleUndo = true;
bool StyleDlog::sFrameZero = false;

StyleDlog::StyleDlog(const char* title, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, K_ShapeStyle* workingCopy)
    : VD_Dialog(title, window)
    , fDocument(document)
    , fShapeColor(shapeColor)
    , fBackColor(backColor)
    , fLineWidth(lineWidth)
    , fWorkingCopy(workingCopy)
    , fPreviewImage(std::make_unique<VD_BaseImage>())
    , fScratchImage(std::make_unique<VD_BaseImage>())
{
	if (document != nullptr)
		fFileBase.Set(document->FilePath());
	if (document != nullptr && document->GetDrawingLayer() != nullptr)
		fActionName.Set(document->GetDrawingLayer()->CurrentAction());
	_TakeSnapshot();
}

StyleDlog::~StyleDlog() = default;

void StyleDlog::_TakeSnapshot()
{
	if (fSnapshotPushed || fDocument == nullptr)
		return;
	// A full stack ignores the push: the dialog then owns no snapshot and must not restore one.
	const int32_t depth = fDocument->TempStateDepth();
	fDocument->PushTempState(fDocument->GetDrawingLayer());
	fSnapshotPushed = fDocument->TempStateDepth() > depth;
}

void StyleDlog::_BringWorkingCopyToFrame()
{
	if (fWorkingCopy == nullptr)
		return;
	KovoLayer* layer = fDocument != nullptr ? fDocument->GetDrawingLayer() : nullptr;
	const int32_t frame = sFrameZero || layer == nullptr ? 0 : layer->CurFrame();
	for (int32_t i = 0; i < fWorkingCopy->CountChannels(); i++) {
		if (AnimChannel* channel = fWorkingCopy->Channel(i))
			channel->UpdateCurValue(frame, false);
	}
}

void StyleDlog::_CopyFromEdited(const K_ShapeStyle* edited)
{
	if (edited != nullptr && fWorkingCopy != nullptr)
		CopyEffect(*edited, *fWorkingCopy, fActionName.Buffer(), fFileBase.Buffer(), fDocument);
}

void StyleDlog::_CopyToEdited(K_ShapeStyle* edited)
{
	if (edited == nullptr || fWorkingCopy == nullptr)
		return;
	CopyEffect(*fWorkingCopy, *edited, fActionName.Buffer(), fFileBase.Buffer(), fDocument);
	PropagateEffect(edited, fDocument);
}

void StyleDlog::_AddLabel(VD_LayoutView* layout, const char* key)
{
	layout->AddChild(new VD_StaticText(Localize(key)), VD_View::ALIGN_LEFT, 0);
}

VD_TextControl* StyleDlog::_AddNumberField(VD_LayoutView* layout, int32_t kind)
{
	auto* field = new VD_TextControl(kFieldWidth, "", kValueChanged, kind, kFollowLeftTop);
	layout->AddChild(field, VD_View::ALIGN_LEFT, 0);
	return field;
}

VD_ColorSwatch* StyleDlog::_AddColorSwatch(VD_LayoutView* layout, rgb_color colour)
{
	auto* swatch = new VD_ColorSwatch(colour, kValueChanged, true);
	swatch->SetConstantMessages(true);
	layout->AddChild(swatch, VD_View::ALIGN_LEFT, 0);
	return swatch;
}

VD_CheckBox* StyleDlog::_AddCheckBox(VD_LayoutView* layout, const char* key)
{
	auto* box = new VD_CheckBox(Localize(key), kValueChanged, kFollowLeftTop);
	layout->AddChild(box, VD_View::ALIGN_LEFT, 0);
	return box;
}

void StyleDlog::BuildWidgets(VD_LayoutView*)
{
}

void StyleDlog::ApplyToEdited()
{
}

void StyleDlog::HandleMessage(VD_Message* message)
{
	if (message != nullptr
	    && (message->fWhat == kValueChanged || message->fWhat == kValueChangedToo)) {
		_TakeSnapshot();
		(void)OnValidate();
		UpdateValues(true);
		RenderPreview();
		if (fPreview != nullptr)
			DrawViews();
		// Without a snapshot of its own the dialog could not undo a live change: the document
		// changes at OK only.
		if (fDocument == nullptr || fSnapshotPushed)
			ApplyToEdited();
		if (sRefreshMessage != 0) {
			VD_Message refresh(sRefreshMessage);
			VD_Dialog::HandleMessage(&refresh);
		}
		return;
	}
	VD_Dialog::HandleMessage(message);
}

void StyleDlog::WillOpen()
{
	auto* layout = new VD_LayoutView(
	    1, 8, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->PushH(VD_View::ALIGN_CENTER, 8);
	layout->PushV(VD_View::ALIGN_CENTER, 8);
	fPreview = new VD_PadView(kPreviewSize, kPreviewSize, 0);
	layout->AddChild(fPreview, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->AddChild(new VD_PadView(24, 8, 0), VD_View::ALIGN_CENTER, 0);
	BuildWidgets(layout);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonWidth, true);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonWidth, false);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
	(void)fPreviewImage->Allocate(kPreviewSize, kPreviewSize, 32);
	(void)fScratchImage->Allocate(kPreviewSize, kPreviewSize, 32);
}

void StyleDlog::RenderPreview()
{
	_TakeSnapshot();
	if (fPreviewImage->Allocate(kPreviewSize, kPreviewSize, 32) != 0
	    || fScratchImage->Allocate(kPreviewSize, kPreviewSize, 32) != 0)
		return;
	VD_PixelBuffer& image = *fPreviewImage->Buffer();
	const float n = float(kPreviewSize - 1);
	const float c = (n - 63.0f + fLineWidth) / (n + 1.0f);
	VD_Rect inset(kPreviewInset, kPreviewInset, kPreviewSize - 1 - kPreviewInset,
	    kPreviewSize - 1 - kPreviewInset);

	XGraphics graphics(&image);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.SetSmoothing(true);
	graphics.SetHighQuality(true);
	graphics.BeginDraw();
	image.Fill(rgb_color {0, 0, 0, 255});
	graphics.SetColor(255, 255, 255, 255);
	// The sample spans -c .. c about the centre, which the view puts on the inset rectangle.
	const float radius = c;
	if (fLineWidth < 1e-6f) {
		graphics.FillCircle(VD_Vector2(0.0f, 0.0f), radius);
	} else {
		// An ellipse of four curves from side middle to side middle, stroked at the width.
		const float k = radius * 9.0f / 16.0f;
		const VD_Vector2 curves[4][4] = {
		    {{radius, 0.0f}, {radius, k}, {k, radius}, {0.0f, radius}},
		    {{0.0f, radius}, {-k, radius}, {-radius, k}, {-radius, 0.0f}},
		    {{-radius, 0.0f}, {-radius, -k}, {-k, -radius}, {0.0f, -radius}},
		    {{0.0f, -radius}, {k, -radius}, {radius, -k}, {radius, 0.0f}},
		};
		// Stroke widths are in target pixels, as the line width is.
		const float width = fLineWidth;
		for (const auto& curve : curves) {
			for (int32_t s = 0; s < 16; s++) {
				const auto at = [&](float t) {
					const float u = 1.0f - t;
					return VD_Vector2(u * u * u * curve[0].x + 3 * u * u * t * curve[1].x
					        + 3 * u * t * t * curve[2].x + t * t * t * curve[3].x,
					    u * u * u * curve[0].y + 3 * u * u * t * curve[1].y
					        + 3 * u * t * t * curve[2].y + t * t * t * curve[3].y);
				};
				const VD_Vector2 a = at(float(s) / 16.0f);
				const VD_Vector2 b = at(float(s + 1) / 16.0f);
				graphics.VD_Graphics::DrawFatLine(width, a.x, a.y, b.x, b.y);
			}
		}
	}
	// The white-on-black sample becomes the shape: its colour, the sample's red as alpha.
	for (int32_t y = 0; y < image.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(image.data + ptrdiff_t(y) * image.rowBytes);
		for (int32_t x = 0; x < image.width; x++) {
			const uint32_t alpha = (row[x] >> 16) & 0xFF;
			row[x] = alpha << 24 | uint32_t(fShapeColor.r) << 16 | uint32_t(fShapeColor.g) << 8
			    | fShapeColor.b;
		}
	}
	if (fWorkingCopy != nullptr) {
		const int32_t grow = fLineWidth < 1e-6f ? 1 : (int32_t(fLineWidth) + 1) / 2 + 1;
		const VD_Rect area(
		    inset.left - grow, inset.top - grow, inset.right + grow, inset.bottom + grow);
		VD_BBox bounds;
		bounds.fEmpty = false;
		bounds.fMin = VD_Vector3(-c, -c, 0.0f);
		bounds.fMax = VD_Vector3(c, c, 0.0f);
		VD_PixelBuffer region;
		if (image.SubBuffer(area, region, true) == 0) {
			fWorkingCopy->Draw(graphics, region, area, bounds, *fScratchImage->Buffer(),
			    fDocument, nullptr, 1.0f, nullptr, true, nullptr);
		}
	}
	image.RemapAlpha(0, 255, fShapeColor.a);
}

void StyleDlog::_DrawPreviewBevel()
{
	// The bevel lies outside the pad, where only the outermost view of the dialog can draw.
	VD_View* holder = fPreview;
	while (holder->Parent() != nullptr)
		holder = holder->Parent();
	if (holder == fPreview)
		return;
	VD_Graphics* graphics = holder->GetGraphics();
	if (graphics == nullptr)
		return;
	const VD_Rect pad = fPreview->GetLayerFrame();
	const VD_Rect origin = holder->GetLayerFrame();
	const VD_Rect r(pad.left - origin.left - 2, pad.top - origin.top - 2,
	    pad.right - origin.left + 2, pad.bottom - origin.top + 2);
	const float l = float(r.left + 1);
	const float t = float(r.top + 1);
	const float rt = float(r.right - 1);
	const float b = float(r.bottom - 1);
	graphics->SetSmoothing(false);
	graphics->SetPenWidth(1);
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(l, t, rt, t);
	graphics->DrawLine(l, t, l, b);
	graphics->SetColor(VD_ThemeColors::WidgetHighlight);
	graphics->DrawLine(l, b, rt, b);
	graphics->DrawLine(rt, t, rt, b);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(r);
	graphics->EndDraw();
}

void StyleDlog::DrawViews()
{
	VD_Dialog::DrawViews();
	if (fPreview == nullptr)
		return;
	_DrawPreviewBevel();
	if (fPreviewImage->Buffer()->data == nullptr)
		RenderPreview();
	VD_PixelBuffer* pad = fPreview->GetPixelBuffer();
	if (pad == nullptr || pad->data == nullptr || pad->depth != 32)
		return;
	pad->Fill(fBackColor);
	if (pad->width == kPreviewSize && pad->height == kPreviewSize)
		fPreviewImage->Buffer()->CompositeOnto(*pad, 0, 0, false);
	else
		fPreviewImage->Buffer()->CompositeScaledOnto(
		    *pad, 0, 0, pad->width, pad->height, true, false);
}

void StyleDlog::Ended(int32_t result)
{
	if (result == MSG_OK) {
		if (fDocument != nullptr) {
			fDocument->MarkModified();
			if (sStyleUndo) {
				if (fSnapshotPushed)
					fDocument->CommitTempState();
				else
					fDocument->PrepUndo(fDocument->GetDrawingLayer());
			} else if (fSnapshotPushed) {
				fDocument->DiscardTempState();
			}
			fSnapshotPushed = false;
		}
		ApplyToEdited();
	} else if (result == MSG_CANCEL && fSnapshotPushed && fDocument != nullptr) {
		fDocument->RestoreTempState(false);
		fSnapshotPushed = false;
	}
	VD_Dialog::Ended(result);
}

void StyleDlog::PropagateEffect(K_ShapeStyle* effect, KovoDoc* document)
{
	if (effect == nullptr || document == nullptr)
		return;
	KovoLayer* layer = document->GetDrawingLayer();
	if (layer == nullptr || layer->LayerType() != 1)
		return;
	K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
	if (mesh == nullptr)
		return;
	int32_t slot = -1;
	for (int32_t i = 0; i < mesh->CountShapes() && slot < 0; i++) {
		const K_Style& style = mesh->Shape(i)->fMyStyle;
		for (int32_t s = 0; s < 3 && slot < 0; s++) {
			if (SlotEffect(style, s) == effect)
				slot = s;
		}
	}
	// An effect of a named style is held by no shape's own style.
	if (slot < 0)
		return;
	for (int32_t i = 0; i < mesh->CountShapes(); i++) {
		K_Shape* shape = mesh->Shape(i);
		if (!shape->fSelected || HoldsEffect(shape->fMyStyle, effect))
			continue;
		SetSlotEffect(shape->fMyStyle, slot, std::unique_ptr<K_ShapeStyle>(effect->Clone()));
	}
}

void StyleDlog::CopyEffect(const K_ShapeStyle& source, K_ShapeStyle& destination,
    const char* actionName, const char* fileBase, KovoDoc* document)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(kCopyVersion);
	K_EffectContext writing;
	writing.fileBase = fileBase;
	writing.document = document;
	source.WriteLegacy(stream, writing);
	const std::string text(stream.Data(), size_t(stream.Size()));
	VD_MemStream reading;
	if (text.empty() || reading.OpenForReading(text.data(), int32_t(text.size())) != 0)
		return;
	reading.SetVersion(kCopyVersion);
	K_EffectContext context = writing;
	context.actionName = actionName;
	(void)destination.ReadLegacy(reading, context);
}
