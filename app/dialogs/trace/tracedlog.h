#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class ImagePreview;
class KovoDoc;
class KovoLayer;
class TracePreprocessor;
class VD_CheckBox;
class VD_DynamicText;
class VD_RadioButton;
class VD_Slider;
class VD_Wnd;
struct TraceSettings;
namespace mainlayerdialog {
struct Request;
}

// Draw > Trace Image: turns an image layer's picture into a new vector layer, named after it
// with " (Traced)", by way of a prepared black-and-white (or per-colour) bitmap with a live
// preview. OK traces with Debian's potrace when the lookup finds it, else with the program's own
// tracer; the trace is one undo step. A trace that fails puts the document back and says why.
// The dialog also traces without being shown: UpdateValues(false), UpdateValues(true), then
// Ended(MSG_OK).
class TraceDlog : public VD_Dialog {
public:
	static constexpr int32_t kSliderMoved = 5801;
	static constexpr int32_t kModeChosen = 5802;

	// The potrace program to run; an empty path traces in the program. Tests put in their own.
	using PotraceLookup = VD_Path (*)();
	// Null returns to FindPotrace.
	static void SetPotraceLookup(PotraceLookup lookup);
	// The program's "Tools" folder's potrace/potrace, else potrace on PATH; empty when neither
	// is an executable file.
	static VD_Path FindPotrace();
	// The main layer's Trace Image command makes this dialog.
	static void RegisterMaker();
	static VD_Dialog* Make(const mainlayerdialog::Request& request);

	TraceDlog(KovoDoc* document, KovoLayer* imageLayer, VD_Wnd* parent);
	~TraceDlog() override;
	TraceDlog(const TraceDlog&) = delete;
	TraceDlog& operator=(const TraceDlog&) = delete;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	void Ended(int32_t result) override;

	// A into B with the widgets' settings; the preview shows it again.
	void Preprocess();
	// The settings the widgets show.
	TraceSettings WidgetSettings() const;
	const VD_Path& Potrace() const { return fPotrace; }
	TracePreprocessor& Pictures() { return *fPictures; }
	// Why the last trace failed; empty after a success.
	const std::string& TraceError() const { return fTraceError; }

	VD_RadioButton* ModeButton(int32_t mode) const;
	VD_DynamicText* SliderLabel() const { return fLabel; }
	VD_Slider* ThresholdSlider() const { return fThreshold; }
	VD_Slider* DetailSlider() const { return fDetail; }
	VD_Slider* FattenSlider() const { return fFatten; }
	VD_CheckBox* OutlinesBox() const { return fOutlines; }
	ImagePreview* PreviewView() const { return fPreview; }

private:
	struct PassFiles;

	void _BuildControls();
	int32_t _ChosenMode() const;
	void _ShowLabel();
	void _Send(int32_t code);
	// The trace and its undo step; false with fTraceError set when it failed.
	bool _Trace();
	// One tracing pass of B (made two-coloured first); false with fTraceError set.
	bool _TracePass(PassFiles& files, const struct rgb_color* fill, bool lastPass);
	bool _RunPotrace(PassFiles& files);
	bool _TraceInProgram(PassFiles& files);
	void _PlaceTracedLayer(KovoLayer* traced);

	KovoDoc* fDocument;
	KovoLayer* fImage;
	VD_Path fPotrace;
	std::unique_ptr<TracePreprocessor> fPictures;
	std::string fTraceError;

	ImagePreview* fPreview = nullptr;
	VD_RadioButton* fModes[4] = {};
	VD_DynamicText* fLabel = nullptr;
	VD_Slider* fThreshold = nullptr;
	VD_Slider* fDetail = nullptr;
	VD_Slider* fFatten = nullptr;
	VD_CheckBox* fOutlines = nullptr;
};
