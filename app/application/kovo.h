#pragma once

#include <cstdint>
#include <memory>

#include "vd_guibase/shell/vd_app.h"

class ScriptManager;
class VD_StringList;

// The application object: chooses the start-up mode from the first command-line argument and
// runs it. The command-line modes end without a message loop and save no settings.
class Kovo : public VD_App {
public:
	enum class StartMode : int32_t {
		kFullInterface,
		kExporter,
		kBatchExport,
		kRenderWithWindow,
		kCommandLineRender,
		kInformation,
		kFileFormatTools,
	};

	// exitStatus receives the process's exit status: 0 when the mode did all it was asked.
	explicit Kovo(int32_t& exitStatus);
	~Kovo() override;

	// "Kovo Vantor", or with the version "Kovo Vantor 13".
	static VD_String ProductName(bool withVersion);
	// The mode the first argument selects, compared in lower case; anything unknown, and none,
	// gives the full interface.
	static StartMode ModeForArgument(const char* firstArgument);
	// Whether the mode ends without a message loop.
	static bool EndsAtOnce(StartMode mode);
	// Whether this build runs the mode; the others say so and end at once.
	static bool IsAvailable(StartMode mode);

	void Start(const char* firstDocumentPath) override;
	// The framework's preferences, then the program-wide settings read from them over their
	// factory defaults.
	void LoadPreferences() override;
	// Scripts save their preferences; the program-wide settings go back into the preferences.
	void OnQuit() override;

	// The one script engine, made with the application object (command-line modes included);
	// its layer-script runner is the model's layer-script host while it lives.
	ScriptManager& Scripts() { return *fScriptManager; }

private:
	// Posts the quit and marks the run so that the message loop is skipped.
	void _EndProcess();
	// The process arguments without the program path.
	static void _ModeArguments(VD_StringList& list);

	int32_t& fExitStatus;
	std::unique_ptr<ScriptManager> fScriptManager;
};
