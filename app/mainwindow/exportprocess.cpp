// Exports and export tools started as second processes of the program.
#include "mainwindow/exportprocess.h"

#include <string>

#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/process/vdp_process.h"

namespace {

constexpr int32_t kPackagedKind = 1;
// "every composition"; -1 is none.
constexpr int32_t kAllLayerComps = 20000;

void AddInteger(std::vector<std::string>& arguments, const char* name, int32_t value)
{
	arguments.emplace_back(name);
	arguments.push_back(std::to_string(value));
}

} // namespace

std::vector<std::string> ExportSwitches(const KovoDoc& document, const ExportSettings& settings,
    const VD_Message* prefs, int32_t everyCompIndex)
{
	std::vector<std::string> arguments {"-render-with-ui"};
	const VD_String extension = settings.outputFormat.FileExtension();
	arguments.emplace_back("-format");
	arguments.emplace_back(extension.Buffer());
	if (IsQuickTimeName(extension.Buffer()) && prefs != nullptr) {
		for (const char* key : {"qtCodec", "qtDepth", "qtQuality"}) {
			if (!prefs->HasKey(key))
				continue;
			const char* name
			    = key[2] == 'C' ? "-videocodec" : (key[2] == 'D' ? "-depth" : "-quality");
			AddInteger(arguments, name, prefs->GetString(key).ToInt());
		}
	}
	if (settings.startFrame != -1)
		AddInteger(arguments, "-start", settings.startFrame);
	if (settings.endFrame != -1)
		AddInteger(arguments, "-end", settings.endFrame);
	// Every flag goes with its value: the started program's own defaults are not the settings'.
	const struct {
		bool on;
		const char* name;
	} flags[] = {
	    {settings.halfSize, "-halfsize"},
	    {settings.halfFps, "-halffps"},
	    {settings.antialiasing, "-aa"},
	    {settings.shapeEffects, "-shapefx"},
	    {settings.layerEffects, "-layerfx"},
	    {settings.reducedParticles, "-fewparticles"},
	    {settings.renderMutedChannels, "-rendermutedchannels"},
	    {settings.extraImageQuality, "-extrasmooth"},
	    {settings.useNTSCColors, "-ntscsafe"},
	    {!settings.dontPremultiply, "-premultiply"},
	    {settings.variableWidths, "-variablewidths"},
	    {settings.enableMultithreading, "-multithreaded"},
	};
	for (const auto& flag : flags) {
		arguments.emplace_back(flag.name);
		arguments.emplace_back(flag.on ? "yes" : "no");
	}
	const int32_t comp = settings.exportLayerCompIndex;
	if (comp == kAllLayerComps) {
		if (everyCompIndex >= 0 && everyCompIndex < document.CountLayerComps()) {
			if (const LayerComp* chosen = document.GetLayerComp(everyCompIndex)) {
				arguments.emplace_back("-layercomp");
				arguments.emplace_back(chosen->Name());
				arguments.emplace_back("-addlayercompsuffix");
				arguments.emplace_back("yes");
			}
		}
	} else if (comp >= 0 && comp < document.CountLayerComps()) {
		if (const LayerComp* chosen = document.GetLayerComp(comp)) {
			arguments.emplace_back("-layercomp");
			arguments.emplace_back(chosen->Name());
		}
	}
	if (settings.outputFormat.kind == ExportFormat::kPreset) {
		arguments.emplace_back("-options");
		arguments.emplace_back(settings.outputFormat.name.Buffer());
	}
	VD_String lower = extension;
	lower.ToLower();
	if (lower.Equals("gif") || lower.Equals("animated gif")) {
		std::string value = "numcolors " + std::to_string(settings.animGIF_numColors);
		if (settings.animGIF_dithering)
			value += " dithering";
		if (settings.animGIF_transparency)
			value += " transparency";
		if (settings.animGIF_frameDifferencing)
			value += " differencing";
		arguments.emplace_back("-animgif");
		arguments.push_back(value);
	}
	if (!settings.savePath.IsEmpty()) {
		arguments.emplace_back("-output");
		arguments.emplace_back(settings.savePath.Buffer());
	}
	return arguments;
}

std::vector<std::vector<std::string>> ExportSwitchSets(
    const KovoDoc& document, const ExportSettings& settings, const VD_Message* prefs)
{
	std::vector<std::vector<std::string>> sets;
	const int32_t comps = document.CountLayerComps();
	if (settings.exportLayerCompIndex == kAllLayerComps && comps > 0) {
		for (int32_t i = 0; i < comps; i++) {
			if (document.GetLayerComp(i) != nullptr)
				sets.push_back(ExportSwitches(document, settings, prefs, i));
		}
	}
	if (sets.empty())
		sets.push_back(ExportSwitches(document, settings, prefs));
	return sets;
}

VD_Path ApplicationExecutablePath()
{
	return GetApplicationPath();
}

bool ExportInSeparateProcess(KovoDoc& document, const ExportSettings& settings,
    const VD_Message* prefs)
{
	// The renderer deletes with "-deletedocument" only the copies in this folder: the run's own
	// temporary folder goes when this process ends, while the started one still reads the copy.
	const VD_Path folder = CommandLineRenderer::TemporaryCopyFolder();
	if (folder.IsEmpty() || (!folder.IsFolder() && !folder.CreateFolder(false, true)))
		return false;
	// The document's name is a file name; only its last component is ever used.
	std::string base(document.Name());
	if (const size_t slash = base.rfind('/'); slash != std::string::npos)
		base.erase(0, slash + 1);
	VD_Path name(base.c_str());
	const VD_String extension = DocumentKindExtension(kPackagedKind, true);
	if (!name.EndsWith(extension.Buffer())) {
		VD_String stem = name.NameWithoutExtension();
		if (stem.IsEmpty())
			stem.Set("Untitled");
		stem.Append(extension.Buffer());
		name = VD_Path(stem);
	}

	// One started program per composition when every one is exported: each deletes its own
	// copy when it is done.
	bool allStarted = true;
	for (std::vector<std::string>& switches : ExportSwitchSets(document, settings, prefs)) {
		VD_Path copy(folder);
		copy.Append(name);
		copy = copy.MakeUnique(Localize("/Renderer/RenderConflictSuffix= - Render "));
		if (document.WriteExportCopy(copy.Buffer(), kPackagedKind, "Rendersave", 0) != 0) {
			allStarted = false;
			continue;
		}
		std::vector<std::string> arguments {ApplicationExecutablePath().Buffer()};
		for (std::string& argument : switches)
			arguments.push_back(std::move(argument));
		arguments.emplace_back("-deletedocument");
		arguments.emplace_back("yes");
		arguments.emplace_back(copy.Buffer());
		if (!vdp::StartProgram(arguments)) {
			(void)copy.Delete();
			allStarted = false;
		}
	}
	return allStarted;
}

bool LaunchExportTool(bool batch, const std::vector<VD_Path>& paths)
{
	std::vector<std::string> arguments {
	    ApplicationExecutablePath().Buffer(), batch ? "-batchexport" : "-exporter"};
	for (const VD_Path& path : paths)
		arguments.emplace_back(path.Buffer());
	return vdp::StartProgram(arguments);
}
