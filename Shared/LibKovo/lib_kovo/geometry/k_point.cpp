#include "lib_kovo/geometry/k_point.h"

#include <cassert>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// Gives a new channel its single key at frame instead of frame 0.
template <typename Channel, typename Value>
void _KeyAtFrame(Channel& channel, int32_t frame, const Value& value)
{
	channel.SetValue(frame, value);
	if (frame != 0)
		channel.DeleteKey(0);
}

template <typename Channel> void _DeselectAllKeys(Channel& channel)
{
	const int32_t count = channel.CountKeys();
	for (int32_t i = 0; i < count; i++)
		channel.SetKeySelectedByID(i, false);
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

} // namespace

K_Point::K_Point(int32_t frame)
    : fWidth(1.0f)
    , fColor(AnimColor::FromRGB(KovoModelState::Instance().fillCol))
    , fColorStrength(1.0f)
{
	_KeyAtFrame(fAnimPos, frame, VD_Vector2(0.0f, 0.0f));
	_KeyAtFrame(fWidth, frame, 1.0f);
	// New points take the application's default fill colour.
	_KeyAtFrame(fColor, frame, KovoModelState::Instance().fillCol);
	_KeyAtFrame(fColorStrength, frame, 1.0f);
}

K_Point::K_Point(const K_Point& other)
    : fSelected(other.fSelected)
    , fHidden(other.fHidden)
    , fCurveEnd(other.fCurveEnd)
    , fPos(other.fPos)
    , fParent(other.fParent)
    , fTempPos(other.fPos)
    , fKeyingPos(other.fKeyingPos)
    , fColored(other.fColored)
    , fCurveIDs(other.fCurveIDs)
    , fCurvePositions(other.fCurvePositions)
{
	fAnimPos = other.fAnimPos;
	fWidth = other.fWidth;
	fColor = other.fColor;
	fColorStrength = other.fColorStrength;
}

K_Point::~K_Point()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

K_Point* K_Point::Clone() const
{
	return new K_Point(*this);
}

K_Curve* K_Point::Curve(int32_t index, int32_t& position) const
{
	const int32_t count = CountCurves();
	if (count == 0) {
		ConsolePrint("%s", "K_Point:Curve - out of range");
		return nullptr;
	}
	index %= count;
	if (index < 0)
		index += count;
	position = fCurvePositions[index];
	if (fMesh == nullptr)
		return nullptr;
	return fMesh->Curve(fCurveIDs[index]);
}

int32_t K_Point::CurveIDAt(int32_t entry) const
{
	assert(entry >= 0 && entry < CountCurves());
	return fCurveIDs[entry];
}

int32_t K_Point::CurvePositionAt(int32_t entry) const
{
	assert(entry >= 0 && entry < CountCurves());
	return fCurvePositions[entry];
}

void K_Point::SetCurveEntry(int32_t entry, int32_t curveID, int32_t position)
{
	assert(entry >= 0 && entry < CountCurves());
	fCurveIDs[entry] = curveID;
	fCurvePositions[entry] = position;
}

void K_Point::ClearCurves()
{
	fCurveIDs.clear();
	fCurvePositions.clear();
}

bool K_Point::IsPointOnCurve(int32_t curveID, int32_t position) const
{
	for (int32_t i = 0; i < CountCurves(); i++) {
		if (fCurveIDs[i] == curveID && (position == -1 || fCurvePositions[i] == position))
			return true;
	}
	return false;
}

bool K_Point::IsEndpoint() const
{
	if (CountCurves() != 1 || fMesh == nullptr)
		return false;
	const K_Curve* curve = fMesh->Curve(fCurveIDs[0]);
	if (curve == nullptr || curve->fClosed)
		return false;
	const int32_t position = fCurvePositions[0];
	return position == 0 || position == curve->CountPoints() - 1;
}

void K_Point::GetEndpointEdge(int32_t& curveID, int32_t& edge) const
{
	if (!IsEndpoint()) {
		curveID = -1;
		edge = -1;
		return;
	}
	curveID = fCurveIDs[0];
	edge = fCurvePositions[0] == 0 ? 0 : fCurvePositions[0] - 1;
}

void K_Point::SetPos(const VD_Vector2& position, int32_t frame)
{
	fAnimPos.SetValue(frame, position);
	if (frame == fAnimPos.GetCurFrame())
		fPos = position;
}

void K_Point::SetCurvature(float value, int32_t frame)
{
	for (int32_t i = 0; i < CountCurves(); i++) {
		int32_t position = 0;
		K_Curve* curve = Curve(i, position);
		if (curve != nullptr)
			curve->SetCurvature(position, value, frame);
	}
}

void K_Point::ResetControlHandles(int32_t frame)
{
	for (int32_t i = 0; i < CountCurves(); i++) {
		int32_t position = 0;
		K_Curve* curve = Curve(i, position);
		if (curve != nullptr)
			curve->ResetControlHandles(position, frame);
	}
}

void K_Point::FlipControlHandles(int32_t frame)
{
	for (int32_t i = 0; i < CountCurves(); i++) {
		int32_t position = 0;
		K_Curve* curve = Curve(i, position);
		if (curve == nullptr)
			continue;
		for (bool before : {true, false}) {
			AnimVal* offset = curve->Offset(position, before);
			if (offset != nullptr)
				offset->SetValue(frame, -offset->GetValue(frame));
		}
		curve->CorrectControlHandleAngles(position, frame, true);
		curve->ForgetLength();
	}
}

void K_Point::AddCurve(K_Curve* curve, int32_t position)
{
	assert(curve != nullptr);
	AddCurveID(fMesh != nullptr ? fMesh->CurveID(curve) : -1, position);
}

void K_Point::AddCurveID(int32_t curveID, int32_t position)
{
	fCurveIDs.push_back(curveID);
	fCurvePositions.push_back(position);
}

void K_Point::DeleteCurve(int32_t entry)
{
	if (entry < 0 || entry >= CountCurves()) {
		ConsolePrint("%s", "K_Point:DeleteCurve - out of range");
		return;
	}
	fCurveIDs.erase(fCurveIDs.begin() + entry);
	fCurvePositions.erase(fCurvePositions.begin() + entry);
}

void K_Point::ReserveCurves(int32_t extra)
{
	if (extra <= 0)
		return;
	fCurveIDs.reserve(fCurveIDs.size() + extra);
	fCurvePositions.reserve(fCurvePositions.size() + extra);
}

void K_Point::NegateHandleOffsets()
{
	for (int32_t i = 0; i < CountCurves(); i++) {
		int32_t position = 0;
		K_Curve* curve = Curve(i, position);
		if (curve == nullptr)
			continue;
		for (bool before : {true, false}) {
			AnimVal* offset = curve->Offset(position, before);
			if (offset != nullptr)
				offset->SetCurValue(-offset->CurValue());
		}
		curve->ForgetLength();
	}
}

void K_Point::DeselectKeys()
{
	_DeselectAllKeys(fWidth);
	_DeselectAllKeys(fAnimPos);
	for (int32_t i = 0; i < CountCurves(); i++) {
		int32_t position = 0;
		K_Curve* curve = Curve(i, position);
		AnimVal* curvature = curve != nullptr ? curve->Curvature(position) : nullptr;
		if (curvature != nullptr)
			_DeselectAllKeys(*curvature);
	}
}

void K_Point::WriteJSON(VD_JSONDocWriter& writer) const
{
	writer.StartObject();
	writer.String("type", "Point");
	writer.Key("position");
	fAnimPos.WriteJSON(writer, true, false);
	writer.Key("width");
	fWidth.WriteJSON(writer, true, false);
	writer.Int("parent", fParent);
	writer.Bool("selected", fSelected);
	if (writer.ProjectPath()[0] == '\0')
		writer.Bool("hidden", fHidden);
	writer.Bool("colored", fColored);
	writer.Key("color");
	fColor.WriteJSON(writer, true, false);
	writer.Key("color_strength");
	fColorStrength.WriteJSON(writer, true, false);
	writer.StartArray("curves");
	for (int32_t i = 0; i < CountCurves(); i++) {
		writer.StartObject();
		writer.Int("curve", fCurveIDs[i]);
		writer.Int("curve_points", fCurvePositions[i]);
		writer.EndObject();
	}
	writer.EndArray();
	writer.EndObject();
}

bool K_Point::ReadJSON(VD_JSONDocReader& reader, int32_t curveOffset)
{
	if (reader.WithObjectMember(
	        "position", [&] { return fAnimPos.ReadJSON(reader, false, false); })) {
		fAnimPos.RefreshCurValue(fAnimPos.GetCurFrame());
		fPos = fAnimPos.GetValue(0);
	}
	_ReadChannelMember(reader, "width", fWidth);
	reader.GetInt("parent", fParent, false);
	reader.GetBool("selected", fSelected, false);
	if (reader.ProjectPath()[0] == '\0')
		reader.GetBool("hidden", fHidden, false);
	reader.GetBool("colored", fColored, false);
	_ReadChannelMember(reader, "color", fColor);
	_ReadChannelMember(reader, "color_strength", fColorStrength);

	std::vector<int32_t> curveIDs;
	std::vector<int32_t> positions;
	const bool hasCurves = reader.ForEachInArray("curves", [&](int32_t) {
		int32_t curveID = 0;
		int32_t position = 0;
		reader.GetInt("curve", curveID, false);
		reader.GetInt("curve_points", position, false);
		curveIDs.push_back(curveID + curveOffset);
		positions.push_back(position);
		return true;
	});
	if (hasCurves) {
		fCurveIDs = std::move(curveIDs);
		fCurvePositions = std::move(positions);
	}
	return true;
}

void K_Point::WriteLegacy(VD_IoStream& stream) const
{
	fAnimPos.WriteLegacy(stream, true, false);
	fWidth.WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteInt(fParent);
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteBool(fSelected);
	stream.WriteNewline();
	if (!stream.IsFileStream()) {
		stream.WriteIndent();
		stream.WriteBool(fHidden);
		stream.WriteNewline();
	}
	if (stream.Version() >= 47) {
		stream.WriteIndent();
		stream.WriteBool(fColored);
		stream.WriteNewline();
		fColor.WriteLegacy(stream, true, false);
		fColorStrength.WriteLegacy(stream, true, false);
	}
	stream.WriteIndent();
	stream.WriteInt(CountCurves());
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteTab();
	for (int32_t i = 0; i < CountCurves(); i++) {
		stream.WriteInt(fCurveIDs[i]);
		stream.WriteSpace();
		stream.WriteInt(fCurvePositions[i]);
		stream.WriteSpace();
	}
	stream.WriteNewline();
}

bool K_Point::ReadLegacy(VD_IoStream& stream, int32_t curveOffset)
{
	if (!_ReadChannelLegacy(stream, fAnimPos))
		return false;
	fPos = fAnimPos.GetValue(0);
	if (stream.Version() < 13) {
		float width = 1.0f;
		if (!stream.ReadFloat(width))
			return false;
		fWidth.Clear(0);
		fWidth.SetValue(0, width);
	} else if (!_ReadChannelLegacy(stream, fWidth)) {
		return false;
	}
	if (!stream.ReadLong(fParent) || !stream.ReadBool(fSelected))
		return false;
	if (!stream.IsFileStream() && !stream.ReadBool(fHidden))
		return false;
	if (stream.Version() >= 47) {
		if (!stream.ReadBool(fColored) || !_ReadChannelLegacy(stream, fColor)
		    || !_ReadChannelLegacy(stream, fColorStrength))
			return false;
	}
	int32_t count = 0;
	if (!stream.ReadLong(count) || count < 0)
		return false;
	std::vector<int32_t> curveIDs;
	std::vector<int32_t> positions;
	for (int32_t i = 0; i < count; i++) {
		int32_t curveID = 0;
		int32_t position = 0;
		if (!stream.ReadLong(curveID) || !stream.ReadLong(position))
			return false;
		curveIDs.push_back(curveID + curveOffset);
		positions.push_back(position);
	}
	fCurveIDs = std::move(curveIDs);
	fCurvePositions = std::move(positions);
	return true;
}
