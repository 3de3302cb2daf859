#include "lib_kovo/styles/k_style.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/shapeeffects/ss_halo.h"
#include "lib_kovo/shapeeffects/ss_shaded.h"
#include "lib_kovo/shapeeffects/ss_shadow.h"
#include "lib_kovo/shapeeffects/ss_soft.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_texturecacheentry.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

// The older text form stored the second brush set under "Brush0" before version 38.
constexpr int32_t kFirstBrush5Version = 38;
constexpr int32_t kBrush0WriteVersion = 37;
// Writer and reader share these thresholds; the uuid and the two later brush settings entered
// the text form in versions 48 and 50.
constexpr int32_t kUuidVersion = 48;
constexpr int32_t kBrushDriftVersion = 50;

void _SwapBrushPrefix(VD_String& name, const char* from, const char* to)
{
	if (std::strncmp(name.Buffer(), from, 6) != 0)
		return;
	VD_String renamed(to);
	renamed.Append(name.Buffer() + 6);
	name.Set(renamed);
}

void _WriteIndentedLine(VD_IoStream& stream, bool value)
{
	stream.WriteIndent();
	stream.WriteBool(value);
	stream.WriteNewline();
}

void _WriteIndentedLine(VD_IoStream& stream, float value)
{
	stream.WriteIndent();
	stream.WriteFloat(value);
	stream.WriteNewline();
}

void _WriteEffectJSON(VD_JSONDocWriter& writer, const char* idKey, const char* key,
    const K_ShapeStyle* effect, const K_EffectContext& context)
{
	if (effect == nullptr)
		return;
	writer.Int(idKey, effect->StyleType());
	writer.Key(key);
	effect->WriteJSON(writer, context);
}

// A stored effect: none for a negative id; false for a kind the factory does not know or an
// effect that cannot read its own member.
bool _ReadEffectJSON(VD_JSONDocReader& reader, const char* idKey, const char* key,
    const K_EffectContext& context, std::unique_ptr<K_ShapeStyle>& slot)
{
	int32_t id = -1;
	if (!reader.GetInt(idKey, id, false) || id < 0)
		return true;
	std::unique_ptr<K_ShapeStyle> effect(CreateShapeEffectByType(id));
	if (effect == nullptr)
		return false;
	bool read = true;
	reader.WithObjectMember(key, [&] {
		read = effect->ReadJSON(reader, context);
		return read;
	});
	if (!read)
		return false;
	slot = std::move(effect);
	return true;
}

void _WriteEffectLegacy(
    VD_IoStream& stream, const K_ShapeStyle* effect, const K_EffectContext& context)
{
	stream.WriteIndent();
	if (effect == nullptr) {
		stream.WriteInt(-1);
		stream.WriteNewline();
		return;
	}
	stream.WriteInt(effect->StyleType());
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteTab();
	effect->WriteLegacy(stream, context);
	stream.WriteNewline();
}

bool _ReadEffectLegacy(
    VD_IoStream& stream, const K_EffectContext& context, std::unique_ptr<K_ShapeStyle>& slot)
{
	int32_t id = -1;
	if (!stream.ReadLong(id))
		return false;
	if (id < 0)
		return true;
	std::unique_ptr<K_ShapeStyle> effect(CreateShapeEffectByType(id));
	if (effect == nullptr || !effect->ReadLegacy(stream, context))
		return false;
	slot = std::move(effect);
	return true;
}

std::unique_ptr<K_ShapeStyle> _CloneEffect(const K_ShapeStyle* effect)
{
	return std::unique_ptr<K_ShapeStyle>(effect != nullptr ? effect->Clone() : nullptr);
}

bool _SameColor(const AnimColor& a, const AnimColor& b)
{
	const rgb_color first = a.CurRGB();
	const rgb_color second = b.CurRGB();
	return first.r == second.r && first.g == second.g && first.b == second.b && first.a == second.a;
}

} // namespace

const char* K_Style::UnreadableEffectText()
{
	return Localize("/Kovo/Document/UnreadableEffect=A style holds a shape effect that cannot be read.");
}

K_Style::K_Style(int32_t frame)
{
	fUUID.Set(NewUuidText());
	ResetToDefaults(frame);
}

K_Style::K_Style(const K_Style& other)
{
	ResetToDefaults(0);
	Assign(other);
}

K_Style& K_Style::operator=(const K_Style& other)
{
	Assign(other);
	return *this;
}

K_Style::~K_Style()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
	_ReleaseTexture();
}

void K_Style::Assign(const K_Style& other)
{
	if (&other == this)
		return;
	ForgetBrush();
	DeleteEffects();
	fName.Set(other.fName);
	fUUID.Set(other.fUUID);
	fDefineFillCol = other.fDefineFillCol;
	fFillCol = other.fFillCol;
	fDefineLineWidth = other.fDefineLineWidth;
	fLineWidth = other.fLineWidth;
	fDefineLineCol = other.fDefineLineCol;
	fLineCol = other.fLineCol;
	fLineCaps = other.fLineCaps;
	fBrushName.Set(other.fBrushName);
	fBrushAlign = other.fBrushAlign;
	fBrushJitter = other.fBrushJitter;
	fBrushSpacing = other.fBrushSpacing;
	fBrushAngleDrift = other.fBrushAngleDrift;
	fBrushRandomize = other.fBrushRandomize;
	fBrushTint = other.fBrushTint;
	fBrushRandomOrder = other.fBrushRandomOrder;
	fBrushMergedAlpha = other.fBrushMergedAlpha;
	fFillEffect = _CloneEffect(other.fFillEffect.get());
	fFillEffect2 = _CloneEffect(other.fFillEffect2.get());
	fLineEffect = _CloneEffect(other.fLineEffect.get());
}

void K_Style::ResetToDefaults(int32_t frame)
{
	// The application's defaults, which the user may have changed.
	const KovoModelState& state = KovoModelState::Instance();
	fDefineFillCol = true;
	fFillCol.Clear(frame);
	fFillCol.SetValue(frame, state.fillCol);
	fDefineLineWidth = true;
	fLineWidth = state.kovoLineWidth;
	fDefineLineCol = true;
	fLineCol.Clear(frame);
	fLineCol.SetValue(frame, state.lineCol);
	fLineCaps = 1;
	fBrushName.Set("");
	ForgetBrush();
	fBrushAlign = false;
	fBrushJitter = 6.2831855f;
	fBrushSpacing = 0.25f;
	fBrushAngleDrift = 0.0f;
	fBrushRandomize = true;
	fBrushTint = true;
	fBrushRandomOrder = true;
	fBrushMergedAlpha = false;
	DeleteEffects();
	if (frame != 0) {
		fFillCol.DeleteKey(0);
		fLineCol.DeleteKey(0);
	}
	fFillCol.SetCurFrame(frame);
	fLineCol.SetCurFrame(frame);
}

void K_Style::SetCurFrame(int32_t frame, bool useCache, bool force)
{
	fFillCol.SetCurFrame(frame, useCache, force);
	fLineCol.SetCurFrame(frame, useCache, force);
	for (K_ShapeStyle* effect : {fFillEffect.get(), fFillEffect2.get(), fLineEffect.get()}) {
		if (effect != nullptr)
			effect->SetCurFrame(frame, force);
	}
}

bool K_Style::ArePropertiesEqual(const K_Style& other) const
{
	if (fDefineFillCol != other.fDefineFillCol || fFillCol.CountKeys() != other.fFillCol.CountKeys()
	    || !_SameColor(fFillCol, other.fFillCol))
		return false;
	if (fDefineLineCol != other.fDefineLineCol || fLineCol.CountKeys() != other.fLineCol.CountKeys()
	    || !_SameColor(fLineCol, other.fLineCol))
		return false;
	if (fDefineLineWidth != other.fDefineLineWidth
	    || !(std::fabs(fLineWidth - other.fLineWidth) < 1e-6f) || fLineCaps != other.fLineCaps)
		return false;
	if (fBrushName.IsEmpty() && other.fBrushName.IsEmpty())
		return true;
	return fBrushName == other.fBrushName && fBrushIsColor == other.fBrushIsColor
	    && fBrushAlign == other.fBrushAlign && fBrushJitter == other.fBrushJitter
	    && fBrushSpacing == other.fBrushSpacing && fBrushAngleDrift == other.fBrushAngleDrift
	    && fBrushRandomize == other.fBrushRandomize && fBrushTint == other.fBrushTint
	    && fBrushRandomOrder == other.fBrushRandomOrder
	    && fBrushMergedAlpha == other.fBrushMergedAlpha;
}

void K_Style::SetFillEffect(std::unique_ptr<K_ShapeStyle> effect)
{
	fFillEffect = std::move(effect);
}

void K_Style::SetFillEffect2(std::unique_ptr<K_ShapeStyle> effect)
{
	fFillEffect2 = std::move(effect);
}

void K_Style::SetLineEffect(std::unique_ptr<K_ShapeStyle> effect)
{
	fLineEffect = std::move(effect);
}

bool K_Style::_HasFreeFillSlot() const
{
	return fFillEffect == nullptr || fFillEffect2 == nullptr;
}

void K_Style::_PutInFreeFillSlot(std::unique_ptr<K_ShapeStyle> effect)
{
	if (fFillEffect == nullptr)
		fFillEffect = std::move(effect);
	else if (fFillEffect2 == nullptr)
		fFillEffect2 = std::move(effect);
}

void K_Style::SetSoftEdge(float radius)
{
	if (_HasFreeFillSlot())
		_PutInFreeFillSlot(std::make_unique<SS_Soft>(radius));
}

void K_Style::SetShading(float angle, float offset, float blur, rgb_color color)
{
	if (_HasFreeFillSlot())
		_PutInFreeFillSlot(std::make_unique<SS_Shaded>(angle, offset, blur, color));
}

void K_Style::SetShadow(float angle, float offset, float blur, rgb_color color)
{
	if (_HasFreeFillSlot())
		_PutInFreeFillSlot(std::make_unique<SS_Shadow>(angle, offset, blur, color));
}

void K_Style::SetHalo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly)
{
	if (_HasFreeFillSlot())
		_PutInFreeFillSlot(std::make_unique<SS_Halo>(haloRadius, blurRadius, color, haloOnly));
}

void K_Style::SetStrokeSoftEdge(float radius)
{
	fLineEffect = std::make_unique<SS_Soft>(radius);
}

void K_Style::SetStrokeHalo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly)
{
	fLineEffect = std::make_unique<SS_Halo>(haloRadius, blurRadius, color, haloOnly);
}

void K_Style::DeleteEffects()
{
	fFillEffect.reset();
	fFillEffect2.reset();
	fLineEffect.reset();
}

void K_Style::LoadBrush(bool force)
{
	if (!force && (fBrushName.IsEmpty() || fTipImage != nullptr))
		return;
	fBrush = FindBrushByName(fBrushName.Buffer());
	if (fBrush == nullptr)
		return;
	fTipImage = fBrush->GetImage(Brush::kTipImage);
	fSecondImage = fBrush->GetImage(Brush::kColorImage);
	fBrushIsColor = fBrush->fIsColor;
	if (!force)
		return;
	// A held texture stays until the cache marks it stale.
	if (fTexture != nullptr && !fTexture->stale)
		return;
	_ReleaseTexture();
	VD_BaseImage* source = fBrushIsColor && !fBrushTint ? fSecondImage : fTipImage;
	fTexture = GetGLTextureCache()->Acquire(source->Buffer(), true, false, false);
}

void K_Style::ForgetBrush()
{
	_ReleaseTexture();
	fBrush = nullptr;
	fTipImage = nullptr;
	fSecondImage = nullptr;
}

void K_Style::_RefreshColors()
{
	fFillCol.RefreshCurValue(fFillCol.GetCurFrame());
	fLineCol.RefreshCurValue(fLineCol.GetCurFrame());
}

void K_Style::_ReleaseTexture()
{
	if (fTexture == nullptr)
		return;
	GetGLTextureCache()->Release(fTexture);
	fTexture = nullptr;
}

void K_Style::CopyFrom(
    const K_Style& other, bool leaveFill, bool leaveLine, const K_EffectContext& context)
{
	if (&other == this)
		return;
	VD_JSONDocWriter writer;
	other.WriteJSON(writer, leaveFill, leaveLine, context);
	VD_JSONDocReader reader;
	if (!ParseWriterOutput(reader, writer, nullptr))
		return;
	try {
		(void)ReadJSON(reader, leaveFill, leaveLine, context);
	} catch (const std::exception&) {
		// Our own text always reads; an effect that cannot read it back is simply left out.
	}
}

void K_Style::WriteJSON(
    VD_JSONDocWriter& writer, bool leaveFill, bool leaveLine, const K_EffectContext& context) const
{
	writer.StartObject();
	writer.String("type", "Style");
	writer.String("name", fName.Buffer());
	writer.String("uuid", fUUID.Buffer());
	if (!leaveFill) {
		writer.Bool("define_fill_color", fDefineFillCol);
		writer.Key("fill_color");
		fFillCol.WriteJSON(writer, true, false);
	}
	if (!leaveLine) {
		writer.Bool("define_line_width", fDefineLineWidth);
		writer.Float("line_width", fLineWidth);
		writer.Bool("define_line_col", fDefineLineCol);
		writer.Key("line_color");
		fLineCol.WriteJSON(writer, true, false);
		writer.Int("line_caps", fLineCaps);
		writer.String("brush_name", fBrushName.Buffer());
		writer.Bool("brush_align", fBrushAlign);
		writer.Float("brush_jitter", fBrushJitter);
		writer.Float("brush_spacing", fBrushSpacing);
		writer.Float("brush_angle_drift", fBrushAngleDrift);
		writer.Bool("brush_randomize", fBrushRandomize);
		writer.Bool("brush_merged_alpha", fBrushMergedAlpha);
		writer.Bool("brush_tint", fBrushTint);
		writer.Bool("brush_rand_order", fBrushRandomOrder);
	}
	if (!leaveFill) {
		_WriteEffectJSON(writer, "fill_style_id", "fill_style", fFillEffect.get(), context);
		_WriteEffectJSON(writer, "fill_style2_id", "fill_style2", fFillEffect2.get(), context);
	}
	if (!leaveLine)
		_WriteEffectJSON(writer, "line_style_id", "line_style", fLineEffect.get(), context);
	writer.EndObject();
}

bool K_Style::ReadJSON(
    VD_JSONDocReader& reader, bool leaveFill, bool leaveLine, const K_EffectContext& context)
{
	ForgetBrush();
	if (!leaveFill) {
		fFillEffect.reset();
		fFillEffect2.reset();
	}
	if (!leaveLine)
		fLineEffect.reset();

	reader.GetString("name", fName);
	reader.GetString("uuid", fUUID);
	if (!leaveFill) {
		reader.GetBool("define_fill_color", fDefineFillCol, false);
		reader.WithObjectMember(
		    "fill_color", [&] { return fFillCol.ReadJSON(reader, false, false); });
	}
	if (!leaveLine) {
		reader.GetBool("define_line_width", fDefineLineWidth, false);
		reader.GetFloat("line_width", fLineWidth, false);
		reader.GetBool("define_line_col", fDefineLineCol, false);
		reader.WithObjectMember(
		    "line_color", [&] { return fLineCol.ReadJSON(reader, false, false); });
		reader.GetInt("line_caps", fLineCaps, false);
		reader.GetString("brush_name", fBrushName);
		reader.GetBool("brush_align", fBrushAlign, false);
		reader.GetFloat("brush_jitter", fBrushJitter, false);
		reader.GetFloat("brush_spacing", fBrushSpacing, false);
		reader.GetFloat("brush_angle_drift", fBrushAngleDrift, false);
		reader.GetBool("brush_randomize", fBrushRandomize, false);
		reader.GetBool("brush_merged_alpha", fBrushMergedAlpha, false);
		reader.GetBool("brush_tint", fBrushTint, false);
		reader.GetBool("brush_rand_order", fBrushRandomOrder, false);
	}
	_RefreshColors();
	if (!leaveFill) {
		if (!_ReadEffectJSON(reader, "fill_style_id", "fill_style", context, fFillEffect))
			return false;
		if (!_ReadEffectJSON(reader, "fill_style2_id", "fill_style2", context, fFillEffect2))
			return false;
	}
	if (!leaveLine && !_ReadEffectJSON(reader, "line_style_id", "line_style", context, fLineEffect))
		return false;
	return true;
}

void K_Style::WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const
{
	stream.WriteIndent();
	stream.WriteQuotedString(fName.Buffer());
	stream.WriteNewline();
	if (stream.Version() >= kUuidVersion) {
		stream.WriteIndent();
		stream.WriteQuotedString(fUUID.Buffer());
		stream.WriteNewline();
	}
	stream.IncreaseIndent();
	_WriteIndentedLine(stream, fDefineFillCol);
	fFillCol.WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteBool(fDefineLineWidth);
	stream.WriteSpace();
	stream.WriteFloat(fLineWidth);
	stream.WriteNewline();
	_WriteIndentedLine(stream, fDefineLineCol);
	fLineCol.WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteInt(fLineCaps);
	stream.WriteNewline();
	VD_String brushName(fBrushName);
	if (stream.Version() == kBrush0WriteVersion)
		_SwapBrushPrefix(brushName, "Brush5", "Brush0");
	stream.WriteIndent();
	stream.WriteQuotedString(brushName.Buffer());
	stream.WriteNewline();
	_WriteIndentedLine(stream, fBrushAlign);
	_WriteIndentedLine(stream, fBrushJitter);
	_WriteIndentedLine(stream, fBrushSpacing);
	_WriteIndentedLine(stream, fBrushRandomize);
	_WriteIndentedLine(stream, fBrushTint);
	if (stream.Version() >= kBrushDriftVersion) {
		_WriteIndentedLine(stream, fBrushAngleDrift);
		_WriteIndentedLine(stream, fBrushMergedAlpha);
	}
	_WriteEffectLegacy(stream, fFillEffect.get(), context);
	_WriteEffectLegacy(stream, fFillEffect2.get(), context);
	_WriteEffectLegacy(stream, fLineEffect.get(), context);
	stream.DecreaseIndent();
}

bool K_Style::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	ForgetBrush();
	DeleteEffects();
	const int32_t version = stream.Version();
	if (!stream.ReadString(fName))
		return false;
	if (version >= kUuidVersion && !stream.ReadString(fUUID))
		return false;
	if (!stream.ReadBool(fDefineFillCol) || !fFillCol.ReadLegacy(stream, true, false))
		return false;
	if (!stream.ReadBool(fDefineLineWidth) || !stream.ReadFloat(fLineWidth))
		return false;
	if (!stream.ReadBool(fDefineLineCol) || !fLineCol.ReadLegacy(stream, true, false))
		return false;
	_RefreshColors();
	if (version >= 27) {
		if (!stream.ReadLong(fLineCaps))
			return false;
	} else {
		fLineCaps = version == 26 ? 1 : 0;
	}
	if (!stream.ReadString(fBrushName))
		return false;
	if (version < kFirstBrush5Version)
		_SwapBrushPrefix(fBrushName, "Brush0", "Brush5");
	if (!stream.ReadBool(fBrushAlign) || !stream.ReadFloat(fBrushJitter)
	    || !stream.ReadFloat(fBrushSpacing) || !stream.ReadBool(fBrushRandomize))
		return false;
	fBrushTint = true;
	if (version >= 17 && !stream.ReadBool(fBrushTint))
		return false;
	if (version >= kBrushDriftVersion) {
		if (!stream.ReadFloat(fBrushAngleDrift) || !stream.ReadBool(fBrushMergedAlpha))
			return false;
	} else {
		fBrushAngleDrift = 0.0f;
		fBrushMergedAlpha = true;
	}
	return _ReadEffectLegacy(stream, context, fFillEffect)
	    && _ReadEffectLegacy(stream, context, fFillEffect2)
	    && _ReadEffectLegacy(stream, context, fLineEffect);
}
