#include "panels/actions/duplicateactiondlog.h"

#include <cstring>

#include "lib_kovo/layers/kovolayer.h"
#include "panels/actions/newactiondlog.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kDuplicateActionFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kDuplicateActionButtonWidth = 64;
constexpr const char* kDuplicateActionSample = "This is a big long name for a action.";
constexpr const char* kDuplicateActionClash
    = "/Windows/Actions/ThisLayerAlreadyHasAnActionWithThatName="
      "This layer already has an action with that name.";

} // namespace

DuplicateActionDlog::DuplicateActionDlog(VD_String& name, VD_Wnd* parent, KovoLayer* layer)
    : VD_Dialog(Localize("/Dialogs/DuplicateAction/Title=Duplicate Action"), parent)
    , fLayer(layer)
    , fName(name)
    , fInitialName(name)
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kDuplicateActionFollow);
	layout->AddChild(new VD_StaticText(Localize(kDuplicateActionClash)), VD_View::ALIGN_LEFT, 0);
	VD_Font* font = CurrentRegularFont;
	const int32_t width = (font != nullptr ? font->StringWidth(kDuplicateActionSample)
	                                       : 8 * int32_t(std::strlen(kDuplicateActionSample)))
	    + 12;
	fNameField = new VD_TextControl(width, "", 0, FIELD_TEXT);
	layout->AddChild(fNameField, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kDuplicateActionButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kDuplicateActionButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fNameField);
	AddView(layout);
}

DuplicateActionDlog::~DuplicateActionDlog() = default;

void DuplicateActionDlog::UpdateValues(bool store)
{
	if (!store) {
		fNameField->SetValue(fName.Buffer(), false, false);
		fNameField->SelectAllAndFocus();
		return;
	}
	fName = NewActionDlog::WithoutQuotes(fNameField->Value());
}

bool DuplicateActionDlog::OnValidate()
{
	const VD_String text = NewActionDlog::WithoutQuotes(fNameField->Value());
	if (text.IsEmpty()) {
		fNameField->SetValue(fInitialName.Buffer(), true, false);
		fNameField->SelectAllAndFocus();
		return false;
	}
	if (fLayer != nullptr && fLayer->HasAction(text.Buffer())) {
		(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1,
		    Localize(kDuplicateActionClash), nullptr, nullptr, Localize("/Strings/OK=OK"));
		return false;
	}
	return true;
}
