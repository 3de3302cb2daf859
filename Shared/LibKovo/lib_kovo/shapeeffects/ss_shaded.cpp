#include "lib_kovo/shapeeffects/ss_shaded.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_shadeddlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"

namespace {

// The older text form held plain numbers and a colour instead of channels before this version.
constexpr int32_t kFirstChannelVersion = 16;
// The copy always moves at least one pixel, so a shade shows on the far side.
constexpr float kMinOffsetPixels = 1.0f;
// The editing view fades layers other than the current one.
constexpr uint32_t kFadeUnselectedLayers = 0x1000;
const rgb_color kDefaultShadeColor = {0, 0, 0, 128};

} // namespace

SS_Shaded::SS_Shaded()
    : SS_Shaded(kDefaultAngle, kDefaultOffset, kDefaultBlur, kDefaultShadeColor)
{
}

SS_Shaded::SS_Shaded(float angle, float offset, float blur, rgb_color color)
    : K_OffsetCopyStyle(angle, offset, blur, color)
{
}

SS_Shaded::SS_Shaded(const SS_Shaded& other)
    : K_OffsetCopyStyle(other)
    , fShadowOnly(other.fShadowOnly)
{
}

SS_Shaded::~SS_Shaded() = default;

K_ShapeStyle* SS_Shaded::Clone() const
{
	return new SS_Shaded(*this);
}

void SS_Shaded::Draw(VD_Graphics& graphics, VD_PixelBuffer&, VD_Rect area, const VD_BBox&,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape*,
    bool rendering, VD_BaseImage*)
{
	VD_PixelBuffer shade;
	VD_PixelBuffer part;
	float height = 0.0f;
	if (!_CopyShifted(graphics, area, scratch, document, layer, scale, kMinOffsetPixels, 0.0f,
	        shade, part, height))
		return;
	_BlurCopy(shade, height, scale, rendering);

	rgb_color colour = fColor.CurRGB();
	const KovoModelState& state = KovoModelState::Instance();
	if (!rendering && (state.DrawQualityFlags() & kFadeUnselectedLayers) != 0
	    && layer != nullptr && document != nullptr && !document->IsLayerSelectedDeep(layer)) {
		// Layers other than the current one show grey, a quarter of the way to the background.
		const int32_t grey = std::clamp(
		    EffectRound(float(int32_t(colour.r) + colour.g + colour.b) / 3.0f), 0, 255);
		const uint8_t g = uint8_t(grey);
		const rgb_color faded
		    = VD_ColorOps::BlendColors(0.25f, rgb_color {g, g, g, colour.a}, state.viewBackColor);
		colour.r = faded.r;
		colour.g = faded.g;
		colour.b = faded.b;
	}
	_Colour(shade, colour);
	if (!rendering)
		shade.CompositeAtop(part, 0, 0);
	else if (fShadowOnly)
		shade.CopyLowerAlpha(part, 0, 0);
	else
		shade.CompositeOnto(part, 0, 0, false);
}

void SS_Shaded::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Shaded");
	_WriteChannelsJSON(writer);
	writer.Bool("shadow_only", fShadowOnly);
	writer.Bool("threshold", fThreshold);
	writer.EndObject();
}

bool SS_Shaded::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	_ReadChannelsJSON(reader);
	reader.GetBool("shadow_only", fShadowOnly, false);
	reader.GetBool("threshold", fThreshold, false);
	_ActivateAction(context);
	_ForgetFrame();
	return true;
}

void SS_Shaded::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	if (!_WriteChannelsLegacy(stream))
		return;
	stream.WriteBool(fShadowOnly);
	stream.WriteSpace();
	_WriteThresholdLegacy(stream);
}

bool SS_Shaded::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	_ForgetFrame();
	if (stream.Version() < kFirstChannelVersion) {
		float angle = 0.0f;
		float offset = 0.0f;
		float blur = 0.0f;
		rgb_color colour {};
		if (!stream.ReadFloat(angle) || !stream.ReadFloat(offset) || !stream.ReadFloat(blur)
		    || !stream.ReadColor(colour))
			return false;
		fAngle.SetValue(0, angle);
		fOffset.SetValue(0, offset);
		fBlur.SetValue(0, blur);
		fColor.SetValue(0, colour);
	} else if (!_ReadChannelsLegacy(stream)) {
		return false;
	}
	if (!stream.ReadBool(fShadowOnly) || !_ReadThresholdLegacy(stream))
		return false;
	_ActivateAction(context);
	return true;
}

void SS_Shaded::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_ShadedDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterShadedEffect()
{
	SetShapeEffectCreator(SS_Shaded::kTypeID, []() -> K_ShapeStyle* { return new SS_Shaded(); });
}
