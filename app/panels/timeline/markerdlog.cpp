#include "panels/timeline/markerdlog.h"

#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kMarkerDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kMarkerDlogFieldWidth = 256;
constexpr int32_t kMarkerDlogFieldHeight = 128;
constexpr int32_t kMarkerDlogButtonWidth = 64;

} // namespace

MarkerDlog::MarkerDlog(VD_Wnd* owner, VD_String* text, bool* documentWide)
    : VD_Dialog(Localize("/Dialogs/MarkerDlog/Title=Edit Marker"), owner)
    , fText(text)
    , fDocumentWide(documentWide)
{
	SetWindowName("MarkerDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kMarkerDlogFollow);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/MarkerDlog/AddTimelineMarker=Add timeline marker")),
	    VD_View::ALIGN_LEFT, 0);
	fField = new VD_TextControl(kMarkerDlogFieldWidth, "", 0, FIELD_MULTILINE, kMarkerDlogFollow);
	fField->SetSize(kMarkerDlogFieldWidth, kMarkerDlogFieldHeight);
	layout->AddChild(fField, VD_View::ALIGN_LEFT, 0);
	if (fDocumentWide != nullptr) {
		fDocumentWideBox = new VD_CheckBox(
		    Localize("/Dialogs/MarkerDlog/DocumentWideMarker=Document-wide marker"), 0,
		    kMarkerDlogFollow);
		layout->AddChild(fDocumentWideBox, VD_View::ALIGN_LEFT, 0);
	}
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kMarkerDlogButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kMarkerDlogButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fField);
	AddView(layout);
}

// The text and the flag belong to the caller.
MarkerDlog::~MarkerDlog() = default;

void MarkerDlog::UpdateValues(bool store)
{
	if (!store) {
		fField->SetValue(fText != nullptr ? fText->Buffer() : "", true, false);
		if (fDocumentWideBox != nullptr)
			fDocumentWideBox->SetValue(*fDocumentWide, true, true);
		fField->SelectAllAndFocus();
		return;
	}
	if (fText != nullptr)
		fText->Set(fField->Text().Buffer());
	if (fDocumentWideBox != nullptr)
		*fDocumentWide = fDocumentWideBox->Value();
}
