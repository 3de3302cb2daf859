#include "application/kovo.h"

#include <cstdio>

#include "commandline/commandlinerenderer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "scripting/layerscripts.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

constexpr int32_t kMajorVersion = 13;
// The exit status of a mode this build cannot run yet.
constexpr int32_t kModeUnavailable = 2;

const char* ModeDescription(Kovo::StartMode mode)
{
	switch (mode) {
	case Kovo::StartMode::kExporter:
		return "The exporter";
	case Kovo::StartMode::kBatchExport:
		return "The batch exporter";
	case Kovo::StartMode::kRenderWithWindow:
		return "Rendering with a progress window";
	case Kovo::StartMode::kInformation:
		return "The information mode";
	case Kovo::StartMode::kFileFormatTools:
		return "The file-format tools";
	case Kovo::StartMode::kFullInterface:
		return "The full interface";
	case Kovo::StartMode::kCommandLineRender:
		break;
	}
	return "This mode";
}

} // namespace

Kovo::Kovo(int32_t& exitStatus)
    : VD_App(ProductName(true).Buffer())
    , fExitStatus(exitStatus)
{
	fName = ProductName(false);
	KovoModelState::Instance().ApplyPreferenceDefaults();
	fScriptManager = std::make_unique<ScriptManager>();
	SetLayerScriptHost(&fScriptManager->LayerScripts());
}

Kovo::~Kovo()
{
	// The manager removes its layer-script host as it goes.
	fScriptManager.reset();
}

void Kovo::LoadPreferences()
{
	KovoModelState& state = KovoModelState::Instance();
	// The saved values replace the factory defaults key by key.
	state.ApplyPreferenceDefaults();
	VD_App::LoadPreferences();
	VD_Message& prefs = GetPrefs();
	state.LoadPreferences(prefs);
	const char* folder = nullptr;
	if (prefs.FindString("EditableFilesDir", folder) && folder != nullptr)
		state.editableFilesDir = VD_Path(folder);
	ClassicPointEditingKeys() = prefs.GetBool("ClassicPointEditingKeys");
}

void Kovo::OnQuit()
{
	if (fScriptManager)
		fScriptManager->SaveScriptPrefs();
	if (fSaveAtQuit)
		KovoModelState::Instance().SavePreferences(GetPrefs());
	VD_App::OnQuit();
}

VD_String Kovo::ProductName(bool withVersion)
{
	if (withVersion)
		return VD_String("Kovo Vantor %d", kMajorVersion);
	return VD_String("Kovo Vantor");
}

Kovo::StartMode Kovo::ModeForArgument(const char* firstArgument)
{
	VD_String word(firstArgument != nullptr ? firstArgument : "");
	word.ToLower();
	if (word.Equals("-exporter"))
		return StartMode::kExporter;
	if (word.Equals("-batchexport"))
		return StartMode::kBatchExport;
	if (word.Equals("-rui") || word.Equals("-renderui") || word.Equals("-render-with-ui"))
		return StartMode::kRenderWithWindow;
	if (word.Equals("-r") || word.Equals("-render"))
		return StartMode::kCommandLineRender;
	if (word.Equals("-i") || word.Equals("-info"))
		return StartMode::kInformation;
	if (word.StartsWith("-fileformat") || word.Equals("-ff-roundtrip")
	    || word.Equals("-ff-newformat") || word.Equals("-ff-convert"))
		return StartMode::kFileFormatTools;
	return StartMode::kFullInterface;
}

bool Kovo::EndsAtOnce(StartMode mode)
{
	return mode == StartMode::kCommandLineRender || mode == StartMode::kInformation
	    || mode == StartMode::kFileFormatTools;
}

bool Kovo::IsAvailable(StartMode mode)
{
	return mode == StartMode::kCommandLineRender;
}

void Kovo::_ModeArguments(VD_StringList& list)
{
	list.AppendList(ProgramArguments());
	if (list.Count() > 0)
		list.RemoveAt(0);
}

void Kovo::_EndProcess()
{
	Quit(false);
}

void Kovo::Start(const char* firstDocumentPath)
{
	const VD_ArgumentList& all = ProgramArguments();
	const StartMode mode = ModeForArgument(all.Count() > 1 ? all.StringAt(1) : nullptr);
	if (EndsAtOnce(mode) || mode == StartMode::kRenderWithWindow)
		fSaveAtQuit = false;

	if (mode == StartMode::kCommandLineRender) {
		// No console window: what layer scripts print goes to the standard streams.
		SetScriptOutputToStdStreams(true);
		VD_StringList list;
		_ModeArguments(list);
		auto renderer = std::make_unique<CommandLineRenderer>(list, false);
		fExitStatus = renderer->Run();
		renderer.reset();
		_EndProcess();
		return;
	}

	// Only the command-line render is built so far; every other mode says so and ends.
	std::fprintf(stderr, "%s is not available yet in this build of %s.\n", ModeDescription(mode),
	    fName.Buffer());
	if (mode == StartMode::kFullInterface) {
		std::fprintf(stderr,
		    "usage: kovo -render [options] document...\n"
		    "       for example: kovo -r scene.kovoproj -format png -outfolder out\n");
	}
	fSaveAtQuit = false;
	fExitStatus = kModeUnavailable;
	_EndProcess();
}
