// The 3D layer's scene exports: a Wavefront OBJ with its MTL material file, and a POV-Ray mesh2
// object. Several layers write into one file; the options carry the index bases and the
// material file's path from one layer to the next.

#include "lib_kovo/mesh3d/mesh3dlayer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr int32_t kSceneOBJ = 1;
constexpr int32_t kScenePOVRay = 2;

// The last component of a path written with either separator.
std::string FileNameOf(const char* path)
{
	const std::string text = path != nullptr ? path : "";
	const size_t slash = text.find_last_of("/\\");
	return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The material file beside the OBJ: only the last component's extension is replaced, so an
// output without one inside a dotted folder stays in its folder.
std::string MaterialPathFor(const char* objPath)
{
	std::string path = objPath != nullptr ? objPath : "";
	const size_t slash = path.find_last_of('/');
	const size_t dot = path.find_last_of('.');
	if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
		path.erase(dot);
	return path + ".mtl";
}

std::string WithoutSpaces(std::string text)
{
	text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
	return text;
}

// The model's points and normals as the exports write them.
class ScenePlacement {
public:
	ScenePlacement(Mesh3DLayer& layer, bool lathedOwnerBones)
	    : fLayer(layer)
	{
		KovoLayer* owner = layer.OwnerLayer();
		KovoDoc* document = layer.Document() != nullptr
		    ? layer.Document()
		    : (owner != nullptr ? owner->Document() : nullptr);
		int32_t frame = 0;
		if (document != nullptr)
			frame = document->CurFrame();
		else if (layer.CurFrame() != 0)
			frame = layer.CurFrame() + layer.TotalTimingOffset();

		KovoLayer& placed = owner != nullptr ? *owner : static_cast<KovoLayer&>(layer);
		placed.GetFullTransform(frame, fFull, nullptr);
		placed.GetTransformToBoneLayer(
		    owner != nullptr ? frame : layer.CurFrame() - layer.TotalTimingOffset(), fToBone,
		    nullptr);
		fFromBone = fToBone;
		fFromBone.Invert();

		fSkeleton = kovolayer_bones::SkeletonOf(layer.ControllingBoneLayer());
		if (fSkeleton == nullptr && lathedOwnerBones) {
			const auto* vector = dynamic_cast<const MeshLayer*>(owner);
			if (vector != nullptr && vector->f3DMode == VECTOR3D_LATHE)
				fSkeleton = kovolayer_bones::SkeletonOf(owner->ControllingBoneLayer());
		}
		const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
		if (docFrame == 0 && !kovolayer_bones::IsBoneTool(document))
			fSkeleton = nullptr;
		if (layer.HasFlexiBoneSubset() && layer.ControllingBoneLayer() != nullptr)
			layer.ApplyFlexiBoneSubset();
	}
	~ScenePlacement()
	{
		if (fLayer.ControllingBoneLayer() != nullptr)
			fLayer.ReleaseFlexiBoneSubset();
	}
	ScenePlacement(const ScenePlacement&) = delete;
	ScenePlacement& operator=(const ScenePlacement&) = delete;

	// Normals are written only for a model the bones leave as it is.
	bool Deformed() const { return fSkeleton != nullptr; }

	VD_Vector3 Point(const VD_Vector3& model) const
	{
		VD_Vector3 p = model;
		if (fSkeleton != nullptr && fLayer.LayerParentBone() == -3) {
			VD_Vector3 bone = p;
			fToBone.TransformPoint3(bone);
			VD_Vector2 moved;
			fSkeleton->DeformPoint(VD_Vector2(bone.x, bone.y), moved);
			p = VD_Vector3(moved.x, moved.y, bone.z);
			fFromBone.TransformPoint3(p);
		}
		fFull.TransformPoint3(p);
		return p;
	}

	VD_Vector3 Normal(const VD_Vector3& normal) const
	{
		VD_Vector3 n = normal;
		VD_Vector3 origin(0.0f, 0.0f, 0.0f);
		fFull.TransformPoint3(n);
		fFull.TransformPoint3(origin);
		n = n - origin;
		n.NormMe();
		return n;
	}

private:
	Mesh3DLayer& fLayer;
	VD_Matrix fFull;
	VD_Matrix fToBone;
	VD_Matrix fFromBone;
	K_Skeleton* fSkeleton = nullptr;
};

void WriteFormatted(VD_IoStream& stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void WriteFormatted(VD_IoStream& stream, const char* format, ...)
{
	char text[1024];
	va_list arguments;
	va_start(arguments, format);
	std::vsnprintf(text, sizeof(text), format, arguments);
	va_end(arguments);
	stream.WriteText(text);
}

// Whether every corner of the face names a texture point / a normal of the mesh.
bool TextureIndicesValid(const K_Mesh3D& mesh, const K_Face3D& face)
{
	for (int32_t k = 0; k < face.numP; k++) {
		if (face.T(k) < 0 || face.T(k) >= mesh.CountTexturePoints())
			return false;
	}
	return face.numP > 0;
}

bool NormalIndicesValid(const K_Mesh3D& mesh, const K_Face3D& face)
{
	for (int32_t k = 0; k < face.numP; k++) {
		if (face.N(k) < 0 || face.N(k) >= mesh.CountNormals())
			return false;
	}
	return face.numP > 0;
}

// One line of the POV-Ray block at the stream's indentation.
void PovLine(VD_IoStream& stream, const char* text)
{
	stream.WriteIndent();
	stream.WriteText(text);
	stream.WriteNewline();
}

void PovOpen(VD_IoStream& stream, const char* text)
{
	PovLine(stream, text);
	stream.IncreaseIndent();
}

void PovClose(VD_IoStream& stream)
{
	stream.DecreaseIndent();
	PovLine(stream, "}");
}

void PovCount(VD_IoStream& stream, int32_t count)
{
	stream.WriteIndent();
	WriteFormatted(stream, "%d,", int(count));
	stream.WriteNewline();
}

int32_t BaseOf(const VD_Message& options, const char* key)
{
	int32_t value = 1;
	if (!options.FindInt(key, value))
		value = 1;
	return value;
}

} // namespace

bool Mesh3DLayer::SupportsExportPass(int32_t kind) const
{
	return kind == kSceneOBJ || kind == kScenePOVRay;
}

void Mesh3DLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (IsEditOnly())
		return;
	if (kind == kSceneOBJ)
		ExportOBJ(stream, options);
	else if (kind == kScenePOVRay)
		ExportPOVRay(stream, options);
}

void Mesh3DLayer::ExportOBJ(VD_IoStream& stream, VD_Message& options)
{
	if (stream.IsReadMode())
		return;
	const std::string layerName = fOwnerLayer != nullptr ? fOwnerLayer->Name() : Name();
	const std::string prefix = WithoutSpaces(layerName) + "_";
	K_Mesh3D& mesh = *fMesh;

	// The material file: created by the first layer of the export, appended to by the others.
	VD_FileStream materials;
	materials.SuppressSaveAlert();
	bool materialsOpen = false;
	VD_String shared;
	if (options.FindString("mtlPath", shared)) {
		materialsOpen = materials.Open(shared.Buffer(), "a") == 0;
	} else if (auto* file = dynamic_cast<VD_FileStream*>(&stream);
	           file != nullptr && stream.IsFileStream()) {
		const std::string path = MaterialPathFor(file->Path());
		options.Set("mtlPath", path.c_str());
		materialsOpen = materials.Open(path.c_str(), "w") == 0;
		stream.WriteText("mtllib ");
		stream.WriteText(FileNameOf(path.c_str()).c_str());
		stream.WriteNewline();
	}
	if (materialsOpen) {
		for (int32_t i = 0; i < mesh.CountMaterials(); i++) {
			const K_Material3D& material = *mesh.MaterialAt(i);
			WriteFormatted(materials, "newmtl %s\n",
			    (prefix + WithoutSpaces(material.Name())).c_str());
			materials.WriteText("Ns 100\nKa 0 0 0\nKs 1 1 1\n");
			WriteFormatted(materials, "Kd %f %f %f\n", material.fColor.r / 255.0,
			    material.fColor.g / 255.0, material.fColor.b / 255.0);
			if (material.TexturePath()[0] != '\0')
				WriteFormatted(
				    materials, "map_Kd %s\n", FileNameOf(material.TexturePath()).c_str());
			if (material.OpacityPath()[0] != '\0')
				WriteFormatted(
				    materials, "map_D %s\n", FileNameOf(material.OpacityPath()).c_str());
		}
		(void)materials.Close();
	}

	const int32_t pointBase = BaseOf(options, "ptBase");
	const int32_t normalBase = BaseOf(options, "normBase");
	const int32_t textureBase = BaseOf(options, "texBase");

	const ScenePlacement placement(*this, false);
	stream.WriteText("g ");
	stream.WriteText(layerName.c_str());
	stream.WriteNewline();
	const auto writeVector = [&stream](const char* tag, const VD_Vector3& v) {
		stream.WriteText(tag);
		stream.WriteFloat(v.x);
		stream.WriteSpace();
		stream.WriteFloat(v.y);
		stream.WriteSpace();
		stream.WriteFloat(v.z);
		stream.WriteNewline();
	};
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		writeVector("v ", placement.Point(mesh.Point(i)));
	// Face lines name normals only when the layer wrote some.
	const bool normals = !placement.Deformed() && mesh.CountNormals() > 0;
	if (normals) {
		for (int32_t i = 0; i < mesh.CountNormals(); i++)
			writeVector("vn ", placement.Normal(mesh.Normal(i)));
	}
	for (int32_t i = 0; i < mesh.CountTexturePoints(); i++) {
		const VD_Vector2 uv = mesh.TexturePoint(i);
		stream.WriteText("vt ");
		stream.WriteFloat(uv.x);
		stream.WriteSpace();
		stream.WriteFloat(-uv.y);
		stream.WriteNewline();
	}

	// The first face compares with -1: a first face without material names none.
	int32_t lastMaterial = -1;
	for (int32_t f = 0; f < mesh.CountFaces(); f++) {
		const K_Face3D& face = *mesh.Face(f);
		if (!mesh.IsFaceUsable(face))
			continue;
		if (face.matID != lastMaterial) {
			lastMaterial = face.matID;
			// An index past the list names the default material.
			const K_Material3D* material = mesh.MaterialAt(std::max(face.matID, 0));
			if (material == nullptr)
				material = mesh.MaterialAt(0);
			if (material != nullptr) {
				stream.WriteText("usemtl ");
				stream.WriteText((prefix + WithoutSpaces(material->Name())).c_str());
				stream.WriteNewline();
			}
		}
		// An index outside its list counts as absent: the face is written without it.
		const bool faceTextured = TextureIndicesValid(mesh, face);
		const bool faceNormals = normals && NormalIndicesValid(mesh, face);
		stream.WriteText("f");
		for (int32_t k = 0; k < face.numP; k++) {
			char corner[64];
			const int p = int(face.P(k) + pointBase);
			const int n = int(face.N(k) + normalBase);
			if (!faceTextured) {
				if (faceNormals)
					std::snprintf(corner, sizeof(corner), " %d//%d", p, n);
				else
					std::snprintf(corner, sizeof(corner), " %d", p);
			} else {
				const int t = int(face.T(k) + textureBase);
				if (faceNormals)
					std::snprintf(corner, sizeof(corner), " %d/%d/%d", p, t, n);
				else
					std::snprintf(corner, sizeof(corner), " %d/%d", p, t);
			}
			stream.WriteText(corner);
		}
		stream.WriteNewline();
	}

	options.Set("ptBase", pointBase + mesh.CountPoints());
	// Advanced by what was written, so later layers' normal indices stay right.
	options.Set("normBase", normalBase + (normals ? mesh.CountNormals() : 0));
	options.Set("texBase", textureBase + mesh.CountTexturePoints());
}

void Mesh3DLayer::ExportPOVRay(VD_IoStream& stream, VD_Message& /*options*/)
{
	if (stream.IsReadMode())
		return;
	K_Mesh3D& mesh = *fMesh;
	const ScenePlacement placement(*this, true);
	// Every face needs an entry in the normal section: one face naming a normal that is not
	// there leaves the normals out altogether.
	bool normals = !placement.Deformed() && mesh.CountNormals() > 0;
	for (int32_t f = 0; normals && f < mesh.CountFaces(); f++) {
		const K_Face3D& face = *mesh.Face(f);
		normals = !mesh.IsFaceUsable(face) || NormalIndicesValid(mesh, face);
	}
	const bool uv = mesh.CountTexturePoints() > 0;
	const int32_t saved = stream.IndentLevel();

	const auto vectorLine = [&stream](const VD_Vector3& v, bool comma) {
		stream.WriteIndent();
		WriteFormatted(stream, "<%f, %f, %f>%s", double(v.x), double(v.y), double(v.z),
		    comma ? "," : "");
		stream.WriteNewline();
	};

	PovOpen(stream, "mesh2 {");
	PovOpen(stream, "vertex_vectors {");
	PovCount(stream, mesh.CountPoints());
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		vectorLine(placement.Point(mesh.Point(i)), i + 1 < mesh.CountPoints());
	PovClose(stream);
	if (normals) {
		PovOpen(stream, "normal_vectors {");
		PovCount(stream, mesh.CountNormals());
		for (int32_t i = 0; i < mesh.CountNormals(); i++)
			vectorLine(placement.Normal(mesh.Normal(i)), i + 1 < mesh.CountNormals());
		PovClose(stream);
	}
	if (uv) {
		PovOpen(stream, "uv_vectors {");
		PovCount(stream, mesh.CountTexturePoints());
		for (int32_t i = 0; i < mesh.CountTexturePoints(); i++) {
			const VD_Vector2 p = mesh.TexturePoint(i);
			stream.WriteIndent();
			WriteFormatted(stream, "<%f, %f>%s", double(p.x), double(1.0f - p.y),
			    i + 1 < mesh.CountTexturePoints() ? "," : "");
			stream.WriteNewline();
		}
		PovClose(stream);
	}
	PovOpen(stream, "texture_list {");
	PovCount(stream, mesh.CountMaterials());
	for (int32_t i = 0; i < mesh.CountMaterials(); i++) {
		const K_Material3D& material = *mesh.MaterialAt(i);
		PovOpen(stream, "texture {");
		stream.WriteIndent();
		if (material.TexturePath()[0] != '\0')
			WriteFormatted(stream, "pigment { image_map { \"%s\" } }",
			    FileNameOf(material.TexturePath()).c_str());
		else
			WriteFormatted(stream, "pigment { color rgb <%f, %f, %f> }",
			    material.fColor.r / 255.0, material.fColor.g / 255.0, material.fColor.b / 255.0);
		stream.WriteNewline();
		stream.DecreaseIndent();
		PovLine(stream, i + 1 < mesh.CountMaterials() ? "}," : "}");
	}
	PovClose(stream);

	// Faces of three and four corners (the latter as two triangles); others are left out.
	int32_t triangles = 0;
	for (int32_t f = 0; f < mesh.CountFaces(); f++) {
		const K_Face3D& face = *mesh.Face(f);
		if (mesh.IsFaceUsable(face))
			triangles += face.numP == 4 ? 2 : 1;
	}
	const int32_t lastFace = mesh.CountFaces() - 1;
	// Each face section: one entry per triangle, a "," between faces.
	const auto faceSection = [&](const char* title, auto&& entry) {
		PovOpen(stream, title);
		PovCount(stream, triangles);
		for (int32_t f = 0; f <= lastFace; f++) {
			const K_Face3D& face = *mesh.Face(f);
			if (!mesh.IsFaceUsable(face))
				continue;
			stream.WriteIndent();
			entry(face, 0, 1, 2);
			if (face.numP == 4) {
				stream.WriteText(",");
				stream.WriteNewline();
				stream.WriteIndent();
				entry(face, 0, 2, 3);
			}
			if (f != lastFace)
				stream.WriteText(",");
			stream.WriteNewline();
		}
		PovClose(stream);
	};
	faceSection("face_indices {", [&](const K_Face3D& face, int32_t a, int32_t b, int32_t c) {
		WriteFormatted(stream, "<%d %d %d>, %d", int(face.P(a)), int(face.P(b)), int(face.P(c)),
		    int(std::max(face.matID, 0)));
	});
	if (normals)
		faceSection("normal_indices {", [&](const K_Face3D& face, int32_t a, int32_t b, int32_t c) {
			WriteFormatted(
			    stream, "<%d %d %d>", int(face.N(a)), int(face.N(b)), int(face.N(c)));
		});
	if (uv) {
		faceSection("uv_indices {", [&](const K_Face3D& face, int32_t a, int32_t b, int32_t c) {
			if (!TextureIndicesValid(mesh, face))
				stream.WriteText("<0 0 0>");
			else
				WriteFormatted(
				    stream, "<%d %d %d>", int(face.T(a)), int(face.T(b)), int(face.T(c)));
		});
		PovLine(stream, "uv_mapping");
	}
	PovClose(stream);
	while (stream.IndentLevel() > saved)
		stream.DecreaseIndent();
}
