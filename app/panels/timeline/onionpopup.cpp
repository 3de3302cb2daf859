#include "panels/timeline/onionpopup.h"

#include "lib_kovo/document/kovodoc.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

constexpr int32_t kOnionPopupFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// The interface refresh that redraws everything.
constexpr int32_t kOnionPopupRedrawAll = 1001;

bool OnionPopupFramesInUse(const KovoDoc& document)
{
	for (int32_t frame : document.fOnionFrames) {
		if (frame > KovoDoc::kEmptyOnionFrame)
			return true;
	}
	return false;
}

} // namespace

OnionPopup::OnionPopup(TimelineWnd* timeline)
    : VD_Dialog("Onionskin Frames", nullptr)
    , fTimeline(timeline)
{
	SetWindowName("Onionskin Frames");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kOnionPopupFollow);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fOutlinesOnly = new VD_CheckBox(
	    Localize("/Popups/Onionskins/OutlinesOnly=Outlines only"), kFills, kOnionPopupFollow);
	fColoredFills = new VD_CheckBox(
	    Localize("/Popups/Onionskins/ColoredFills=Colored fills"), kFills, kOnionPopupFollow);
	fRelativeFrames = new VD_CheckBox(
	    Localize("/Popups/Onionskins/RelativeFrames=Relative frames"), kRelative, kOnionPopupFollow);
	fSelectedLayerOnly
	    = new VD_CheckBox(Localize("/Popups/Onionskins/SelectedLayerOnly=Selected layer only"),
	        kSelectedLayerOnly, kOnionPopupFollow);
	fDrawBehind = new VD_CheckBox(
	    Localize("/Popups/Onionskins/DrawBehind=Draw behind"), kBehind, kOnionPopupFollow);
	for (VD_CheckBox* box :
	     {fOutlinesOnly, fColoredFills, fRelativeFrames, fSelectedLayerOnly, fDrawBehind})
		layout->AddChild(box, VD_View::ALIGN_LEFT, 0);
	fClear = new VD_Button(
	    Localize("/Popups/Onionskins/ClearAllMarkers=Clear All Markers"), kClearFrames, 0, false);
	layout->AddChild(fClear, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	AddView(layout);
}

OnionPopup::~OnionPopup() = default;

KovoDoc* OnionPopup::_Document() const
{
	return fTimeline != nullptr ? fTimeline->Document() : nullptr;
}

void OnionPopup::_Refresh()
{
	if (fTimeline == nullptr)
		return;
	VD_Message refresh(kOnionPopupRedrawAll);
	fTimeline->HandleMessage(&refresh);
}

void OnionPopup::UpdateValues(bool store)
{
	if (store)
		return;
	KovoDoc* document = _Document();
	if (document == nullptr) {
		for (VD_CheckBox* box :
		     {fOutlinesOnly, fColoredFills, fRelativeFrames, fSelectedLayerOnly, fDrawBehind})
			box->Enable(false);
		fClear->Enable(false);
		return;
	}
	fOutlinesOnly->SetValue(!document->fOnionsFilled, true, true);
	fColoredFills->SetValue(document->fOnionsColored, true, true);
	fRelativeFrames->SetValue(document->fOnionsRelative, true, true);
	fSelectedLayerOnly->SetValue(document->fOnionsSelLayer, true, true);
	fDrawBehind->SetValue(document->fOnionsBehind, true, true);
	const bool enabled = document->fOnionsEnabled;
	for (VD_CheckBox* box : {fOutlinesOnly, fRelativeFrames, fSelectedLayerOnly, fDrawBehind})
		box->Enable(enabled);
	fColoredFills->Enable(enabled && document->fOnionsFilled);
	fClear->Enable(enabled && OnionPopupFramesInUse(*document));
}

void OnionPopup::HandleMessage(VD_Message* message)
{
	KovoDoc* document = _Document();
	if (message == nullptr || document == nullptr)
		return;
	switch (message->fWhat) {
	case kFills:
		document->fOnionsFilled = !fOutlinesOnly->Value();
		document->fOnionsColored = fColoredFills->Value();
		fColoredFills->Enable(document->fOnionsFilled);
		_Refresh();
		return;
	case kRelative:
		// The view that draws the skins reads it at its next redraw.
		document->fOnionsRelative = fRelativeFrames->Value();
		return;
	case kSelectedLayerOnly:
		document->fOnionsSelLayer = fSelectedLayerOnly->Value();
		_Refresh();
		return;
	case kBehind:
		document->fOnionsBehind = fDrawBehind->Value();
		_Refresh();
		return;
	case kClearFrames:
		document->fOnionFrames.fill(KovoDoc::kEmptyOnionFrame);
		fClear->Enable(false);
		fTimeline->DrawTimeline(false);
		fTimeline->RedrawToScreen();
		_Refresh();
		return;
	default:
		if (fTimeline != nullptr)
			fTimeline->HandleMessage(message);
		return;
	}
}
