#include "panels/actions/newactiondlog.h"

#include <cctype>
#include <cstring>

#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kNewActionFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kNewActionButtonWidth = 64;
constexpr int32_t kNewActionFieldPadding = 12;
constexpr const char* kNewActionSample = "This is a big long name for a action.";
constexpr const char* kNewActionClash = "/Windows/Actions/ThisLayerAlreadyHasAnActionWithThatName="
                                        "This layer already has an action with that name.";

int32_t NewActionFieldWidth(const char* sample)
{
	VD_Font* font = CurrentRegularFont;
	return (font != nullptr ? font->StringWidth(sample) : 8 * int32_t(std::strlen(sample)))
	    + kNewActionFieldPadding;
}

} // namespace

NewActionDlog::NewActionDlog(VD_String& name, int32_t& poseKey, VD_Wnd* parent, KovoLayer* layer)
    : VD_Dialog(Localize("/Dialogs/NewAction/Title=Action Name"), parent)
    , fLayer(layer)
    , fName(name)
    , fInitialName(name)
    , fPoseKey(poseKey)
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kNewActionFollow);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/NewAction/ActionName=Action name")),
	    VD_View::ALIGN_LEFT, 0);
	fNameField = new VD_TextControl(NewActionFieldWidth(kNewActionSample), "", 0, FIELD_TEXT);
	layout->AddChild(fNameField, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/NewAction/ShortcutKey=Shortcut key")),
	    VD_View::ALIGN_CENTER, 0);
	fKeyField = new VD_TextControl(NewActionFieldWidth("WW"), "", 0, FIELD_TEXT);
	layout->AddChild(fKeyField, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kNewActionButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kNewActionButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fNameField);
	AddView(layout);
}

NewActionDlog::~NewActionDlog() = default;

VD_String NewActionDlog::WithoutQuotes(const char* text)
{
	VD_String result(text != nullptr ? text : "");
	result.RemoveChar('"');
	return result;
}

int32_t NewActionDlog::PoseKeyOf(const char* text)
{
	if (text == nullptr)
		return 0;
	while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)))
		text++;
	if (*text == '\0')
		return 0;
	return std::toupper(static_cast<unsigned char>(*text));
}

void NewActionDlog::UpdateValues(bool store)
{
	if (!store) {
		fNameField->SetValue(fName.Buffer(), false, false);
		fNameField->SelectAllAndFocus();
		VD_String key;
		if (fPoseKey != 0)
			key.AppendChar(static_cast<char>(std::toupper(fPoseKey & 0xFF)));
		fKeyField->SetValue(key.Buffer(), false, false);
		return;
	}
	fName = WithoutQuotes(fNameField->Value());
	fPoseKey = PoseKeyOf(fKeyField->Value());
}

bool NewActionDlog::OnValidate()
{
	const VD_String text = WithoutQuotes(fNameField->Value());
	if (text.IsEmpty()) {
		fNameField->SetValue(fInitialName.Buffer(), true, false);
		fNameField->SelectAllAndFocus();
		return false;
	}
	// The name handed in passes as it is: Rename keeps it, New activates that action.
	if (!text.Equals(fName.Buffer()) && fLayer != nullptr && fLayer->HasAction(text.Buffer())) {
		(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1, Localize(kNewActionClash),
		    nullptr, nullptr, Localize("/Strings/OK=OK"));
		return false;
	}
	return true;
}
