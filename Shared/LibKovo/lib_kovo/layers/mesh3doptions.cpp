#include "lib_kovo/layers/mesh3doptions.h"

#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kMesh3doptionsSourcePath = "Shared/LibKovo/lib_kovo/mesh3dlayer";

// Numbers of the failed checks.
enum : int32_t {
	kMesh3DCheckNoWord = 490,
	kCheckShadingMode = 502,
	kCheckShadingDensity = 503,
	kCheckShadingColor = 504,
	kCheckSilhouetteEdges = 506,
	kCheckMaterialEdges = 507,
	kCheckCreaseEdges = 508,
	kCheckCreaseAngle = 509,
	kCheckEdgeExtension = 510,
	kCheckBackfaceRemoval = 512,
	kCheckResetZ = 513
};

} // namespace

Mesh3DOptions::~Mesh3DOptions()
{
	NotifyObjectGone(this, sizeof(*this));
}

void Mesh3DOptions::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("type", "Mesh3DOptions");
	writer.WriteInt("3d_shading_mode", fShadingMode);
	writer.WriteInt("3d_shading_density", fShadingDensity);
	writer.WriteColor("3d_shading_color", fShadingColor);
	writer.WriteBool("3d_silhouette_edges", fSilhouetteEdges);
	writer.WriteBool("3d_material_edges", fMaterialEdges);
	writer.WriteBool("3d_crease_edges", fCreaseEdges);
	writer.WriteDouble("3d_crease_angle", fCreaseAngle);
	writer.WriteDouble("3d_edge_extension", fEdgeExtension);
	writer.WriteBool("3d_backface_removal", fBackfaceRemoval);
	writer.WriteBool("3d_reset_z", fResetZ);
	writer.EndObject();
}

void Mesh3DOptions::ReadJSON(KovoDocReader& reader)
{
	reader.GetInt("3d_shading_mode", fShadingMode, false);
	reader.GetInt("3d_shading_density", fShadingDensity, false);
	(void)reader.ReadColor("3d_shading_color", fShadingColor);
	reader.GetBool("3d_silhouette_edges", fSilhouetteEdges, false);
	reader.GetBool("3d_material_edges", fMaterialEdges, false);
	reader.GetBool("3d_crease_edges", fCreaseEdges, false);
	reader.GetFloat("3d_crease_angle", fCreaseAngle, false);
	reader.GetFloat("3d_edge_extension", fEdgeExtension, false);
	reader.GetBool("3d_backface_removal", fBackfaceRemoval, false);
	reader.GetBool("3d_reset_z", fResetZ, false);
}

void Mesh3DOptions::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteIndent();
	stream.WriteText("[");
	stream.WriteNewline();
	stream.IncreaseIndent();
	BeginLine(stream, "3d_shading_mode");
	stream.WriteInt(fShadingMode);
	stream.WriteNewline();
	BeginLine(stream, "3d_shading_density");
	stream.WriteInt(fShadingDensity);
	stream.WriteNewline();
	BeginLine(stream, "3d_shading_color");
	stream.WriteColor(fShadingColor);
	stream.WriteNewline();
	BeginLine(stream, "3d_silhouette_edges");
	stream.WriteBool(fSilhouetteEdges);
	stream.WriteNewline();
	BeginLine(stream, "3d_material_edges");
	stream.WriteBool(fMaterialEdges);
	stream.WriteNewline();
	BeginLine(stream, "3d_crease_edges");
	stream.WriteBool(fCreaseEdges);
	stream.WriteNewline();
	BeginLine(stream, "3d_crease_angle");
	stream.WriteFloat(fCreaseAngle);
	stream.WriteNewline();
	BeginLine(stream, "3d_edge_extension");
	stream.WriteFloat(fEdgeExtension);
	stream.WriteNewline();
	BeginLine(stream, "3d_backface_removal");
	stream.WriteBool(fBackfaceRemoval);
	stream.WriteNewline();
	BeginLine(stream, "3d_reset_z");
	stream.WriteBool(fResetZ);
	stream.WriteNewline();
	stream.DecreaseIndent();
	stream.WriteIndent();
	stream.WriteText("]");
	stream.WriteNewline();
}

bool Mesh3DOptions::ReadLegacy(VD_IoStream& stream)
{
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kMesh3doptionsSourcePath, kMesh3DCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "[") == 0 || std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "]") == 0 || std::strcmp(key, "}") == 0)
			return true;
		if (key[0] == '#') {
			stream.SkipLine();
			continue;
		}
		bool read = true;
		int32_t check = 0;
		if (std::strcmp(key, "3d_shading_mode") == 0) {
			read = stream.ReadLong(fShadingMode);
			check = kCheckShadingMode;
		} else if (std::strcmp(key, "3d_shading_density") == 0) {
			read = stream.ReadLong(fShadingDensity);
			check = kCheckShadingDensity;
		} else if (std::strcmp(key, "3d_shading_color") == 0) {
			read = stream.ReadColor(fShadingColor);
			check = kCheckShadingColor;
		} else if (std::strcmp(key, "3d_silhouette_edges") == 0) {
			read = stream.ReadBool(fSilhouetteEdges);
			check = kCheckSilhouetteEdges;
		} else if (std::strcmp(key, "3d_material_edges") == 0) {
			read = stream.ReadBool(fMaterialEdges);
			check = kCheckMaterialEdges;
		} else if (std::strcmp(key, "3d_crease_edges") == 0) {
			read = stream.ReadBool(fCreaseEdges);
			check = kCheckCreaseEdges;
		} else if (std::strcmp(key, "3d_crease_angle") == 0) {
			read = stream.ReadFloat(fCreaseAngle);
			check = kCheckCreaseAngle;
		} else if (std::strcmp(key, "3d_edge_extension") == 0) {
			read = stream.ReadFloat(fEdgeExtension);
			check = kCheckEdgeExtension;
		} else if (std::strcmp(key, "3d_backface_removal") == 0) {
			read = stream.ReadBool(fBackfaceRemoval);
			check = kCheckBackfaceRemoval;
		} else if (std::strcmp(key, "3d_reset_z") == 0) {
			read = stream.ReadBool(fResetZ);
			check = kCheckResetZ;
		} else {
			return SetUnknownKeywordError(stream, key);
		}
		if (!read)
			return SetReadError(stream, kMesh3doptionsSourcePath, check);
	}
}
