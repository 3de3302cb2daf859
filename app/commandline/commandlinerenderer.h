#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "commandline/commandlinebase.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_string.h"

class AnimWnd;
class ExportSettings;
class KovoDoc;
class VD_StringList;
class VD_Rect;

// The command-line renderer: renders the documents named on the command line (each of them, or
// each of their layer compositions) to image sequences, movies, animated GIFs or SVG frames,
// writing report and progress lines to the console or a log file.
class CommandLineRenderer : public CommandLineBase, public VD_Handler {
public:
	// Error numbers of the run.
	static constexpr int32_t kErrorNoDocument = 103;
	static constexpr int32_t kErrorNoOutputFolder = 104;
	static constexpr int32_t kErrorDocumentMissing = 107;
	static constexpr int32_t kErrorDocumentDamaged = 108;
	static constexpr int32_t kErrorCannotWrite = 109;
	// A layer composition whose name cannot name a folder ("." or "..").
	static constexpr int32_t kErrorBadCompName = 110;
	// A mode of the renderer that this build does not offer.
	static constexpr int32_t kErrorUnavailable = 111;
	// A threaded render whose worker failed, so that frames are missing.
	static constexpr int32_t kErrorRenderFailed = 112;
	// A document whose frame is larger than a render may make (FrameWithinRenderBudget).
	static constexpr int32_t kErrorFrameTooLarge = 113;
	// A render stopped by SIGTERM, SIGINT or SIGHUP: the run ends after the frame in hand.
	static constexpr int32_t kErrorStopped = 114;

	// The arguments start with the mode switch itself.
	CommandLineRenderer(const VD_StringList& argumentList, bool withWindow);
	~CommandLineRenderer() override;

	const char* ClassName() const override;
	// The renderer takes no messages.
	void HandleMessage(VD_Message* message) override;

	// Fills the options from the arguments; 0, or 107 or 108 for a bad document argument.
	[[nodiscard]] int32_t ParseArguments();
	// Resets the settings, copies the options into them and chooses the output format; 0 or 104.
	[[nodiscard]] int32_t ApplyToSettings(ExportSettings& settings);

	// The path of output i (a movie, an animated GIF or the base name of an image sequence);
	// empty when there is no document i. May set outFolder and create a composition's folder.
	VD_String BuildOutputPath(int32_t index, ExportSettings& settings, const char* comp);
	// Half size and the size limits of the output format.
	void AdjustOutputSize(ExportSettings& settings, int32_t& width, int32_t& height) const;
	// Appends the names of the document's layer compositions; nothing for an unreadable file.
	static void ListLayerCompNames(const char* path, VD_StringList& names);

	// The whole run; 0, or the first error that stopped a render or the run. In the
	// command-line mode SIGTERM, SIGINT and SIGHUP (unless ignored) stop the run after the frame
	// in hand, with error 114.
	[[nodiscard]] int32_t Run();
	// Every document, and with "-layercomp" every composition; 0, or the first render error.
	[[nodiscard]] int32_t RenderAll();
	// Loads and renders one document to the settings' save path; 0 or an error number.
	[[nodiscard]] int32_t RenderDocument(
	    const char* path, ExportSettings& settings, const char* comp);
	// Reads the document into the empty document given and binds the settings to it; 0, 107,
	// 108, or 113 for a frame larger than a render may make.
	[[nodiscard]] int32_t LoadDocument(
	    const char* path, std::unique_ptr<KovoDoc>& document, ExportSettings& settings);
	void ReportDocument(KovoDoc& document, const char* comp);
	void ReportSettings(const ExportSettings& settings);

	// The progress-window mode: loads the first document and opens the Export Animation window
	// as the process's only window, which renders it while the message loop runs; 0, or the
	// error that kept the window from opening.
	[[nodiscard]] int32_t RenderWithProgressWindow();
	// The frame of that window for a document of this size: the size plus 32, at most the work
	// area less 95 in each direction, centred in it.
	static VD_Rect ProgressWindowFrame(int32_t width, int32_t height, const VD_Rect& workArea);

	// The folder the program keeps the document copies it makes for a separate render process
	// in; "-deletedocument" removes only documents inside it.
	static VD_Path TemporaryCopyFolder();
	// Whether the path names a document copy inside TemporaryCopyFolder.
	static bool IsTemporaryCopy(const char* path);

	// Options, with the defaults of freshly reset export settings.
	bool uiMode = false;
	VD_String format;
	VD_PathList outputs;
	VD_Path outFolder;
	VD_String videoCodec;
	VD_String audioCodec;
	int32_t quality = 3;
	int32_t depth = 24;
	int32_t startFrame = -1;
	int32_t endFrame = -1;
	bool antialiasing = true;
	bool shapeEffects = true;
	bool layerEffects = true;
	bool halfSize = false;
	bool halfFps = false;
	bool reducedParticles = false;
	bool renderMutedChannels = true;
	bool extraImageQuality = true;
	bool useNTSCColors = false;
	bool dontPremultiply = false;
	bool variableWidths = false;
	bool enableMultithreading = true;
	int32_t animGIF_numColors = 256;
	bool animGIF_dithering = true;
	bool animGIF_transparency = false;
	bool animGIF_frameDifferencing = true;
	VD_String layerComp;
	bool createFolderForLayerComps = false;
	bool deleteDocument = false;
	VD_PathList inputs;
	bool addFormatSuffix = false;
	bool addLayerCompSuffix = false;
	VD_String options;

	// The progress-window mode's state: the window (the application closes it), the loaded
	// document. The window owns the settings and its frame and work images.
	AnimWnd* progressWindow = nullptr;
	std::unique_ptr<KovoDoc> document;

private:
	// A document argument: appended to inputs, or 107 or 108.
	int32_t _AddDocument(const VD_String& argument);
	void _ParseAnimGif(VD_String value);
	// Deletes the inputs that are the program's own temporary copies, then empties inputs.
	void _DeleteTemporaryInputs();
	// Why the path is not one of the program's own render copies; empty when it is.
	static std::string _WhyNotTemporaryCopy(const char* path);

	// The name of the signal that stopped the run; null while none has.
	static const char* _StopSignalName();

	// Whether any document of the run was loaded for rendering.
	bool fLoadedDocument = false;
	// The document RenderAll read to list its compositions, kept for its first render so that
	// the file is read once; with the outcome of that reading.
	std::unique_ptr<KovoDoc> fPendingDocument;
	VD_String fPendingPath;
	bool fPendingDamaged = false;
	std::string fPendingCause;
	bool fPendingRead = false;
};
