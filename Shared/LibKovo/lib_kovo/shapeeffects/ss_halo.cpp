#include "lib_kovo/shapeeffects/ss_halo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/shapeeffects/halominimum_p.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_halodlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The older text form held plain numbers and a colour instead of channels before this version.
constexpr int32_t kSsHaloFirstChannelVersion = 16;
constexpr float kSsHaloNoBlur = 1e-6f;
const rgb_color kDefaultHaloColor = {255, 255, 0, 255};

bool HaloActionGiven(const K_EffectContext& context)
{
	return context.actionName != nullptr && context.actionName[0] != '\0';
}

} // namespace

SS_Halo::SS_Halo()
    : SS_Halo(kDefaultHaloRadius, kDefaultBlurRadius, kDefaultHaloColor, false)
{
}

SS_Halo::SS_Halo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly)
    : fHaloRadius(haloRadius)
    , fBlurRadius(blurRadius)
    , fHaloColor(AnimColor::FromRGB(color))
    , fHaloOnly(haloOnly)
{
}

SS_Halo::SS_Halo(const SS_Halo& other)
    : K_ShapeStyle(other)
    , fHaloRadius(other.fHaloRadius)
    , fBlurRadius(other.fBlurRadius)
    , fHaloColor(other.fHaloColor)
    , fHaloOnly(other.fHaloOnly)
{
}

SS_Halo::~SS_Halo() = default;

K_ShapeStyle* SS_Halo::Clone() const
{
	return new SS_Halo(*this);
}

AnimChannel* SS_Halo::Channel(int32_t index)
{
	switch (index) {
	case 0:
		return &fHaloRadius;
	case 1:
		return &fBlurRadius;
	case 2:
		return &fHaloColor;
	default:
		return nullptr;
	}
}

void SS_Halo::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	fHaloRadius.UpdateCurValue(frame, includeMuted);
	fBlurRadius.UpdateCurValue(frame, includeMuted);
	fHaloColor.UpdateCurValue(frame, includeMuted);
	fLastFrame = frame;
}

void SS_Halo::Draw(VD_Graphics&, VD_PixelBuffer& region, VD_Rect, const VD_BBox&,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape*, bool,
    VD_BaseImage*)
{
	if (layer != nullptr)
		SetCurFrame(layer->CurFrame(), false);
	region.EnsureRowBytes();
	scratch.EnsureRowBytes();
	if (region.data == nullptr || region.depth != 32 || region.width <= 0 || region.height <= 0
	    || scratch.data == nullptr || scratch.depth != 32 || scratch.width < region.width
	    || scratch.height < region.height)
		return;
	const float height = EffectDocumentHeight(document);
	const int32_t radius
	    = std::clamp(EffectRound(height * fHaloRadius.CurValue() * scale), 0, 1 << 20);
	const float sigma = height * fBlurRadius.CurValue() * scale;
	const bool blurs = sigma >= kSsHaloNoBlur;
	const rgb_color colour = fHaloColor.CurRGB();

	// The halo covers all of scratch, and beyond region it is opaque (no square fits there), so
	// only the part a blur reaches from region needs building: where scratch ends first, that part
	// is scratch's own edge, which the blur repeats as it would over the whole of scratch.
	const int32_t reach = blurs ? std::max(1 + int32_t(2.0f * std::min(sigma, 1e6f)), 2) : 0;
	VD_PixelBuffer halo = scratch;
	halo.width = int32_t(std::min<int64_t>(scratch.width, int64_t(region.width) + reach));
	halo.height = int32_t(std::min<int64_t>(scratch.height, int64_t(region.height) + reach));
	halo.hiRes = nullptr;

	std::vector<uint8_t> least(size_t(region.width) * size_t(region.height));
	SquareMinimumAlpha(region, radius, least.data(), size_t(region.width));
	const uint32_t rgb = uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
	for (int32_t y = 0; y < halo.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(halo.data + ptrdiff_t(y) * halo.rowBytes);
		const uint8_t* inset
		    = y < region.height ? least.data() + size_t(y) * size_t(region.width) : nullptr;
		for (int32_t x = 0; x < halo.width; x++) {
			const uint32_t m = inset != nullptr && x < region.width ? inset[x] : 0u;
			row[x] = (255u - m) << 24 | rgb;
		}
	}
	if (colour.a < 255)
		halo.RemapAlpha(0, 255, colour.a);
	if (blurs)
		halo.GaussianBlurAlpha(sigma);
	if (fHaloOnly)
		halo.CopyLowerAlpha(region, 0, 0);
	else
		halo.CompositeOnto(region, 0, 0, false);
}

void SS_Halo::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Halo");
	writer.Key("halo_radius");
	fHaloRadius.WriteJSON(writer, true, false);
	writer.Key("blur_radius");
	fBlurRadius.WriteJSON(writer, true, false);
	writer.Key("halo_color");
	fHaloColor.WriteJSON(writer, true, false);
	writer.Bool("halo_only", fHaloOnly);
	writer.EndObject();
}

bool SS_Halo::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	reader.WithObjectMember(
	    "halo_radius", [&] { return fHaloRadius.ReadJSON(reader, false, false); });
	reader.WithObjectMember(
	    "blur_radius", [&] { return fBlurRadius.ReadJSON(reader, false, false); });
	reader.WithObjectMember(
	    "halo_color", [&] { return fHaloColor.ReadJSON(reader, false, false); });
	reader.GetBool("halo_only", fHaloOnly, false);
	if (HaloActionGiven(context)) {
		fHaloRadius.ActivateAction(context.actionName);
		fBlurRadius.ActivateAction(context.actionName);
		fHaloColor.ActivateAction(context.actionName);
	}
	fLastFrame = -1;
	return true;
}

void SS_Halo::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	const auto separate = [&] {
		stream.WriteTab();
		stream.WriteTab();
		return !stream.HasWriteError();
	};
	fHaloRadius.WriteLegacy(stream, true, false);
	if (!separate())
		return;
	// The effect's own values stay as they are: only the written copy is in the older unit.
	if (stream.Version() == kLegacyBlurUnitVersion) {
		AnimVal legacy(fBlurRadius);
		legacy.ConvertBlurToLegacy(BlurRadiusToLegacy);
		legacy.WriteLegacy(stream, true, false);
	} else {
		fBlurRadius.WriteLegacy(stream, true, false);
	}
	if (!separate())
		return;
	fHaloColor.WriteLegacy(stream, true, false);
	if (!separate())
		return;
	stream.WriteBool(fHaloOnly);
	stream.WriteSpace();
}

bool SS_Halo::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	fLastFrame = -1;
	if (stream.Version() < kSsHaloFirstChannelVersion) {
		float haloRadius = 0.0f;
		float blurRadius = 0.0f;
		rgb_color colour {};
		if (!stream.ReadFloat(haloRadius) || !stream.ReadFloat(blurRadius)
		    || !stream.ReadColor(colour))
			return false;
		fHaloRadius.SetValue(0, haloRadius);
		fBlurRadius.SetValue(0, blurRadius);
		fHaloColor.SetValue(0, colour);
	} else if (!fHaloRadius.ReadLegacy(stream, true, false)
	    || !fBlurRadius.ReadLegacy(stream, true, false)
	    || !fHaloColor.ReadLegacy(stream, true, false)) {
		return false;
	}
	if (!stream.ReadBool(fHaloOnly))
		return false;
	if (stream.Version() < kFirstCurrentBlurUnitVersion)
		fBlurRadius.ConvertBlurFromLegacy(BlurRadiusFromLegacy);
	if (HaloActionGiven(context)) {
		fHaloRadius.ActivateAction(context.actionName);
		fBlurRadius.ActivateAction(context.actionName);
		fHaloColor.ActivateAction(context.actionName);
	}
	return true;
}

void SS_Halo::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_HaloDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterHaloEffect()
{
	SetShapeEffectCreator(SS_Halo::kTypeID, []() -> K_ShapeStyle* { return new SS_Halo(); });
}
