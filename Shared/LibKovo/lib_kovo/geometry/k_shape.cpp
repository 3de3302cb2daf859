#include "lib_kovo/geometry/k_shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib_kovo/document/vd_documentreader.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// The shape id entered the text form with version 52; writer and reader share the threshold.
constexpr int32_t kShapeIDVersion = 52;
// From this version on, the inherited styles are stored by uuid.
constexpr int32_t kStyleUUIDVersion = 47;
constexpr float kEdgeJoinTolerance = 1e-6f;

template <typename Channel, typename Value>
void _KeyAtFrame(Channel& channel, int32_t frame, const Value& value)
{
	channel.SetValue(frame, value);
	if (frame != 0)
		channel.DeleteKey(0);
}

// A channel set to one key at frame 0.
template <typename Channel, typename Value> void _SetSingleKey(Channel& channel, const Value& value)
{
	channel.Clear(0);
	channel.SetValue(0, value);
	channel.RefreshCurValue(channel.GetCurFrame());
}

template <typename Channel>
void _ReadChannelMember(VD_JSONDocReader& reader, const char* name, Channel& channel)
{
	reader.WithObjectMember(name, [&] { return channel.ReadJSON(reader, false, false); });
	channel.RefreshCurValue(channel.GetCurFrame());
}

template <typename Channel> bool _ReadChannelLegacy(VD_IoStream& stream, Channel& channel)
{
	if (!channel.ReadLegacy(stream, true, false))
		return false;
	channel.RefreshCurValue(channel.GetCurFrame());
	return true;
}

int32_t _CurrentInt(VD_JSONReader& reader)
{
	const VD_JSONValue& value = reader.CurrentValue();
	const char* type = VD_JSONReader::TypeName(value);
	if (std::strcmp(type, "INT") != 0 && std::strcmp(type, "UINT") != 0)
		throw VD_JSONReader::TypeMismatch("INT", type, reader.KeyPath(nullptr));
	// Past the signed range the value wraps, as it always has.
	int64_t read = 0;
	JsonValueInteger(value, read);
	return static_cast<int32_t>(read);
}

std::vector<int32_t> _ReadIntArray(VD_JSONDocReader& reader, const char* name)
{
	std::vector<int32_t> values;
	reader.ForEachInArray(name, [&](int32_t) {
		values.push_back(_CurrentInt(reader));
		return true;
	});
	return values;
}

bool _Near(const VD_Vector2& a, const VD_Vector2& b)
{
	return std::fabs(a.x - b.x) <= kEdgeJoinTolerance && std::fabs(a.y - b.y) <= kEdgeJoinTolerance;
}

bool _HasPositionDependentEffect(const K_Style* style)
{
	if (style == nullptr)
		return false;
	for (const K_ShapeStyle* effect :
	    {style->FillEffect(), style->FillEffect2(), style->LineEffect()}) {
		if (effect != nullptr && effect->IsPositionDependent())
			return true;
	}
	return false;
}

void _WriteInheritedName(VD_IoStream& stream, const K_Style* style, const VD_String& name)
{
	stream.WriteIndent();
	if (style == nullptr)
		stream.WriteQuotedString(name.Buffer());
	else if (stream.Version() < kStyleUUIDVersion)
		stream.WriteQuotedString(style->fName.Buffer());
	else
		stream.WriteQuotedString(style->fUUID.Buffer());
	stream.WriteNewline();
}

void _WriteInheritedJSON(VD_JSONDocWriter& writer, const char* uuidKey, const char* nameKey,
    const K_Style* style, const VD_String& name)
{
	if (style != nullptr)
		writer.String(uuidKey, style->fUUID.Buffer());
	else
		writer.String(nameKey, name.Buffer());
}

void _ReadInheritedJSON(
    VD_JSONDocReader& reader, const char* uuidKey, const char* nameKey, VD_String& name)
{
	if (!reader.GetString(uuidKey, name))
		reader.GetString(nameKey, name);
}

} // namespace

K_Shape::K_Shape(int32_t frame)
    : fEffectScale(1.0f)
    , fEffectRotation(0.0f)
    , f3DThickness(0.125f)
    , fMyStyle(frame)
{
	_KeyAtFrame(fEffectScale, frame, 1.0f);
	_KeyAtFrame(fEffectRotation, frame, 0.0f);
	_KeyAtFrame(fEffectOffset, frame, VD_Vector2(0.0f, 0.0f));
	_KeyAtFrame(f3DThickness, frame, 0.125f);
	fMyStyle.fDefineFillCol = false;
	fMyStyle.fDefineLineWidth = false;
	fMyStyle.fDefineLineCol = false;
}

K_Shape::K_Shape(const K_Shape& other)
    : fSelected(other.fSelected)
    , fHidden(other.fHidden)
    , fName(other.fName)
    , fHasFill(other.fHasFill)
    , fHasOutline(other.fHasOutline)
    , fFillAllowed(other.fFillAllowed)
    , fMyStyle(other.fMyStyle)
    , fInheritedStyleName(other.fInheritedStyleName)
    , fInheritedStyleName2(other.fInheritedStyleName2)
    , fShapeID(other.fShapeID)
    , fEdgeCapacity(other.fEdgeCapacity)
    , fEdgeCurves(other.fEdgeCurves)
    , fEdgeSegments(other.fEdgeSegments)
    , fEdgeFlags(other.fEdgeFlags)
    , fSingleCurve(other.fSingleCurve)
    , fOrderPending(other.fOrderPending)
{
	fEffectScale = other.fEffectScale;
	fEffectRotation = other.fEffectRotation;
	fEffectOffset = other.fEffectOffset;
	f3DThickness = other.f3DThickness;
	if (!fInheritedStyleName.IsEmpty())
		fInheritedStyle = other.fInheritedStyle;
	if (!fInheritedStyleName2.IsEmpty())
		fInheritedStyle2 = other.fInheritedStyle2;
	OrderEdges();
}

K_Shape::~K_Shape()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

K_Shape* K_Shape::Clone() const
{
	return new K_Shape(*this);
}

void K_Shape::SetName(const char* name)
{
	fName.Set(name);
	fName.RemoveChar('"');
}

void K_Shape::GetEdge(int32_t index, int32_t& curveID, int32_t& segment, int32_t defaultCurve,
    int32_t defaultSegment) const
{
	if (index < 0 || index >= CountEdges()) {
		ConsolePrint("%s", "K_Shape::GetEdge - out of range");
		curveID = defaultCurve;
		segment = defaultSegment;
		return;
	}
	curveID = fEdgeCurves[index];
	segment = fEdgeSegments[index];
}

uint8_t K_Shape::EdgeFlag(int32_t index) const
{
	return index >= 0 && index < CountEdges() ? fEdgeFlags[index] : 0;
}

void K_Shape::_SetEdgeCapacity(int32_t capacity)
{
	fEdgeCapacity = capacity;
	fEdgeCurves.reserve(capacity);
	fEdgeSegments.reserve(capacity);
	fEdgeFlags.reserve(capacity);
}

void K_Shape::AddEdge(int32_t curveID, int32_t segment, uint8_t flag)
{
	if (CountEdges() >= fEdgeCapacity)
		_SetEdgeCapacity(fEdgeCapacity > 0 ? fEdgeCapacity * 2 : 1);
	fEdgeCurves.push_back(curveID);
	fEdgeSegments.push_back(segment);
	fEdgeFlags.push_back(flag);
	_EdgeListChanged();
}

bool K_Shape::ContainsEdge(int32_t curveID, int32_t segment) const
{
	for (int32_t i = 0; i < CountEdges(); i++) {
		if (fEdgeCurves[i] == curveID && fEdgeSegments[i] == segment)
			return true;
	}
	return false;
}

void K_Shape::DeleteEdge(int32_t index)
{
	if (index < 0 || index >= CountEdges()) {
		ConsolePrint("%s", "K_Shape:DeleteEdge - out of range");
		return;
	}
	fEdgeCurves.erase(fEdgeCurves.begin() + index);
	fEdgeSegments.erase(fEdgeSegments.begin() + index);
	fEdgeFlags.erase(fEdgeFlags.begin() + index);
	_EdgeListChanged();
}

void K_Shape::ReserveEdges(int32_t extra)
{
	if (extra <= 0)
		return;
	_SetEdgeCapacity(CountEdges() + extra);
}

void K_Shape::ReplaceEdge(
    int32_t oldCurve, int32_t oldSegment, int32_t newCurve, int32_t newSegment)
{
	for (int32_t i = 0; i < CountEdges(); i++) {
		if (fEdgeCurves[i] == oldCurve && fEdgeSegments[i] == oldSegment) {
			fEdgeCurves[i] = newCurve;
			fEdgeSegments[i] = newSegment;
			break;
		}
	}
	_EdgeListChanged();
}

void K_Shape::RemoveEdgesOfCurve(int32_t curveID)
{
	for (int32_t i = CountEdges() - 1; i >= 0; i--) {
		if (fEdgeCurves[i] == curveID)
			DeleteEdge(i);
	}
}

void K_Shape::CurvePointDeleted(int32_t curveID, int32_t position)
{
	const K_Curve* curve = fMesh != nullptr ? fMesh->Curve(curveID) : nullptr;
	// The curve has already lost the point, so its old last position is its new count.
	const bool wasLastOfOpen
	    = curve != nullptr && !curve->fClosed && position == curve->CountPoints();
	for (int32_t i = 0; i < CountEdges(); i++) {
		if (fEdgeCurves[i] != curveID)
			continue;
		const int32_t segment = fEdgeSegments[i];
		if (segment == position || (wasLastOfOpen && segment == position - 1)) {
			fEdgeCurves.erase(fEdgeCurves.begin() + i);
			fEdgeSegments.erase(fEdgeSegments.begin() + i);
			fEdgeFlags.erase(fEdgeFlags.begin() + i);
			i--;
		} else if (segment >= position) {
			fEdgeSegments[i] = segment - 1;
		}
	}
	_EdgeListChanged();
}

void K_Shape::CurvePointInserted(int32_t curveID, int32_t position)
{
	uint8_t splitFlag = 0;
	for (int32_t i = 0; i < CountEdges(); i++) {
		if (fEdgeCurves[i] == curveID && fEdgeSegments[i] == position - 1
		    && (fEdgeFlags[i] & kEdgeOpenEnd) != 0)
			splitFlag = fEdgeFlags[i];
	}
	const K_Curve* curve = fMesh != nullptr ? fMesh->Curve(curveID) : nullptr;
	// The curve already holds the new point: its closing segment before the insertion was the
	// one before its new last segment.
	const int32_t oldClosingSegment
	    = curve != nullptr && curve->fClosed ? curve->CountPoints() - 2 : -2;
	bool split = false;
	int32_t newSegment = position;
	for (int32_t i = 0; i < CountEdges(); i++) {
		if (fEdgeCurves[i] != curveID)
			continue;
		int32_t& segment = fEdgeSegments[i];
		if (segment + 1 == position) {
			split = true;
		} else if (position == 0 && segment == oldClosingSegment) {
			// The closing segment is split by a point inserted before the first one: its first
			// half runs from the old last point to the new point, the new last segment, and
			// the second half is the new segment 0.
			split = true;
			segment++;
		} else if (segment >= position) {
			segment++;
		}
	}
	if (split) {
		if (CountEdges() >= fEdgeCapacity)
			_SetEdgeCapacity(fEdgeCapacity > 0 ? fEdgeCapacity * 2 : 1);
		fEdgeCurves.push_back(curveID);
		fEdgeSegments.push_back(newSegment);
		fEdgeFlags.push_back(splitFlag);
	}
	_EdgeListChanged();
}

void K_Shape::RemoveInvalidEdges()
{
	if (fMesh == nullptr)
		return;
	bool deleted = false;
	for (int32_t i = CountEdges() - 1; i >= 0; i--) {
		const K_Curve* curve = fEdgeCurves[i] >= 0 && fEdgeCurves[i] < fMesh->CountCurves()
		    ? fMesh->Curve(fEdgeCurves[i])
		    : nullptr;
		if (curve != nullptr && fEdgeSegments[i] >= 0 && fEdgeSegments[i] < curve->CountPoints())
			continue;
		fEdgeCurves.erase(fEdgeCurves.begin() + i);
		fEdgeSegments.erase(fEdgeSegments.begin() + i);
		fEdgeFlags.erase(fEdgeFlags.begin() + i);
		deleted = true;
	}
	if (deleted)
		_EdgeListChanged();
}

void K_Shape::RememberEdgePoints()
{
	fRememberedPairs.clear();
	if (fMesh == nullptr || CountEdges() == 0)
		return;
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (!_EdgeEnds(i, first, second)) {
			first = -1;
			second = -1;
		}
		fRememberedPairs.push_back(first);
		fRememberedPairs.push_back(second);
	}
}

void K_Shape::RestoreEdgesFromPoints()
{
	if (!fRememberedPairs.empty() && fMesh != nullptr) {
		std::vector<int32_t> curves;
		std::vector<int32_t> segments;
		for (size_t i = 0; i + 1 < fRememberedPairs.size(); i += 2) {
			int32_t curveID = -1;
			int32_t segment = -1;
			fMesh->FindEdge(fRememberedPairs[i], fRememberedPairs[i + 1], curveID, segment);
			if (curveID >= 0 && segment >= 0) {
				curves.push_back(curveID);
				segments.push_back(segment);
			}
		}
		// The flags stay with the positions they had.
		fEdgeFlags.resize(curves.size(), 0);
		fEdgeCurves = std::move(curves);
		fEdgeSegments = std::move(segments);
		if (CountEdges() > fEdgeCapacity)
			_SetEdgeCapacity(CountEdges());
		_EdgeListChanged();
	}
	fRememberedPairs.clear();
}

void K_Shape::OrderEdges()
{
	fSingleCurve = false;
	fOrderPending = true;
	if (fMesh == nullptr || !fMesh->EdgeUpkeep())
		return;

	fSingleCurve = true;
	const int32_t count = CountEdges();
	auto segmentInRange = [&](int32_t index, K_Curve*& curve) {
		curve = fMesh->Curve(fEdgeCurves[index]);
		return curve != nullptr && fEdgeSegments[index] >= 0
		    && fEdgeSegments[index] < curve->CountPoints();
	};
	for (int32_t i = 0; i < count; i++) {
		if (fEdgeCurves[i] != fEdgeCurves[0])
			fSingleCurve = false;
		K_Curve* curve = nullptr;
		if (!segmentInRange(i, curve))
			continue;
		VD_Vector2 points[4];
		curve->GetControlPoints(fEdgeSegments[i], points);
		const VD_Vector2 end = points[3];
		for (int32_t j = i + 1; j < count; j++) {
			K_Curve* next = nullptr;
			if (!segmentInRange(j, next) || (fEdgeFlags[j] & kEdgeOpenEnd) != 0)
				continue;
			next->GetControlPoints(fEdgeSegments[j], points);
			if (!_Near(points[0], end))
				continue;
			if (j != i + 1) {
				std::swap(fEdgeCurves[j], fEdgeCurves[i + 1]);
				std::swap(fEdgeSegments[j], fEdgeSegments[i + 1]);
				std::swap(fEdgeFlags[j], fEdgeFlags[i + 1]);
			}
			break;
		}
	}
	if (fSingleCurve && count >= 2) {
		for (int32_t i = 1; i < count; i++) {
			if (fEdgeSegments[i] != fEdgeSegments[i - 1] + 1) {
				fSingleCurve = false;
				break;
			}
		}
	}
	fOrderPending = false;
}

void K_Shape::_EdgeListChanged()
{
	InvalidatePointList();
	OrderEdges();
}

bool K_Shape::_EdgeEnds(int32_t edge, int32_t& first, int32_t& second) const
{
	if (fMesh == nullptr || edge < 0 || edge >= CountEdges())
		return false;
	const K_Curve* curve = fMesh->Curve(fEdgeCurves[edge]);
	if (curve == nullptr || curve->CountPoints() == 0)
		return false;
	first = curve->PointIndex(fEdgeSegments[edge]);
	second = curve->PointIndex(fEdgeSegments[edge] + 1);
	return first >= 0 && first < fMesh->CountPoints() && second >= 0
	    && second < fMesh->CountPoints();
}

bool K_Shape::ContainsPoint(int32_t pointID) const
{
	if (fMesh == nullptr || pointID < 0 || pointID >= fMesh->CountPoints())
		return false;
	const K_Point* point = fMesh->Point(pointID);
	for (int32_t i = 0; i < CountEdges(); i++) {
		for (int32_t k = 0; k < point->CountCurves(); k++) {
			if (point->CurveIDAt(k) != fEdgeCurves[i])
				continue;
			const int32_t position = point->CurvePositionAt(k);
			const int32_t segment = fEdgeSegments[i];
			if (segment == position || segment == position - 1)
				return true;
			if (position == 0) {
				const K_Curve* curve = fMesh->Curve(fEdgeCurves[i]);
				if (curve != nullptr && segment == curve->CountPoints() - 1)
					return true;
			}
		}
	}
	return false;
}

int32_t K_Shape::CountPoints()
{
	if (fMesh == nullptr || CountEdges() == 0)
		return 0;
	if (!fPointList.empty())
		return static_cast<int32_t>(fPointList.size());
	fPointList.reserve(2 * CountEdges());
	auto append = [&](int32_t pointID) {
		for (int32_t id : fPointList) {
			if (id == pointID)
				return;
		}
		fPointList.push_back(pointID);
	};
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (!_EdgeEnds(i, first, second))
			continue;
		append(first);
		append(second);
	}
	return static_cast<int32_t>(fPointList.size());
}

int32_t K_Shape::GetPoint(int32_t index) const
{
	if (index < 0 || index >= static_cast<int32_t>(fPointList.size())) {
		ConsolePrint("%s", "K_Shape::GetPoint - out of range");
		return -1;
	}
	return fPointList[index];
}

bool K_Shape::HasPointColors() const
{
	if (fMesh == nullptr)
		return false;
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (_EdgeEnds(i, first, second)
		    && (fMesh->Point(first)->fColored || fMesh->Point(second)->fColored))
			return true;
	}
	return false;
}

bool K_Shape::AllPointsSelected() const
{
	if (fMesh == nullptr)
		return false;
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (!_EdgeEnds(i, first, second) || !fMesh->Point(first)->fSelected
		    || !fMesh->Point(second)->fSelected)
			return false;
	}
	return true;
}

void K_Shape::CopyStyleProperties(const K_Shape* source, bool leaveFill, bool leaveLine)
{
	if (source == nullptr || source == this)
		return;
	fMyStyle.CopyFrom(source->fMyStyle, leaveFill, leaveLine, K_EffectContext());
	f3DThickness = source->f3DThickness;
	fInheritedStyleName.Set(source->fInheritedStyleName);
	fInheritedStyle = source->fInheritedStyle;
	fInheritedStyleName2.Set(source->fInheritedStyleName2);
	fInheritedStyle2 = source->fInheritedStyle2;
}

bool K_Shape::ArePropertiesEqual(const K_Shape& other) const
{
	return fInheritedStyleName == other.fInheritedStyleName
	    && fInheritedStyleName2 == other.fInheritedStyleName2
	    && fMyStyle.ArePropertiesEqual(other.fMyStyle);
}

void K_Shape::RemoveStyles()
{
	fInheritedStyleName.Set("");
	fInheritedStyle = nullptr;
	fInheritedStyleName2.Set("");
	fInheritedStyle2 = nullptr;
}

void K_Shape::MakePlain()
{
	RemoveStyles();
	fMyStyle.fBrushName.Set("");
	fMyStyle.ForgetBrush();
	fMyStyle.DeleteEffects();
}

bool K_Shape::HasPositionDependentStyles() const
{
	return _HasPositionDependentEffect(&fMyStyle) || _HasPositionDependentEffect(fInheritedStyle)
	    || _HasPositionDependentEffect(fInheritedStyle2);
}

void K_Shape::SetCurFrame(int32_t frame, bool useCache, bool force)
{
	fMyStyle.SetCurFrame(frame, useCache, force);
	fEffectScale.SetCurFrame(frame, useCache, force);
	fEffectRotation.SetCurFrame(frame, useCache, force);
	fEffectOffset.SetCurFrame(frame, useCache, force);
	f3DThickness.SetCurFrame(frame, useCache, force);
}

void K_Shape::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const
{
	writer.StartObject();
	writer.String("type", "Shape");
	writer.String("name", fName.Buffer());
	writer.Int("id", fShapeID);
	writer.Bool("selected", fSelected);
	if (writer.ProjectPath()[0] == '\0')
		writer.Bool("hidden", fHidden);
	writer.Bool("has_fill", fHasFill);
	writer.Bool("has_outline", fHasOutline);
	writer.Bool("fill_allowed", fFillAllowed);
	writer.Key("effect_scale");
	fEffectScale.WriteJSON(writer, true, false);
	writer.Key("effect_rotation");
	fEffectRotation.WriteJSON(writer, true, false);
	writer.Key("effect_offset");
	fEffectOffset.WriteJSON(writer, true, false);
	writer.Key("3d_thickness");
	f3DThickness.WriteJSON(writer, true, false);
	writer.StartObject("edges");
	writer.StartArray("curve");
	for (int32_t curveID : fEdgeCurves)
		writer.Int(curveID);
	writer.EndArray();
	writer.StartArray("segment");
	for (int32_t segment : fEdgeSegments)
		writer.Int(segment);
	writer.EndArray();
	writer.StartArray("flag");
	for (uint8_t flag : fEdgeFlags)
		writer.Int(flag);
	writer.EndArray();
	writer.EndObject();
	writer.Key("style");
	fMyStyle.WriteJSON(writer, false, false, context);
	_WriteInheritedJSON(writer, "inherited_style_uuid", "inherited_style_name", fInheritedStyle,
	    fInheritedStyleName);
	_WriteInheritedJSON(writer, "inherited_style2_uuid", "inherited_style2_name", fInheritedStyle2,
	    fInheritedStyleName2);
	writer.EndObject();
}

bool K_Shape::ReadJSON(
    VD_JSONDocReader& reader, int32_t curveOffset, const K_EffectContext& context)
{
	reader.GetString("name", fName);
	reader.GetInt("id", fShapeID, false);
	reader.GetBool("selected", fSelected, false);
	fHidden = false;
	if (reader.ProjectPath()[0] == '\0')
		reader.GetBool("hidden", fHidden, false);
	reader.GetBool("has_fill", fHasFill, false);
	reader.GetBool("has_outline", fHasOutline, false);
	reader.GetBool("fill_allowed", fFillAllowed, false);
	_ReadChannelMember(reader, "effect_scale", fEffectScale);
	_ReadChannelMember(reader, "effect_rotation", fEffectRotation);
	_ReadChannelMember(reader, "effect_offset", fEffectOffset);
	_ReadChannelMember(reader, "3d_thickness", f3DThickness);

	reader.WithObjectMember("edges", [&] {
		std::vector<int32_t> curves = _ReadIntArray(reader, "curve");
		std::vector<int32_t> segments = _ReadIntArray(reader, "segment");
		std::vector<int32_t> flags = _ReadIntArray(reader, "flag");
		const size_t count = curves.size();
		fEdgeCurves.clear();
		fEdgeSegments.clear();
		fEdgeFlags.clear();
		_SetEdgeCapacity(static_cast<int32_t>(2 * count));
		for (size_t i = 0; i < count; i++) {
			fEdgeCurves.push_back(curves[i] + curveOffset);
			fEdgeSegments.push_back(i < segments.size() ? segments[i] : 0);
			fEdgeFlags.push_back(i < flags.size() ? static_cast<uint8_t>(flags[i]) : 0);
		}
		return true;
	});
	InvalidatePointList();
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (_EdgeEnds(i, first, second)
		    && (fMesh->Point(first)->fCurveEnd || fMesh->Point(second)->fCurveEnd))
			fEdgeFlags[i] |= kEdgeOpenEnd;
	}

	reader.MemberValue("style", true);
	// An effect that cannot be made or read would be lost at the next save: the read fails.
	bool styleRead = true;
	reader.WithObjectMember("style", [&] {
		styleRead = fMyStyle.ReadJSON(reader, false, false, context);
		return true;
	});
	if (!styleRead)
		throw VD_DocumentReader::InvalidDocument(K_Style::UnreadableEffectText());
	fInheritedStyle = nullptr;
	fInheritedStyle2 = nullptr;
	_ReadInheritedJSON(reader, "inherited_style_uuid", "inherited_style_name", fInheritedStyleName);
	_ReadInheritedJSON(
	    reader, "inherited_style2_uuid", "inherited_style2_name", fInheritedStyleName2);
	OrderEdges();
	return true;
}

void K_Shape::WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const
{
	stream.WriteIndent();
	stream.WriteQuotedString(fName.Buffer());
	stream.WriteSpace();
	if (stream.Version() >= kShapeIDVersion) {
		stream.WriteInt(fShapeID);
		stream.WriteSpace();
	}
	stream.WriteBool(fSelected);
	stream.WriteSpace();
	if (!stream.IsFileStream()) {
		stream.WriteBool(fHidden);
		stream.WriteSpace();
	}
	stream.WriteBool(fHasFill);
	stream.WriteSpace();
	stream.WriteBool(fHasOutline);
	stream.WriteSpace();
	stream.WriteBool(fFillAllowed);
	stream.WriteSpace();
	stream.WriteNewline();
	fEffectScale.WriteLegacy(stream, true, false);
	fEffectRotation.WriteLegacy(stream, true, false);
	fEffectOffset.WriteLegacy(stream, true, false);
	f3DThickness.WriteLegacy(stream, true, false);

	stream.IncreaseIndent();
	stream.WriteIndent();
	stream.WriteInt(CountEdges());
	stream.WriteNewline();
	for (int32_t i = 0; i < CountEdges(); i++) {
		stream.WriteIndent();
		stream.WriteTab();
		stream.WriteInt(fEdgeCurves[i]);
		stream.WriteSpace();
		stream.WriteInt(fEdgeSegments[i]);
		stream.WriteSpace();
		stream.WriteInt(fEdgeFlags[i]);
		stream.WriteNewline();
	}
	fMyStyle.WriteLegacy(stream, context);
	_WriteInheritedName(stream, fInheritedStyle, fInheritedStyleName);
	_WriteInheritedName(stream, fInheritedStyle2, fInheritedStyleName2);
	stream.WriteNewline();
	stream.DecreaseIndent();
}

bool K_Shape::ReadLegacy(VD_IoStream& stream, int32_t curveOffset, const K_EffectContext& context)
{
	const int32_t version = stream.Version();
	if (!stream.ReadString(fName))
		return false;
	if (version >= kShapeIDVersion && !stream.ReadLong(fShapeID))
		return false;
	if (!stream.ReadBool(fSelected))
		return false;
	fHidden = false;
	if (version >= 19 && !stream.IsFileStream() && !stream.ReadBool(fHidden))
		return false;
	if (!stream.ReadBool(fHasFill) || !stream.ReadBool(fHasOutline))
		return false;
	fFillAllowed = true;
	if (version >= 12 && !stream.ReadBool(fFillAllowed))
		return false;

	if (version < 16) {
		_SetSingleKey(fEffectScale, 1.0f);
		_SetSingleKey(fEffectRotation, 0.0f);
		_SetSingleKey(fEffectOffset, VD_Vector2(0.0f, 0.0f));
	} else if (version < 18) {
		float scale = 1.0f;
		float rotation = 0.0f;
		VD_Vector2 offset;
		if (!stream.ReadFloat(scale) || !stream.ReadFloat(rotation) || !stream.ReadFloat(offset.x)
		    || !stream.ReadFloat(offset.y))
			return false;
		_SetSingleKey(fEffectScale, scale);
		_SetSingleKey(fEffectRotation, rotation);
		_SetSingleKey(fEffectOffset, offset);
	} else if (!_ReadChannelLegacy(stream, fEffectScale)
	    || !_ReadChannelLegacy(stream, fEffectRotation)
	    || !_ReadChannelLegacy(stream, fEffectOffset)) {
		return false;
	}
	if (version < 20)
		_SetSingleKey(f3DThickness, 0.125f);
	else if (!_ReadChannelLegacy(stream, f3DThickness))
		return false;

	int32_t count = 0;
	if (!stream.ReadLong(count) || count < 0)
		return false;
	std::vector<int32_t> curves;
	std::vector<int32_t> segments;
	std::vector<uint8_t> flags;
	for (int32_t i = 0; i < count; i++) {
		int32_t curveID = 0;
		int32_t segment = 0;
		int32_t flag = 0;
		if (!stream.ReadLong(curveID) || !stream.ReadLong(segment))
			return false;
		if (version > 18 && !stream.ReadLong(flag))
			return false;
		curves.push_back(curveID + curveOffset);
		segments.push_back(segment);
		flags.push_back(static_cast<uint8_t>(flag));
	}
	fEdgeCurves = std::move(curves);
	fEdgeSegments = std::move(segments);
	fEdgeFlags = std::move(flags);
	_SetEdgeCapacity(2 * count);
	InvalidatePointList();
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (_EdgeEnds(i, first, second)
		    && (fMesh->Point(first)->fCurveEnd || fMesh->Point(second)->fCurveEnd))
			fEdgeFlags[i] |= kEdgeOpenEnd;
	}

	if (!fMyStyle.ReadLegacy(stream, context))
		return false;
	fInheritedStyle = nullptr;
	fInheritedStyle2 = nullptr;
	if (!stream.ReadString(fInheritedStyleName) || !stream.ReadString(fInheritedStyleName2))
		return false;
	OrderEdges();
	return true;
}
