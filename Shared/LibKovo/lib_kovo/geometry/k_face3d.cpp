#include "lib_kovo/geometry/k_face3d.h"

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_objectgone.h"

namespace {

// The stored integers in file order, with their JSON keys.
struct FaceField {
	const char* key;
	int32_t K_Face3D::* member;
};

constexpr FaceField kFaceFields[] = {{"numP", &K_Face3D::numP}, {"p1", &K_Face3D::p1},
    {"p2", &K_Face3D::p2}, {"p3", &K_Face3D::p3}, {"p4", &K_Face3D::p4}, {"n1", &K_Face3D::n1},
    {"n2", &K_Face3D::n2}, {"n3", &K_Face3D::n3}, {"n4", &K_Face3D::n4}, {"t1", &K_Face3D::t1},
    {"t2", &K_Face3D::t2}, {"t3", &K_Face3D::t3}, {"t4", &K_Face3D::t4},
    {"matID", &K_Face3D::matID}};

} // namespace

K_Face3D::~K_Face3D()
{
	NotifyObjectGone(this, sizeof(*this));
}

void K_Face3D::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("type", "Face3D");
	for (const FaceField& field : kFaceFields)
		writer.WriteInt(field.key, this->*field.member);
	writer.EndObject();
}

void K_Face3D::ReadJSON(KovoDocReader& reader)
{
	for (const FaceField& field : kFaceFields)
		(void)reader.GetInt(field.key, this->*field.member, false);
}

void K_Face3D::WriteLegacy(VD_IoStream& stream) const
{
	bool first = true;
	for (const FaceField& field : kFaceFields) {
		if (!first)
			stream.WriteSpace();
		first = false;
		stream.WriteInt(this->*field.member);
	}
}

bool K_Face3D::ReadLegacy(VD_IoStream& stream)
{
	const bool withNormals = stream.Version() >= 20;
	for (const FaceField& field : kFaceFields) {
		const bool isNormal = field.member == &K_Face3D::n1 || field.member == &K_Face3D::n2
		    || field.member == &K_Face3D::n3 || field.member == &K_Face3D::n4;
		if (isNormal && !withNormals)
			continue;
		if (!stream.ReadLong(this->*field.member))
			return false;
	}
	// Before version 19 the default material was not counted.
	if (stream.Version() < 19 && matID < INT32_MAX)
		matID++;
	return true;
}
