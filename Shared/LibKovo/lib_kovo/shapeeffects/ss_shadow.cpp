#include "lib_kovo/shapeeffects/ss_shadow.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_shadowdlog.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"

namespace {

// The shadow falls away from the light: half a turn from the light's angle.
constexpr float kHalfTurn = 3.1415927f;
const rgb_color kDefaultShadowColor = {0, 0, 0, 96};

} // namespace

SS_Shadow::SS_Shadow()
    : SS_Shadow(kDefaultAngle, kDefaultOffset, kDefaultBlur, kDefaultShadowColor)
{
}

SS_Shadow::SS_Shadow(float angle, float offset, float blur, rgb_color color)
    : K_OffsetCopyStyle(angle, offset, blur, color)
{
}

SS_Shadow::SS_Shadow(const SS_Shadow& other)
    : K_OffsetCopyStyle(other)
{
}

SS_Shadow::~SS_Shadow() = default;

K_ShapeStyle* SS_Shadow::Clone() const
{
	return new SS_Shadow(*this);
}

void SS_Shadow::Draw(VD_Graphics& graphics, VD_PixelBuffer&, VD_Rect area, const VD_BBox&,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape*, bool,
    VD_BaseImage*)
{
	VD_PixelBuffer shadow;
	VD_PixelBuffer part;
	float height = 0.0f;
	if (!_CopyShifted(graphics, area, scratch, document, layer, scale, 0.0f, kHalfTurn, shadow,
	        part, height))
		return;
	// The blur and the hardening work on the uncovered part: the area's edges repeat as
	// uncovered, and the ramp acts on the inverted coverage.
	shadow.InvertAlpha();
	_BlurCopy(shadow, height, scale, true);
	_Colour(shadow, fColor.CurRGB());
	shadow.CompositeBehind(part, 0, 0);
}

void SS_Shadow::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Shadow");
	_WriteChannelsJSON(writer);
	writer.Bool("threshold", fThreshold);
	writer.EndObject();
}

bool SS_Shadow::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	_ReadChannelsJSON(reader);
	reader.GetBool("threshold", fThreshold, false);
	_ActivateAction(context);
	_ForgetFrame();
	return true;
}

void SS_Shadow::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	if (_WriteChannelsLegacy(stream))
		_WriteThresholdLegacy(stream);
}

bool SS_Shadow::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	_ForgetFrame();
	if (!_ReadChannelsLegacy(stream) || !_ReadThresholdLegacy(stream))
		return false;
	_ActivateAction(context);
	return true;
}

void SS_Shadow::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_ShadowDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterShadowEffect()
{
	SetShapeEffectCreator(SS_Shadow::kTypeID, []() -> K_ShapeStyle* { return new SS_Shadow(); });
}
