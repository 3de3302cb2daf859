// The 3D layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/mesh3d/mesh3dlayer.h"

#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kMesh3dlayerIoSourcePath = "Shared/LibKovo/lib_kovo/mesh3dlayer";

// Numbers of the failed checks.
enum : int32_t {
	kMesh3dlayerIoCheckNoWord = 1158,
	kCheckExternalModel = 1172,
	kCheckOptions = 1179,
	kCheckEdgeOffset = 1183,
	kCheckResetZ = 1184,
	kCheckMesh = 1196
};

// Before this version documents kept no model: the OBJ file is imported again.
constexpr int32_t kFirstVersionWithModel = 20;

bool Mesh3dlayerIoReadError(VD_IoStream& stream, int32_t check)
{
	return SetReadError(stream, kMesh3dlayerIoSourcePath, check);
}

bool IsSceneFile(const VD_Path& path)
{
	const VD_String extension = path.Extension();
	return std::strcmp(extension.Buffer(), "qf3") == 0 || std::strcmp(extension.Buffer(), "qfz") == 0;
}

void LocateIfMissing(VD_Path& path, const char* basePath, KovoDoc* document)
{
	if (!path.IsFile())
		(void)LocateMissingFile(path, basePath, document);
}

} // namespace

void Mesh3DLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	writer.WriteRootedPath("external_model_fileref", fExternalModel.Buffer());
	writer.WritePath("external_model_path", fExternalModel.Buffer());
	writer.Key("3d_options");
	fOptions.WriteJSON(writer);
	writer.WriteDouble("edge_offset", fEdgeOffset);
	writer.Key("mesh");
	fMesh->WriteJSON(writer);
}

bool Mesh3DLayer::ReadJSON(KovoDocReader& reader)
{
	const char* projectPath = reader.ProjectPath();
	const bool hasProject = projectPath != nullptr && projectPath[0] != '\0';
	const VD_Path basePath = BasePathForFiles(hasProject, projectPath);

	fFileRef.reset();
	fExternalModel.Set("");
	VD_Path found;
	VD_String stored;
	bool present = false;
	if (reader.ReadFileRef("external_model_fileref", found)) {
		fExternalModel = found;
		present = true;
	} else if (reader.ReadRootedPathMember("external_model_path", stored)) {
		fExternalModel.Set(stored.Buffer());
		present = true;
	}
	if (present) {
		// The bookmark's text has no use on this system.
		VD_String bookmark;
		(void)reader.GetString("external_model_bookmark", bookmark);
	}
	reader.ReadObject("3d_options", false, [&]() { fOptions.ReadJSON(reader); });
	(void)reader.GetFloat("edge_offset", fEdgeOffset, false);
	reader.ReadObject(
	    "mesh", false, [&]() { (void)fMesh->ReadJSON(reader, basePath.Buffer(), fDocument); });
	if (!fExternalModel.IsEmpty() && IsSceneFile(fExternalModel))
		LocateIfMissing(fExternalModel, basePath.Buffer(), fDocument);
	return true;
}

void Mesh3DLayer::WriteLegacy(VD_IoStream& stream)
{
	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### mesh3d layer values");
	stream.WriteIndent();
	stream.WriteText("external_model ");
	stream.WritePath(fExternalModel.Buffer());
	stream.WriteNewline();
	WriteLine(stream, "3d_options ");
	fOptions.WriteLegacy(stream);
	stream.WriteIndent();
	stream.WriteText("edge_offset ");
	stream.WriteFloat(fEdgeOffset);
	stream.WriteNewline();
	WriteLine(stream, "mesh");
	fMesh->WriteLegacy(stream);
	stream.DecreaseIndent();
	WriteLine(stream, "}");
}

bool Mesh3DLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	fFileRef.reset();
	fExternalModel.Set("");
	ClearActions();
	const VD_Path basePath = stream.IsFileStream()
	    ? BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path())
	    : BasePathForFiles(false, nullptr);

	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return Mesh3dlayerIoReadError(stream, kMesh3dlayerIoCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			break;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "external_model") == 0) {
			VD_String path;
			if (!stream.ReadPath(path))
				return Mesh3dlayerIoReadError(stream, kCheckExternalModel);
			fExternalModel.Set(path.Buffer());
		} else if (std::strcmp(key, "3d_options") == 0) {
			if (!fOptions.ReadLegacy(stream))
				return Mesh3dlayerIoReadError(stream, kCheckOptions);
		} else if (std::strcmp(key, "edge_offset") == 0) {
			if (!stream.ReadFloat(fEdgeOffset))
				return Mesh3dlayerIoReadError(stream, kCheckEdgeOffset);
		} else if (std::strcmp(key, "reset_z") == 0) {
			// Older files kept the flag here; the options hold it now.
			bool resetZ = false;
			if (!stream.ReadBool(resetZ))
				return Mesh3dlayerIoReadError(stream, kCheckResetZ);
		} else if (std::strcmp(key, "mesh") == 0) {
			if (!fMesh->ReadLegacy(stream, basePath.Buffer(), fDocument))
				return Mesh3dlayerIoReadError(stream, kCheckMesh);
		} else if (!ReadLegacyProperty(stream, word)) {
			// The common reader sets the unknown-keyword or read-error text.
			return false;
		}
	}

	const bool older = stream.Version() < kFirstVersionWithModel;
	if (!fExternalModel.IsEmpty()) {
		const VD_String extension = fExternalModel.Extension();
		if (IsSceneFile(fExternalModel) || (older && std::strcmp(extension.Buffer(), "obj") == 0)) {
			LocateIfMissing(fExternalModel, basePath.Buffer(), fDocument);
			const VD_Path path(fExternalModel);
			SetSourceMesh(path.Buffer(), true);
		}
	}
	if (older)
		SetScaleCompensation(false);
	return true;
}
