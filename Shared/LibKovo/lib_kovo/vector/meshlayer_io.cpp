// The vector layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/vector/meshlayer.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kMeshlayerIoSourcePath = "Shared/LibKovo/lib_kovo/meshlayer";
// Versions of the line-based format that change the block.
constexpr int32_t kAbsoluteWidthVersion = 37;
constexpr int32_t kLastVersionWithoutAntialiasing = 46;
constexpr int32_t kFirstGapFillingVersion = 14;

// Numbers of the failed checks.
enum : int32_t {
	kMeshlayerIoCheckNoWord = 351,
	kCheckNoisyShapes = 363,
	kCheckNoisyLines = 364,
	kCheckAnimatedNoise = 365,
	kCheckExtraSketchy = 366,
	kCheckNoiseAmp = 367,
	kCheckNoiseScale = 368,
	kCheckNoiseInterval = 369,
	kCheckExtraLines = 370,
	kCheckGapFilling = 371,
	kCheckExcludeLines = 372,
	kCheckAntialiasing = 373,
	kCheck3DMode = 374,
	kCheckFillTexture = 378,
	kCheckLineTexture = 384,
	kCheckMesh = 396,
	kCheck3DOptions = 402
};

// Width factors become absolute widths; a lone key at 1 is stored as -1.
void ScaleWidthChannel(AnimChannel& channel, float width)
{
	auto& values = static_cast<AnimVal&>(channel);
	const int32_t keys = values.CountKeys();
	if (keys == 1 && std::fabs(values.GetValueByID(0) - 1.0f) <= 1e-6f) {
		values.SetValueByID(0, -1.0f);
		return;
	}
	for (int32_t i = 0; i < keys; i++)
		values.SetValueByID(i, values.GetValueByID(i) * width);
}

void ScalePointWidths(K_Point& point, float width)
{
	ScaleWidthChannel(point.fWidth, width);
	for (int32_t i = 0; i < point.fWidth.CountActions(); i++) {
		if (AnimChannel* action = point.fWidth.Action(i))
			ScaleWidthChannel(*action, width);
	}
}

// The line width a shape's outline is drawn with: its own, else what its styles define.
float ShapeLineWidth(const K_Shape& shape)
{
	float width = shape.fMyStyle.fLineWidth;
	if (!shape.fMyStyle.fDefineLineWidth) {
		if (shape.fInheritedStyle != nullptr && shape.fInheritedStyle->fDefineLineWidth)
			width = shape.fInheritedStyle->fLineWidth;
		if (shape.fInheritedStyle2 != nullptr && shape.fInheritedStyle2->fDefineLineWidth)
			width = shape.fInheritedStyle2->fLineWidth;
	}
	return width;
}

} // namespace

void MeshLayer::_ResetContent()
{
	fFillTextureRef.reset();
	fLineTextureRef.reset();
	fFillTexturePath.Set("");
	fLineTexturePath.Set("");
	fStaticFlat = -1;
	fTextureImages.reset();
	fMesh->Clear();
	{
		std::lock_guard<std::mutex> lock(f3DMutex);
		f3DVersion.reset();
		f3DMesh = nullptr;
	}
}

void MeshLayer::_FinishRead(const char* basePath)
{
	(void)basePath;
	fTriangulatedPoints = fMesh->CountPoints();
	fTriangulatedCurves = fMesh->CountCurves();
	fTriangulatedShapes = fMesh->CountShapes();
	fMesh->fContinuousTriangulation = fContinuousTriangulation;
	UpdateWarpMesh(false);
}

void MeshLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", "MeshLayer");
	writer.WriteBool("noisy_shapes", fNoisyShapes);
	writer.WriteBool("noisy_lines", fNoisyLines);
	writer.WriteBool("animated_noise", fAnimatedNoise);
	writer.WriteBool("extra_sketchy", fExtraSketchy);
	writer.WriteDouble("noise_amp", fNoiseAmp);
	writer.WriteDouble("noise_scale", fNoiseScale);
	writer.WriteInt("noise_interval", fNoiseInterval);
	writer.WriteInt("extra_lines", fExtraLines);
	writer.WriteBool("gap_filling", fGapFilling);
	writer.WriteBool("exclude_lines_from_mask", fExcludeLinesFromMask);
	writer.WriteBool("antialiasing", fAntialiasing);
	writer.WriteRootedPath("fill_texture_fileref", fFillTexturePath.Buffer());
	writer.WritePath("fill_texture_path", fFillTexturePath.Buffer());
	writer.WriteRootedPath("line_texture_fileref", fLineTexturePath.Buffer());
	writer.WritePath("line_texture_path", fLineTexturePath.Buffer());
	writer.WriteInt("3d_mode", f3DMode);
	writer.Key("3d_options");
	f3DOptions.WriteJSON(writer);
	writer.WriteBool("triangulated", fContinuousTriangulation);
	const VD_Path basePath
	    = BasePathForFiles(writer.ProjectPath()[0] != '\0', writer.ProjectPath());
	writer.Key("mesh");
	fMesh->WriteJSON(writer, basePath.Buffer());
}

bool MeshLayer::ReadJSON(KovoDocReader& reader)
{
	_ResetContent();

	reader.GetBool("noisy_shapes", fNoisyShapes, false);
	reader.GetBool("noisy_lines", fNoisyLines, false);
	reader.GetBool("animated_noise", fAnimatedNoise, false);
	reader.GetBool("extra_sketchy", fExtraSketchy, false);
	reader.GetFloat("noise_amp", fNoiseAmp, false);
	reader.GetFloat("noise_scale", fNoiseScale, false);
	reader.GetInt("noise_interval", fNoiseInterval, false);
	reader.GetInt("extra_lines", fExtraLines, false);
	reader.GetBool("gap_filling", fGapFilling, false);
	reader.GetBool("exclude_lines_from_mask", fExcludeLinesFromMask, false);
	reader.GetBool("antialiasing", fAntialiasing, false);
	reader.GetInt("3d_mode", f3DMode, false);
	reader.GetBool("triangulated", fContinuousTriangulation, false);

	VD_String path;
	if (!reader.ReadFileRef("fill_texture_fileref", fFillTexturePath)
	    && reader.ReadRootedPathMember("fill_texture_path", path)) {
		fFillTexturePath.Set(path.Buffer());
	}
	if (!reader.ReadFileRef("line_texture_fileref", fLineTexturePath)
	    && reader.ReadRootedPathMember("line_texture_path", path)) {
		fLineTexturePath.Set(path.Buffer());
	}

	const char* projectPath = reader.ProjectPath();
	const VD_Path basePath = BasePathForFiles(projectPath[0] != '\0', projectPath);
	(void)LocateMissingFile(fFillTexturePath, basePath.Buffer(), fDocument);
	(void)LocateMissingFile(fLineTexturePath, basePath.Buffer(), fDocument);
	bool meshRead = true;
	reader.ReadObject(
	    "mesh", false, [&]() { meshRead = fMesh->ReadJSON(reader, basePath.Buffer(), fDocument); });
	reader.ReadObject("3d_options", false, [&]() { f3DOptions.ReadJSON(reader); });
	const char* bookmark = nullptr;
	(void)reader.GetString("fill_texture_bookmark", bookmark, false);
	(void)reader.GetString("line_texture_bookmark", bookmark, false);

	_FinishRead(basePath.Buffer());
	return meshRead;
}

void MeshLayer::_WriteVersion37Widths(VD_IoStream& stream)
{
	const int32_t pointCount = fMesh->CountPoints();
	std::vector<bool> handled(static_cast<size_t>(pointCount), false);
	for (int32_t s = 0; s < fMesh->CountShapes(); s++) {
		K_Shape* shape = fMesh->Shape(s);
		if (!shape->fHasOutline)
			continue;
		const float width = ShapeLineWidth(*shape);
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1;
			int32_t segment = -1;
			shape->GetEdge(e, curveID, segment, -1, -1);
			K_Curve* curve
			    = curveID >= 0 && curveID < fMesh->CountCurves() ? fMesh->Curve(curveID) : nullptr;
			if (curve == nullptr || curve->CountPoints() == 0)
				continue;
			const int32_t ends[2] = {curve->PointIndex(segment),
			    curve->PointIndex((segment + 1) % curve->CountPoints())};
			for (int32_t index : ends) {
				if (index < 0 || index >= pointCount || handled[static_cast<size_t>(index)])
					continue;
				handled[static_cast<size_t>(index)] = true;
				ScalePointWidths(*fMesh->Point(index), width);
			}
		}
	}
	const float defaultWidth = KovoModelState::Instance().kovoLineWidth;
	for (int32_t i = 0; i < pointCount; i++) {
		if (!handled[static_cast<size_t>(i)])
			ScalePointWidths(*fMesh->Point(i), defaultWidth);
	}
	(void)stream;
}

void MeshLayer::WriteLegacy(VD_IoStream& stream)
{
	// The converted widths live only in the file: the channels are put back afterwards.
	std::vector<AnimVal> savedWidths;
	const bool absoluteWidths = stream.Version() == kAbsoluteWidthVersion;
	if (absoluteWidths) {
		savedWidths.reserve(static_cast<size_t>(fMesh->CountPoints()));
		for (int32_t i = 0; i < fMesh->CountPoints(); i++)
			savedWidths.push_back(fMesh->Point(i)->fWidth);
		_WriteVersion37Widths(stream);
	}

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	VD_Path basePath;
	if (stream.IsFileStream())
		basePath = BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path());
	WriteLegacyProperties(stream);
	WriteLine(stream, "### mesh layer values");
	WriteBoolLine(stream, "noisy_shapes", fNoisyShapes);
	WriteBoolLine(stream, "noisy_lines", fNoisyLines);
	WriteBoolLine(stream, "animated_noise", fAnimatedNoise);
	WriteBoolLine(stream, "extra_sketchy", fExtraSketchy);
	WriteFloatLine(stream, "noise_amp", fNoiseAmp);
	WriteFloatLine(stream, "noise_scale", fNoiseScale);
	WriteIntLine(stream, "noise_interval", fNoiseInterval);
	WriteIntLine(stream, "extra_lines", fExtraLines);
	WriteBoolLine(stream, "gap_filling", fGapFilling);
	WriteBoolLine(stream, "exclude_lines_from_mask", fExcludeLinesFromMask);
	if (stream.Version() > kLastVersionWithoutAntialiasing)
		WriteBoolLine(stream, "antialiasing", fAntialiasing);
	WritePathLine(stream, "fill_texture", fFillTexturePath.Buffer());
	WritePathLine(stream, "line_texture", fLineTexturePath.Buffer());
	WriteIntLine(stream, "3d_mode", f3DMode);
	WriteLine(stream, "3d_options ");
	f3DOptions.WriteLegacy(stream);
	WriteLine(stream, "mesh");
	fMesh->WriteLegacy(stream, basePath.Buffer(), fDocument);
	stream.DecreaseIndent();
	WriteLine(stream, "}");

	if (absoluteWidths) {
		for (int32_t i = 0; i < fMesh->CountPoints(); i++)
			fMesh->Point(i)->fWidth = savedWidths[static_cast<size_t>(i)];
	}
}

bool MeshLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	_ResetContent();
	ClearActions();
	if (stream.Version() < kFirstGapFillingVersion)
		fGapFilling = KovoModelState::Instance().gapFilling;

	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kMeshlayerIoSourcePath, kMeshlayerIoCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			break;
		if (key[0] == '#') {
			stream.SkipLine();
			continue;
		}
		bool handled = false;
		if (!_ReadLegacyKeyword(stream, word, handled))
			return false;
		// The common reader sets the unknown-keyword or read-error text.
		if (!handled && !ReadLegacyProperty(stream, word))
			return false;
	}

	VD_Path basePath;
	if (stream.IsFileStream())
		basePath = BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path());
	else
		basePath = BasePathForFiles(false, nullptr);
	(void)LocateMissingFile(fFillTexturePath, basePath.Buffer(), fDocument);
	(void)LocateMissingFile(fLineTexturePath, basePath.Buffer(), fDocument);
	_FinishRead(basePath.Buffer());
	return true;
}

bool MeshLayer::_ReadLegacyKeyword(VD_IoStream& stream, const VD_String& word, bool& handled)
{
	struct BoolEntry {
		const char* keyword;
		bool* value;
		int32_t check;
	};
	const BoolEntry bools[] = {{"noisy_shapes", &fNoisyShapes, kCheckNoisyShapes},
	    {"noisy_lines", &fNoisyLines, kCheckNoisyLines},
	    {"animated_noise", &fAnimatedNoise, kCheckAnimatedNoise},
	    {"extra_sketchy", &fExtraSketchy, kCheckExtraSketchy},
	    {"gap_filling", &fGapFilling, kCheckGapFilling},
	    {"exclude_lines_from_mask", &fExcludeLinesFromMask, kCheckExcludeLines},
	    {"antialiasing", &fAntialiasing, kCheckAntialiasing}};
	const char* key = word.Buffer();
	handled = true;
	for (const BoolEntry& entry : bools) {
		if (std::strcmp(key, entry.keyword) == 0)
			return stream.ReadBool(*entry.value) || SetReadError(stream, kMeshlayerIoSourcePath, entry.check);
	}
	if (std::strcmp(key, "noise_amp") == 0)
		return stream.ReadFloat(fNoiseAmp) || SetReadError(stream, kMeshlayerIoSourcePath, kCheckNoiseAmp);
	if (std::strcmp(key, "noise_scale") == 0)
		return stream.ReadFloat(fNoiseScale) || SetReadError(stream, kMeshlayerIoSourcePath, kCheckNoiseScale);
	if (std::strcmp(key, "noise_interval") == 0)
		return stream.ReadLong(fNoiseInterval)
		    || SetReadError(stream, kMeshlayerIoSourcePath, kCheckNoiseInterval);
	if (std::strcmp(key, "extra_lines") == 0)
		return stream.ReadLong(fExtraLines) || SetReadError(stream, kMeshlayerIoSourcePath, kCheckExtraLines);
	if (std::strcmp(key, "3d_mode") == 0)
		return stream.ReadLong(f3DMode) || SetReadError(stream, kMeshlayerIoSourcePath, kCheck3DMode);
	if (std::strcmp(key, "fill_texture") == 0 || std::strcmp(key, "line_texture") == 0) {
		const bool fill = key[0] == 'f';
		VD_String path;
		if (!stream.ReadPath(path))
			return SetReadError(stream, kMeshlayerIoSourcePath, fill ? kCheckFillTexture : kCheckLineTexture);
		(fill ? fFillTexturePath : fLineTexturePath).Set(path.Buffer());
		return true;
	}
	if (std::strcmp(key, "3d_options") == 0)
		return f3DOptions.ReadLegacy(stream) || SetReadError(stream, kMeshlayerIoSourcePath, kCheck3DOptions);
	if (std::strcmp(key, "mesh") == 0) {
		VD_Path basePath;
		if (stream.IsFileStream())
			basePath = BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path());
		else
			basePath = BasePathForFiles(false, nullptr);
		return fMesh->ReadLegacy(stream, basePath.Buffer(), fDocument)
		    || SetReadError(stream, kMeshlayerIoSourcePath, kCheckMesh);
	}
	handled = false;
	return true;
}
