#include "commandline/commandlinerenderer.h"

#include <cstdio>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/movies/vd_movieformats.h"

namespace {

constexpr const char* kKovoDocType = "application/x-vnd.vd_kovodoc";
constexpr const char* kSiblingDocType = "application/x-vnd.vd_brvxdoc";

bool IsOneOf(const VD_String& word, std::initializer_list<const char*> choices)
{
	for (const char* choice : choices) {
		if (word.Equals(choice))
			return true;
	}
	return false;
}

// "%d" conversion: false, and the value untouched, when the text does not begin with a number.
bool ReadNumber(const VD_String& text, int32_t& value)
{
	int number = 0;
	if (std::sscanf(text.Buffer(), "%d", &number) != 1)
		return false;
	value = number;
	return true;
}

VD_String Lowered(const VD_String& text)
{
	VD_String lowered(text);
	lowered.ToLower();
	return lowered;
}

// The movie preset a format word asks for. Without "-options" the word alone would name no
// preset, and the movie would get no container; the first row of the format table made for that
// extension serves instead.
VD_String MoviePreset(const VD_String& extension, const VD_String& options)
{
	if (!options.IsEmpty())
		return options;
	for (int32_t i = 0; i < MovieFormatCount(); i++) {
		MovieFormatDescription row;
		MovieFormatInfo(i, row);
		if (row.extension.Equals(extension))
			return row.name;
	}
	return options;
}

} // namespace

CommandLineRenderer::CommandLineRenderer(const VD_StringList& argumentList, bool withWindow)
    : CommandLineBase(argumentList)
    , uiMode(withWindow)
    , format("jpeg")
{
	ExportSettings defaults;
	defaults.Reset();
	quality = defaults.quality;
	depth = defaults.depth;
	antialiasing = defaults.antialiasing;
	shapeEffects = defaults.shapeEffects;
	layerEffects = defaults.layerEffects;
	halfSize = defaults.halfSize;
	halfFps = defaults.halfFps;
	reducedParticles = defaults.reducedParticles;
	renderMutedChannels = defaults.renderMutedChannels;
	extraImageQuality = defaults.extraImageQuality;
	useNTSCColors = defaults.useNTSCColors;
	dontPremultiply = defaults.dontPremultiply;
	variableWidths = defaults.variableWidths;
	enableMultithreading = defaults.enableMultithreading;
	animGIF_numColors = defaults.animGIF_numColors;
	animGIF_dithering = defaults.animGIF_dithering;
	animGIF_transparency = defaults.animGIF_transparency;
	animGIF_frameDifferencing = defaults.animGIF_frameDifferencing;
	// The document's own range unless the command line names one.
	startFrame = -1;
	endFrame = -1;
}

CommandLineRenderer::~CommandLineRenderer()
{
	if (uiMode && deleteDocument)
		_DeleteTemporaryInputs();
}

const char* CommandLineRenderer::ClassName() const
{
	return "CommandLineRenderer";
}

void CommandLineRenderer::HandleMessage(VD_Message* message)
{
}

int32_t CommandLineRenderer::ParseArguments()
{
	const int32_t count = CountArguments();
	for (int32_t i = 0; i < count; i++) {
		const VD_String typed = GetArgument(i);
		const VD_String word = Lowered(typed);
		// The value of a value-taking switch: the next argument, consumed.
		auto value = [&]() {
			VD_String next = GetArgument(i + 1);
			i++;
			return next;
		};
		auto yes = [&]() { return Lowered(value()).Equals("yes"); };
		auto notNo = [&]() { return !Lowered(value()).Equals("no"); };

		if (IsOneOf(word, {"-render", "-r"})) {
		} else if (IsOneOf(word, {"-rui", "-renderui", "-render-with-ui"})) {
			uiMode = true;
		} else if (word.Equals("-nsdocumentrevisionsdebugmode")) {
			(void)value();
		} else if (IsOneOf(word, {"-verbose", "-v", "--v", "--verbose"})) {
			verbose = true;
		} else if (IsOneOf(word, {"-quiet", "-q", "--quiet"})) {
			quiet = true;
		} else if (IsOneOf(word, {"-pause", "--pause"})) {
			pause = true;
		} else if (word.Equals("-log")) {
			logPath = value();
		} else if (IsOneOf(word, {"-format", "-f"})) {
			format = value();
		} else if (IsOneOf(word, {"-console", "--console", "-attachconsole", "--attachconsole"})) {
			console = !uiMode;
		} else if (IsOneOf(word, {"-output", "-o"})) {
			VD_Path output(value());
			output.MakeAbsolute();
			outputs.Append(output.Buffer());
		} else if (word.Equals("-outfolder")) {
			outFolder = value();
		} else if (word.Equals("-videocodec")) {
			const VD_String codec = value();
			videoCodec.SetInt(CodecFourCC(codec.Buffer()));
		} else if (word.Equals("-audiocodec")) {
			audioCodec = value();
		} else if (word.Equals("-quality")) {
			const VD_String text = value();
			if (!text.IsEmpty() && text.IsDigits())
				(void)ReadNumber(text, quality);
		} else if (word.Equals("-depth")) {
			(void)ReadNumber(value(), depth);
		} else if (IsOneOf(word, {"-start", "-startframe"})) {
			(void)ReadNumber(value(), startFrame);
		} else if (IsOneOf(word, {"-end", "-endframe"})) {
			(void)ReadNumber(value(), endFrame);
		} else if (word.Equals("-aa")) {
			antialiasing = yes();
		} else if (word.Equals("-shapefx")) {
			shapeEffects = yes();
		} else if (word.Equals("-layerfx")) {
			layerEffects = yes();
		} else if (word.Equals("-halfsize")) {
			halfSize = yes();
		} else if (word.Equals("-halffps")) {
			halfFps = yes();
		} else if (word.Equals("-fewparticles")) {
			reducedParticles = yes();
		} else if (word.Equals("-rendermutedchannels")) {
			renderMutedChannels = notNo();
		} else if (word.Equals("-extrasmooth")) {
			extraImageQuality = yes();
		} else if (word.Equals("-ntscsafe")) {
			useNTSCColors = yes();
		} else if (word.Equals("-premultiply")) {
			dontPremultiply = !yes();
		} else if (word.Equals("-variablewidths")) {
			variableWidths = yes();
		} else if (IsOneOf(word, {"-multithread", "-multithreaded", "-multithreading"})) {
			enableMultithreading = yes();
		} else if (word.Equals("-layercomp")) {
			layerComp = value();
		} else if (word.Equals("-addformatsuffix")) {
			const VD_String next = Lowered(GetArgument(i + 1));
			addFormatSuffix = !next.Equals("no");
			if (next.Equals("yes") || next.Equals("no"))
				i++;
		} else if (word.Equals("-addlayercompsuffix")) {
			addLayerCompSuffix = yes();
		} else if (IsOneOf(word,
		               {"-createfolderforlayercomps", "-createfoldersforlayercomps",
		                   "-createfolderforlayercomp", "-createfoldersforlayercomp"})) {
			createFolderForLayerComps = yes();
		} else if (IsOneOf(word, {"-deletedocument", "--deletedocument"})) {
			deleteDocument = yes();
		} else if (word.Equals("-options")) {
			options = value();
		} else if (word.Equals("-animgif")) {
			_ParseAnimGif(Lowered(value()));
		} else {
			const int32_t result = _AddDocument(typed);
			if (result != 0)
				return result;
		}
	}
	return 0;
}

void CommandLineRenderer::_ParseAnimGif(VD_String value)
{
	if (value.Contains("numcolors")) {
		// Words are the texts between single blanks; the first empty word ends the scan.
		VD_StringList* words = value.Split(" ");
		for (int32_t n = 0; n < words->Count(); n++) {
			const VD_String word(words->StringAt(n));
			if (word.IsEmpty())
				break;
			if (word.Equals("numcolors")) {
				int32_t colors = 0;
				if (n + 1 < words->Count())
					(void)ReadNumber(VD_String(words->StringAt(n + 1)), colors);
				const bool allowed = colors >= 2 && colors <= 256 && (colors & (colors - 1)) == 0;
				animGIF_numColors = allowed ? colors : 256;
				break;
			}
		}
		delete words;
	}
	animGIF_dithering = value.Contains("dithering");
	animGIF_transparency = value.Contains("transparency");
	animGIF_frameDifferencing = value.Contains("differencing");
}

int32_t CommandLineRenderer::_AddDocument(const VD_String& argument)
{
	VD_Path path(argument);
	path.MakeAbsolute();
	// With a progress window the person who started the export sees why nothing comes.
	auto alert = [&](const char* key) {
		if (uiMode)
			(void)ShowAlert(nullptr, 1, LocalizeText(key), path.Buffer(), nullptr, nullptr);
	};
	if (!path.IsFile()) {
		alert("/CommandLine/Renderer/TheProjectDocumentDoesNotExist=The project document does "
		      "not exist");
		return ReportError(
		    kErrorDocumentMissing, "The project document does not exist: %s", path.Buffer());
	}
	const VD_String type = path.MimeType();
	if (!type.Equals(kKovoDocType) && !type.Equals(kSiblingDocType)) {
		alert("/CommandLine/Renderer/UnableToLoadProjectDocument=Unable to load project document "
		      "(invalid type)");
		return ReportError(kErrorDocumentDamaged,
		    "Unable to load project document (invalid type): %s", path.Buffer());
	}
	inputs.Append(path.Buffer());
	return 0;
}

int32_t CommandLineRenderer::ApplyToSettings(ExportSettings& settings)
{
	settings.Reset();
	settings.videoCodec = videoCodec;
	settings.audioCodec = audioCodec;
	settings.quality = quality;
	settings.depth = depth;
	settings.startFrame = startFrame;
	settings.endFrame = endFrame;
	settings.antialiasing = antialiasing;
	settings.shapeEffects = shapeEffects;
	settings.layerEffects = layerEffects;
	settings.variableWidths = variableWidths;
	settings.halfSize = halfSize;
	settings.halfFps = halfFps;
	settings.reducedParticles = reducedParticles;
	settings.renderMutedChannels = renderMutedChannels;
	settings.extraImageQuality = extraImageQuality;
	settings.useNTSCColors = useNTSCColors;
	settings.dontPremultiply = dontPremultiply;
	settings.enableMultithreading = enableMultithreading;
	settings.animGIF_numColors = animGIF_numColors;
	settings.animGIF_dithering = animGIF_dithering;
	settings.animGIF_transparency = animGIF_transparency;
	settings.animGIF_frameDifferencing = animGIF_frameDifferencing;
	settings.mediaPluginOptions = options;

	const VD_String f = Lowered(format);
	VD_String key;
	if (f.Equals("animated gif") || f.Equals("gif")) {
		key.Set("Movie|Animated GIF");
	} else if (f.Equals("svg")) {
		key.Set("Movie|SVG");
	} else {
		const VD_Path probe(VD_String("FakeFilename.", f));
		const VD_String type = probe.MimeType();
		if (type.BeforeFirst('/').Equals("image")) {
			if (type.Equals("image/x-photoshop"))
				key.Set("Image|PSD");
			else
				key = VD_String("Image|", f);
		} else {
			key = VD_String("Preset|", MoviePreset(f, options));
		}
	}
	settings.outputFormat = ExportFormat::ParseKey(key.Buffer());

	if (outputs.Count() == 0 && !outFolder.IsEmpty() && !outFolder.IsFolder())
		return ReportError(
		    kErrorNoOutputFolder, "The output folder does not exist: %s", outFolder.Buffer());
	return 0;
}
