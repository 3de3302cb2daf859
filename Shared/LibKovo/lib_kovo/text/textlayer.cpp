#include "lib_kovo/text/textlayer.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr char kUnnamedText[] = "/Layers/TextLayer/TextLayer=(Text Layer)";
// TextSize is a percentage of the glyphs' default outline scale, 1/4096.
constexpr float kTextSizeToScale = 1.0f / 4096.0f / 100.0f;

} // namespace

TextLayer::TextLayer()
    : fMeshLayer(std::make_unique<MeshLayer>())
    , fSettings(KovoModelState::Instance().insertText)
{
	fSettings.Font = 0;
	_LinkMeshLayer();
}

TextLayer::TextLayer(const TextLayer& other)
    : KovoLayer(other)
    , fSettings(other.fSettings)
    , fEmScaled(other.fEmScaled)
{
	std::unique_ptr<KovoLayer> copy = other.fMeshLayer->Clone();
	fMeshLayer.reset(static_cast<MeshLayer*>(copy.release()));
	_LinkMeshLayer();
}

TextLayer::~TextLayer() = default;

const char* TextLayer::ClassName() const
{
	return "TextLayer";
}

bool TextLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "TextLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> TextLayer::Clone() const
{
	return std::make_unique<TextLayer>(*this);
}

int32_t TextLayer::LayerType() const
{
	return LT_TEXT;
}

K_Mesh* TextLayer::TextMesh() const
{
	return fMeshLayer->Mesh();
}

void TextLayer::_LinkMeshLayer()
{
	fMeshLayer->SetDocument(fDocument);
	fMeshLayer->SetOwnerLayer(this);
}

void TextLayer::SetTextParams(const InsertTextParams* params)
{
	if (params == nullptr)
		return;
	if (!_SameSize(*params))
		fEmScaled = true;
	fSettings = *params;
	fMeshLayer->Mesh()->Clear();
	_DropPictures();
	fWebImagePath.Set("");
}

bool TextLayer::_SameSize(const InsertTextParams& params) const
{
	// 0 stands for 100 %.
	const auto percent = [](int32_t size) { return size == 0 ? 100 : size; };
	return params.Text.Equals(fSettings.Text) && params.FontName.Equals(fSettings.FontName)
	    && percent(params.TextSize) == percent(fSettings.TextSize);
}

void TextLayer::_DropPictures()
{
	// OpenGL views draw the inner vector layer from its own cached picture of the old text.
	fMeshLayer->FreeCachedImage();
	FreeCachedImage();
	ReleaseCachedTexture();
}

void TextLayer::SetInheritedStyles(const char* style1, const char* style2)
{
	if (style1 != nullptr)
		fSettings.InheritedStyle1.Set(style1);
	if (style2 != nullptr)
		fSettings.InheritedStyle2.Set(style2);
}

std::unique_ptr<MeshLayer> TextLayer::CopyAsVectorLayer() const
{
	std::unique_ptr<KovoLayer> copy = fMeshLayer->Clone();
	std::unique_ptr<MeshLayer> layer(static_cast<MeshLayer*>(copy.release()));
	layer->SetOwnerLayer(nullptr);
	layer->SetName(Name());
	return layer;
}

void TextLayer::BuildTextMesh()
{
	_LinkMeshLayer();
	K_Mesh* mesh = fMeshLayer->Mesh();
	if (mesh == nullptr || mesh->CountPoints() > 0 || fDocument == nullptr
	    || fSettings.Text.IsEmpty())
		return;

	const float scale = fSettings.TextSize == 0
	    ? -1.0f
	    : static_cast<float>(fSettings.TextSize) * kTextSizeToScale;
	ShapeBuilder builder(mesh, 0, scale);
	builder.SetEmScaled(fEmScaled);
	VD_BBox region;
	region.Clear();
	const bool balloon = fSettings.LoadBalloon(mesh, region);
	const int32_t balloonShapes = mesh->CountShapes();
	const int32_t balloonPoints = mesh->CountPoints();
	fSettings.OneFill = false;
	builder.AddText(fSettings, fDocument->Height(), 0, nullptr);

	K_Style* inherited1 = fDocument->Style(fSettings.InheritedStyle1.Buffer());
	K_Style* inherited2 = fDocument->Style(fSettings.InheritedStyle2.Buffer());
	for (int32_t s = balloonShapes; s < mesh->CountShapes(); s++) {
		K_Shape* shape = mesh->Shape(s);
		K_Style& style = shape->fMyStyle;
		style.fFillCol.SetValue(0, fSettings.FillCol);
		style.fLineCol.SetValue(0, fSettings.LineCol);
		style.fLineWidth = fSettings.LineWidth;
		style.fBrushName.Set("");
		style.ForgetBrush();
		style.DeleteEffects();
		shape->fInheritedStyleName.Set(fSettings.InheritedStyle1);
		shape->fInheritedStyleName2.Set(fSettings.InheritedStyle2);
		shape->fInheritedStyle = fSettings.InheritedStyle1.IsEmpty() ? nullptr : inherited1;
		shape->fInheritedStyle2 = fSettings.InheritedStyle2.IsEmpty() ? nullptr : inherited2;
	}
	if (balloon && mesh->CountShapes() > balloonShapes)
		fSettings.FitBalloonToText(mesh, 0, balloonPoints, region);

	// The text and its balloon are centred on the layer's origin.
	float minX = 1000000.0f;
	float minY = 1000000.0f;
	float maxX = -1000000.0f;
	float maxY = -1000000.0f;
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		const VD_Vector2& p = mesh->Point(i)->fPos;
		minX = std::min(minX, p.x);
		minY = std::min(minY, p.y);
		maxX = std::max(maxX, p.x);
		maxY = std::max(maxY, p.y);
	}
	const VD_Vector2 centre((maxX + minX) * 0.5f, (maxY + minY) * 0.5f);
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		K_Point* point = mesh->Point(i);
		point->fPos = VD_Vector2(point->fPos.x - centre.x, point->fPos.y - centre.y);
		point->fAnimPos.SetValue(0, point->fPos);
	}
}

void TextLayer::SetDocument(KovoDoc* document)
{
	KovoLayer::SetDocument(document);
	_LinkMeshLayer();
}

const char* TextLayer::Name() const
{
	// The name always follows the text; the storage is the layer's own name field.
	VD_String& name = const_cast<TextLayer*>(this)->fName;
	name.Set(fSettings.Text);
	name.RemoveChar('"');
	if (name.IsEmpty())
		name.Set(Localize(kUnnamedText));
	name.Replace("\n", " ");
	return name.Buffer();
}

void TextLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	RunLayerScript(fDocument);
}

void TextLayer::Bounds(VD_BBox& bounds) const
{
	fMeshLayer->Bounds(bounds);
}

void TextLayer::ListFontNames(VD_StringList& list) const
{
	if (!fSettings.FontName.IsEmpty() && list.IndexOf(fSettings.FontName.Buffer()) < 0)
		list.Append(fSettings.FontName.Buffer());
}

void TextLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto node = [this](const char* type) {
		auto message = std::make_unique<VD_Message>();
		message->Set("NodeType", type);
		message->Set("LayerType", "11");
		message->Set("BranchName", Name());
		return message;
	};
	tree.push_back(node("LStart"));
	KovoLayer::AddToLayerTree(tree);
	tree.push_back(node("LEnd"));
}

int32_t TextLayer::CountDrawPasses() const
{
	// Building fills the cache the drawing needs; the layer's settings do not change.
	const_cast<TextLayer*>(this)->BuildTextMesh();
	return fMeshLayer->CountDrawPasses();
}

void TextLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	BuildTextMesh();
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	fMeshLayer->SetMaskingMode(MaskingMode());
	fMeshLayer->SetMaskExpansion(MaskExpansion());
	fMeshLayer->DrawPass(document, graphics, target, scratch, pass, settings);
	graphics.Pop();
}

void TextLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (mode == 8 || mode == 9)
		return;
	RunLayerScript(document);
	BuildTextMesh();
	fMeshLayer->SetMaskingMode(MaskingMode());
	fMeshLayer->SetMaskExpansion(MaskExpansion());
	ReleaseCachedTexture();

	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	VD_Matrix transform;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), transform, document);
	graphics.ApplyMatrix(transform);
	if (fMeshLayer->Mesh()->CountShapes() > 0)
		fMeshLayer->DrawOverlay(
		    document, graphics, buffer, mode, currentLayer, viewState, settings);
	if (mode == 2 && ConstructionCurvesOn(currentLayer)) {
		const bool smoothing = graphics.Smoothing();
		graphics.SetSmoothing(true);
		const uint8_t* colour = KovoModelState::Instance().inactiveColor;
		graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
		graphics.DrawAxisArrows(0.0f, 0.0f);
		graphics.SetSmoothing(smoothing);
	}
	graphics.Pop();
}

bool TextLayer::SupportsExportPass(int32_t kind) const
{
	return kind == kExportWebAnimation || kind == MeshLayer::kPassFBX
	    || kind == MeshLayer::kPassSVG;
}

void TextLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (kind == kExportWebAnimation)
		_WriteWebBlock(stream, options);
	else if (kind == MeshLayer::kPassFBX)
		ExportFBX(options);
	else if (kind == MeshLayer::kPassSVG)
		fMeshLayer->ExportPass(stream, kind, options);
}
