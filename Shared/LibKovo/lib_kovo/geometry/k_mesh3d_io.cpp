// The file forms of K_Mesh3D: its JSON object and its block in the older line-based text.
#include "lib_kovo/geometry/k_mesh3d.h"

#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d_p.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/k_mesh3d";

// Numbers of the failed checks.
enum : int32_t {
	kCheckNoWord = 788,
	kCheckDefaultColor = 800,
	kCheckEdgeColor = 801,
	kCheckEdgeWidth = 802,
	kCheckClockwise = 803,
	kCheckPointCount = 807,
	kCheckPoint = 811,
	kCheckNormalCount = 819,
	kCheckNormal = 823,
	kCheckTexturePointCount = 832,
	kCheckTexturePoint = 836,
	kCheckMaterialCount = 844,
	kCheckMaterial = 850,
	kCheckFaceCount = 857,
	kCheckFace = 863
};

bool ReadError(VD_IoStream& stream, int32_t check)
{
	return SetReadError(stream, kSourcePath, check);
}

// A count of items that follow; the items themselves are appended as they are read, so a
// count the file does not live up to costs nothing.
bool ReadCount(VD_IoStream& stream, int32_t& count)
{
	return stream.ReadLong(count) && count >= 0;
}

} // namespace

void ReadMesh3DColor(KovoDocReader& reader, const char* key, rgb_color& color)
{
	reader.ReadObject(key, false, [&]() {
		uint8_t* parts[] = {&color.r, &color.g, &color.b, &color.a};
		const char* names[] = {"r", "g", "b", "a"};
		for (int32_t i = 0; i < 4; i++) {
			int32_t value = 0;
			if (!reader.GetInt(names[i], value, false))
				return;
			*parts[i] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
		}
	});
}

void K_Mesh3D::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("type", "Mesh3D");
	writer.WriteColor("default_color", DefaultColor());
	writer.WriteColor("edge_color", DefaultEdgeColor());
	writer.WriteDouble("edge_width", DefaultEdgeWidth());
	writer.WriteBool("clockwise", fClockwise);
	writer.StartArray("points");
	for (const VD_Vector3& point : fPoints)
		writer.WriteVector3(point);
	writer.EndArray();
	writer.StartArray("normals");
	for (const VD_Vector3& normal : fNormals)
		writer.WriteVector3(normal);
	writer.EndArray();
	writer.StartArray("texture_points");
	for (const VD_Vector2& point : fTexturePoints)
		writer.WriteVector2(point);
	writer.EndArray();
	writer.StartArray("materials");
	for (const auto& material : fMaterials)
		material->WriteJSON(writer);
	writer.EndArray();
	writer.StartArray("faces");
	for (const K_Face3D& face : fFaces)
		face.WriteJSON(writer);
	writer.EndArray();
	writer.EndObject();
}

void K_Mesh3D::_ClearForRead()
{
	Clear(false);
	fMaterials.clear();
}

void K_Mesh3D::_FinishRead(const rgb_color& color, const rgb_color& edgeColor, float edgeWidth)
{
	if (fMaterials.empty())
		fMaterials.push_back(std::make_unique<K_Material3D>());
	K_Material3D& first = *fMaterials.front();
	first.fColor = color;
	first.fEdgeColor = edgeColor;
	first.fEdgeWidth = edgeWidth;
	RebuildEdgeList();
}

bool K_Mesh3D::ReadJSON(KovoDocReader& reader, const char* basePath, KovoDoc* document)
{
	rgb_color color = {255, 255, 255, 255};
	rgb_color edgeColor = {0, 0, 0, 255};
	float edgeWidth = kMesh3DDefaultEdgeWidth;
	_ClearForRead();

	ReadMesh3DColor(reader, "default_color", color);
	ReadMesh3DColor(reader, "edge_color", edgeColor);
	(void)reader.GetFloat("edge_width", edgeWidth, false);
	(void)reader.GetBool("clockwise", fClockwise, false);
	reader.ReadArray("points", false, [&](uint32_t) {
		VD_Vector3 point(0.0f, 0.0f, 0.0f);
		if (!reader.ReadCurrentVector3(point))
			point = VD_Vector3(0.0f, 0.0f, 0.0f);
		fPoints.push_back(point);
	});
	reader.ReadArray("normals", false, [&](uint32_t) {
		VD_Vector3 normal(0.0f, 0.0f, 0.0f);
		if (!reader.ReadCurrentVector3(normal))
			normal = VD_Vector3(0.0f, 0.0f, 0.0f);
		(void)AddNormal(normal);
	});
	reader.ReadArray("texture_points", false, [&](uint32_t) {
		VD_Vector2 point(0.0f, 0.0f);
		if (!reader.ReadCurrentVector2(point))
			point = VD_Vector2(0.0f, 0.0f);
		fTexturePoints.push_back(point);
	});
	reader.ReadArray("materials", false, [&](uint32_t) {
		fMaterials.push_back(std::make_unique<K_Material3D>());
		K_Material3D& material = *fMaterials.back();
		reader.ReadCurrentObject([&]() { material.ReadJSON(reader, basePath, document); });
	});
	reader.ReadArray("faces", false, [&](uint32_t) {
		fFaces.emplace_back();
		K_Face3D& face = fFaces.back();
		reader.ReadCurrentObject([&]() { face.ReadJSON(reader); });
	});
	_FinishRead(color, edgeColor, edgeWidth);
	return true;
}

void K_Mesh3D::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteIndent();
	stream.WriteText("[");
	stream.WriteNewline();
	stream.IncreaseIndent();
	BeginLine(stream, "default_color");
	stream.WriteColor(DefaultColor());
	stream.WriteNewline();
	BeginLine(stream, "edge_color");
	stream.WriteColor(DefaultEdgeColor());
	stream.WriteNewline();
	BeginLine(stream, "edge_width");
	stream.WriteFloat(DefaultEdgeWidth());
	stream.WriteNewline();
	BeginLine(stream, "clockwise");
	stream.WriteBool(fClockwise);
	stream.WriteNewline();

	auto writeVector = [&](float x, float y, const float* z) {
		stream.WriteIndent();
		stream.WriteFloat(x);
		stream.WriteSpace();
		stream.WriteFloat(y);
		if (z != nullptr) {
			stream.WriteSpace();
			stream.WriteFloat(*z);
		}
		stream.WriteNewline();
	};
	WriteIntLine(stream, "points", CountPoints());
	stream.IncreaseIndent();
	for (const VD_Vector3& point : fPoints)
		writeVector(point.x, point.y, &point.z);
	stream.DecreaseIndent();
	WriteIntLine(stream, "normals", CountNormals());
	stream.IncreaseIndent();
	for (const VD_Vector3& normal : fNormals)
		writeVector(normal.x, normal.y, &normal.z);
	stream.DecreaseIndent();
	WriteIntLine(stream, "texture_points", CountTexturePoints());
	stream.IncreaseIndent();
	for (const VD_Vector2& point : fTexturePoints)
		writeVector(point.x, point.y, nullptr);
	stream.DecreaseIndent();
	WriteIntLine(stream, "materials", CountMaterials());
	stream.IncreaseIndent();
	for (const auto& material : fMaterials) {
		stream.WriteIndent();
		material->WriteLegacy(stream);
		stream.WriteNewline();
	}
	stream.DecreaseIndent();
	WriteIntLine(stream, "faces", CountFaces());
	stream.IncreaseIndent();
	for (const K_Face3D& face : fFaces) {
		stream.WriteIndent();
		face.WriteLegacy(stream);
		stream.WriteNewline();
	}
	stream.DecreaseIndent();
	stream.DecreaseIndent();
	stream.WriteIndent();
	stream.WriteText("]");
	stream.WriteNewline();
}

bool K_Mesh3D::ReadLegacy(VD_IoStream& stream, const char* basePath, KovoDoc* document)
{
	rgb_color color = {255, 255, 255, 255};
	rgb_color edgeColor = {0, 0, 0, 255};
	float edgeWidth = kMesh3DDefaultEdgeWidth;
	_ClearForRead();
	const bool read = _ReadLegacyItems(stream, basePath, document, color, edgeColor, edgeWidth);
	if (!read) {
		// What was read stays; the mesh still has its default material.
		if (fMaterials.empty())
			fMaterials.push_back(std::make_unique<K_Material3D>());
		return false;
	}
	_FinishRead(color, edgeColor, edgeWidth);
	// Files before version 20 hold no normals.
	if (stream.Version() < 20)
		RebuildNormals(false);
	return true;
}

bool K_Mesh3D::_ReadLegacyItems(VD_IoStream& stream, const char* basePath, KovoDoc* document,
    rgb_color& color, rgb_color& edgeColor, float& edgeWidth)
{
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return ReadError(stream, kCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "[") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "]") == 0)
			return true;
		int32_t count = 0;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "default_color") == 0) {
			if (!stream.ReadColor(color))
				return ReadError(stream, kCheckDefaultColor);
		} else if (std::strcmp(key, "edge_color") == 0) {
			if (!stream.ReadColor(edgeColor))
				return ReadError(stream, kCheckEdgeColor);
		} else if (std::strcmp(key, "edge_width") == 0) {
			if (!stream.ReadFloat(edgeWidth))
				return ReadError(stream, kCheckEdgeWidth);
		} else if (std::strcmp(key, "clockwise") == 0) {
			if (!stream.ReadBool(fClockwise))
				return ReadError(stream, kCheckClockwise);
		} else if (std::strcmp(key, "points") == 0) {
			if (!ReadCount(stream, count))
				return ReadError(stream, kCheckPointCount);
			for (int32_t i = 0; i < count; i++) {
				VD_Vector3 point(0.0f, 0.0f, 0.0f);
				if (!stream.ReadFloat(point.x) || !stream.ReadFloat(point.y)
				    || !stream.ReadFloat(point.z))
					return ReadError(stream, kCheckPoint);
				fPoints.push_back(point);
			}
		} else if (std::strcmp(key, "normals") == 0) {
			if (!ReadCount(stream, count))
				return ReadError(stream, kCheckNormalCount);
			for (int32_t i = 0; i < count; i++) {
				VD_Vector3 normal(0.0f, 0.0f, 0.0f);
				if (!stream.ReadFloat(normal.x) || !stream.ReadFloat(normal.y)
				    || !stream.ReadFloat(normal.z))
					return ReadError(stream, kCheckNormal);
				(void)AddNormal(normal);
			}
		} else if (std::strcmp(key, "texture_points") == 0) {
			if (!ReadCount(stream, count))
				return ReadError(stream, kCheckTexturePointCount);
			for (int32_t i = 0; i < count; i++) {
				VD_Vector2 point(0.0f, 0.0f);
				if (!stream.ReadFloat(point.x) || !stream.ReadFloat(point.y))
					return ReadError(stream, kCheckTexturePoint);
				fTexturePoints.push_back(point);
			}
		} else if (std::strcmp(key, "materials") == 0) {
			if (!ReadCount(stream, count))
				return ReadError(stream, kCheckMaterialCount);
			for (int32_t i = 0; i < count; i++) {
				fMaterials.push_back(std::make_unique<K_Material3D>());
				if (!fMaterials.back()->ReadLegacy(stream, basePath, document))
					return ReadError(stream, kCheckMaterial);
			}
		} else if (std::strcmp(key, "faces") == 0) {
			if (!ReadCount(stream, count))
				return ReadError(stream, kCheckFaceCount);
			for (int32_t i = 0; i < count; i++) {
				fFaces.emplace_back();
				if (!fFaces.back().ReadLegacy(stream))
					return ReadError(stream, kCheckFace);
			}
		} else {
			return SetUnknownKeywordError(stream, key);
		}
	}
}
