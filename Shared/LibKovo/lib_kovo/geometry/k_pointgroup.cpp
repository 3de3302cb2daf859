#include "lib_kovo/geometry/k_pointgroup.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "lib_kovo/geometry/k_mesh.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// An integer array element; anything else is a type error of the read.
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

} // namespace

K_PointGroup::K_PointGroup() = default;

K_PointGroup::K_PointGroup(const K_PointGroup& other)
    : fName(other.fName)
    , fPointIDs(other.fPointIDs)
{
}

K_PointGroup::~K_PointGroup()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

K_PointGroup* K_PointGroup::Clone() const
{
	return new K_PointGroup(*this);
}

K_Point* K_PointGroup::Point(int32_t index) const
{
	if (index < 0 || index >= CountPoints()) {
		ConsolePrint("%s", "K_PointGroup:Point - out of range");
		return nullptr;
	}
	if (fMesh == nullptr)
		return nullptr;
	return fMesh->Point(fPointIDs[index]);
}

int32_t K_PointGroup::PointIDAt(int32_t index) const
{
	assert(index >= 0 && index < CountPoints());
	return fPointIDs[index];
}

void K_PointGroup::SetPointIDAt(int32_t index, int32_t pointID)
{
	assert(index >= 0 && index < CountPoints());
	fPointIDs[index] = pointID;
}

void K_PointGroup::RemovePointIDAt(int32_t index)
{
	assert(index >= 0 && index < CountPoints());
	fPointIDs.erase(fPointIDs.begin() + index);
}

bool K_PointGroup::ContainsPointID(int32_t pointID) const
{
	for (int32_t id : fPointIDs) {
		if (id == pointID)
			return true;
	}
	return false;
}

void K_PointGroup::AddPointID(int32_t pointID)
{
	fPointIDs.push_back(pointID);
}

void K_PointGroup::WriteJSON(VD_JSONDocWriter& writer) const
{
	writer.StartObject();
	writer.String("type", "PointGroup");
	writer.String("name", fName.Buffer());
	writer.StartArray("points");
	for (int32_t id : fPointIDs)
		writer.Int(id);
	writer.EndArray();
	writer.EndObject();
}

bool K_PointGroup::ReadJSON(VD_JSONDocReader& reader, int32_t pointOffset)
{
	fName.Set("");
	fPointIDs.clear();
	reader.GetString("name", fName);
	reader.ForEachInArray("points", [&](int32_t) {
		fPointIDs.push_back(_CurrentInt(reader) + pointOffset);
		return true;
	});
	return true;
}

void K_PointGroup::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteIndent();
	stream.WriteQuotedString(fName.Buffer());
	stream.WriteSpace();
	stream.WriteInt(CountPoints());
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteTab();
	for (int32_t id : fPointIDs) {
		stream.WriteInt(id);
		stream.WriteSpace();
	}
	stream.WriteNewline();
}

bool K_PointGroup::ReadLegacy(VD_IoStream& stream, int32_t pointOffset)
{
	fName.Set("");
	fPointIDs.clear();
	int32_t count = 0;
	if (!stream.ReadString(fName) || !stream.ReadLong(count) || count < 0)
		return false;
	for (int32_t i = 0; i < count; i++) {
		int32_t id = 0;
		if (!stream.ReadLong(id))
			return false;
		fPointIDs.push_back(id + pointOffset);
	}
	return true;
}
