// The timeline's marker dialog request: the text of a marker of the current layer or of the
// document, edited in the marker dialog and stored as one undo step.
#include "panels/timeline/timelinewnd.h"

#include <cstdio>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "panels/timeline/markerdlog.h"
#include "vd_base/foundation/vd_message.h"

namespace {

// The colour label every new document marker gets.
constexpr int32_t kTimelineMarkerDialogLabel = 3;

TimelineWnd::MarkerDialogRunner& TimelineMarkerDialogRunner()
{
	static TimelineWnd::MarkerDialogRunner runner;
	return runner;
}

} // namespace

void TimelineWnd::SetMarkerDialogRunner(MarkerDialogRunner runner)
{
	TimelineMarkerDialogRunner() = std::move(runner);
}

void TimelineWnd::_MarkerDialog(VD_Message* message)
{
	if (fDocument == nullptr)
		return;
	KovoLayer* layer = fDocument->CurrentLayer();
	int32_t frame = fDocument->CurrentFrame();
	int32_t layerFrame = (layer != nullptr ? layer->TotalTimingOffset() : 0) + frame;
	if (message->HasKey("frame")) {
		int32_t given = 0;
		if (std::sscanf(message->GetString("frame").Buffer(), "%d", &given) == 1) {
			frame = given;
			layerFrame = given;
		}
	}
	VD_String text;
	bool global = true;
	if (layer != nullptr && layer->fTimelineMarkers.HasKey(layerFrame)) {
		text.Set(layer->fTimelineMarkers.GetValue(layerFrame));
		global = false;
	} else if (fDocument->fTimelineMarkers.HasKey(frame)) {
		text.Set(fDocument->fTimelineMarkers.GetValue(frame));
	}
	const bool scopeGiven = message->HasKey("global_marker");
	if (scopeGiven) {
		global = message->GetBool("global_marker");
		if (global && fDocument->fTimelineMarkers.HasKey(frame))
			text.Set(fDocument->fTimelineMarkers.GetValue(frame));
	}
	// A layer marker needs a layer.
	if (!global && layer == nullptr)
		return;

	MarkerDlog dialog(GetWnd(), &text, scopeGiven ? nullptr : &global);
	const MarkerDialogRunner& runner = TimelineMarkerDialogRunner();
	const int32_t result = runner ? runner(dialog) : dialog.DoModal();
	if (result != VD_Dialog::MSG_OK)
		return;
	if (!global && layer == nullptr)
		return;
	fDocument->MarkModified();
	fDocument->PrepUndo(layer, false);
	if (global) {
		const bool isNew = !fDocument->fTimelineMarkers.HasKey(frame);
		fDocument->fTimelineMarkers.SetValue(frame, text.Buffer());
		if (isNew) {
			InterpSetting record;
			fDocument->fTimelineMarkers.GetKeyInterp(frame, record);
			record.tags = (record.tags & ~0x0F) | kTimelineMarkerDialogLabel;
			fDocument->fTimelineMarkers.SetKeyInterp(frame, record);
		}
	} else {
		layer->fTimelineMarkers.SetValue(layerFrame, text.Buffer());
	}
	RebuildRows(false);
	_RedrawToScreen();
	_SendToPanelLayer(kRedrawAll);
	_SendToPanelLayer(kMainLayerUpdate);
}
