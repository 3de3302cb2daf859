#include "commandline/commandlinerenderer.h"

#include <cmath>
#include <memory>

#include "commandline/documentloader.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

// The folder and the name with one separator between, unless either brings its own.
VD_String JoinPath(const VD_String& folder, const VD_String& name)
{
	if (folder.IsEmpty())
		return name;
	VD_String joined(folder);
	if (!folder.EndsWith("/") && !name.StartsWith("/"))
		joined.AppendChar(VD_Path::kSeparator);
	joined.Append(name);
	return joined;
}

// The smaller side scaled by limit / larger, in single precision, rounded half away from zero.
int32_t ScaledSide(int32_t side, int32_t limit, int32_t larger)
{
	const float factor = static_cast<float>(limit) / static_cast<float>(larger);
	return static_cast<int32_t>(std::lround(static_cast<float>(side) * factor));
}

bool IsDotsName(const VD_String& name)
{
	return name.Equals(".") || name.Equals("..");
}

} // namespace

VD_String CommandLineRenderer::BuildOutputPath(
    int32_t index, ExportSettings& settings, const char* comp)
{
	const VD_String compName(comp != nullptr ? comp : "");
	bool explicitOutput = index >= 0 && index < outputs.Count();
	if (explicitOutput) {
		const VD_Path entry(outputs.StringAt(index));
		if (!entry.IsEmpty() && entry.IsFolder()) {
			outFolder = entry;
			explicitOutput = false;
		}
	}

	VD_String folder;
	VD_String baseName;
	if (explicitOutput) {
		const VD_Path entry(outputs.StringAt(index));
		folder = entry.ParentFolder();
		baseName = entry.FileName();
	} else if (index < 0 || index >= inputs.Count()) {
		return VD_String();
	} else {
		const VD_Path input(inputs.StringAt(index));
		folder = outFolder.IsEmpty() ? VD_String(input.ParentFolder()) : VD_String(outFolder);
		baseName = input.FileName();
	}

	VD_String name = baseName.BeforeLast('.');
	if (addFormatSuffix) {
		name.AppendChar('-');
		name.Append(format);
	}
	if (!compName.IsEmpty() && addLayerCompSuffix) {
		name.AppendChar('-');
		name.Append(compName);
	}
	const VD_String extension = settings.outputFormat.FileExtension();
	if (!extension.IsEmpty()) {
		name.AppendChar('.');
		name.Append(extension);
	}
	name.SafeFileName();

	if (!compName.IsEmpty() && createFolderForLayerComps) {
		VD_String compFolder(compName);
		compFolder.SafeFileName();
		// A composition named "." or ".." would place the output beside or above the folder.
		if (IsDotsName(compFolder))
			return VD_String();
		folder = JoinPath(folder, compFolder);
		const VD_Path folderPath(folder);
		if (!folderPath.IsFolder())
			(void)folderPath.CreateFolder(false, false);
	}
	return JoinPath(folder, name);
}

void CommandLineRenderer::AdjustOutputSize(
    ExportSettings& settings, int32_t& width, int32_t& height) const
{
	if (halfSize) {
		width /= 2;
		height /= 2;
	}
	const ExportFormat& output = settings.outputFormat;
	if (output.Matches("Movie|AVI Movie")) {
		while (width % 4 != 0)
			width++;
	}
	if (output.kind == ExportFormat::kPreset) {
		while (width % 4 != 0)
			width++;
		while (height % 4 != 0)
			height++;
	}
	if (IsLegacyQuickTimeFormat(output.name.Buffer())) {
		if (width > 4000) {
			height = ScaledSide(height, 4000, width);
			width = 4000;
		}
		if (height > 4000) {
			width = ScaledSide(width, 4000, height);
			height = 4000;
		}
	}
	VD_String lowerName(output.name);
	lowerName.ToLower();
	if (lowerName.Equals("animated gif") || lowerName.Equals("gif")) {
		if (width > 1920) {
			height = ScaledSide(height, 1920, width);
			width = 1920;
		}
		if (height > 1080) {
			width = ScaledSide(width, 1080, height);
			height = 1080;
		}
	}
}

void CommandLineRenderer::ListLayerCompNames(const char* path, VD_StringList& names)
{
	bool damaged = false;
	std::string cause;
	std::unique_ptr<KovoDoc> document = LoadDocumentFile(path, damaged, cause);
	if (document == nullptr || document->LoadFailed())
		return;
	for (int32_t i = 0; i < document->CountLayerComps(); i++)
		names.Append(document->GetLayerComp(i)->Name());
}
