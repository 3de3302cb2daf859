#include "panels/layers/edittags.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr const char* kEditTagsAddPrompt
    = "/Popups/EditTags/EnterTagsToAddToSelectedLayers=Enter the tags to add to the selected "
      "layers:";
constexpr const char* kEditTagsRemovePrompt
    = "/Popups/EditTags/EnterTagsToRemoveFromSelectedLayers=Enter the tags to remove from the "
      "selected layers:";
constexpr const char* kEditTagsSetPrompt
    = "/Popups/EditTags/EnterTagsToSetForSelectedLayers=Enter the tags to set for the selected "
      "layers:";
constexpr const char* kEditTagsCommentsPrompt
    = "/Popups/EditTags/EnterCommentsToSetForSelectedLayers=Enter the comments to set for the "
      "selected layers:";
constexpr int32_t kEditTagsFieldWidth = 300;
// Where a field out of use waits.
constexpr int32_t kEditTagsOutOfSight = 10000;

std::string EditTagsTrim(const char* text)
{
	std::string s(text != nullptr ? text : "");
	size_t from = 0;
	while (from < s.size() && std::isspace(static_cast<unsigned char>(s[from])))
		from++;
	size_t to = s.size();
	while (to > from && std::isspace(static_cast<unsigned char>(s[to - 1])))
		to--;
	return s.substr(from, to - from);
}

std::vector<std::string> EditTagsSplit(const char* text)
{
	std::vector<std::string> parts;
	const char* from = text;
	for (;;) {
		const char* comma = std::strchr(from, ',');
		if (comma == nullptr) {
			parts.emplace_back(from);
			return parts;
		}
		parts.emplace_back(from, size_t(comma - from));
		from = comma + 1;
	}
}

} // namespace

EditTagsPopup::EditTagsPopup(bool comments)
    : VD_Dialog(Localize("/Popups/EditTags/Title=Edit Tags"), nullptr)
    , fComments(comments)
{
	fLayout = new VD_LayoutView(1, 0, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	fPrompt = new VD_DynamicText(
	    Localize(comments ? kEditTagsCommentsPrompt : kEditTagsAddPrompt), kEditTagsFieldWidth);
	fLayout->AddChild(fPrompt, VD_View::ALIGN_LEFT, 0);
	fLayout->AddPadding(2);
	fTextField = new VD_TextControl(kEditTagsFieldWidth, "", 0, FIELD_TEXT);
	const int32_t fieldHeight = fTextField->Height() * 2 + 2;
	fTextField->SetSize(kEditTagsFieldWidth, fieldHeight);
	fLayout->AddChild(fTextField, VD_View::ALIGN_LEFT, 0);
	if (!comments) {
		VD_TextControlSettings settings;
		settings.width = kEditTagsFieldWidth;
		settings.text = "";
		VD_StringList none;
		fTagChooser
		    = new VD_ComboBox(settings, none, false, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP,
		        Localize("/Popups/EditTags/NoTagsDefined=<No Tags Defined>"));
		fTagChooser->SetSize(kEditTagsFieldWidth, fieldHeight);
		fTagChooser->SetSeparator(",");
		fTagChooser->SetAllowsRepeats(false);
		// A chosen tag joins the entry after a "," (refused when already there).
		fTagChooser->SetAppends(true);
	}
	fLayout->AddPadding(8);
	fLayout->PushH(VD_View::ALIGN_LEFT, 8);
	if (comments)
		fOK = new VD_Button(
		    Localize("/Popups/EditTags/SetComments=Set Comments"), MSG_OK, 0, false);
	else
		fOK = new VD_Button(Localize("/Popups/EditTags/Add=Add"), MSG_OK, 100, true);
	fCancel = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 100, false);
	fLayout->AddChild(fOK, VD_View::ALIGN_CENTER, 0);
	fLayout->AddChild(fCancel, VD_View::ALIGN_CENTER, 0);
	fLayout->Pop();
	SetDefaultButtons(comments ? nullptr : fOK, fCancel);
	AddView(fLayout);
	fLayout->Layout();
	const VD_Point size = fLayout->PreferredSize();
	fLayout->SetSize(size.x, size.y);
	fLayout->Layout();
	SetSize(size.x, size.y);
	fFieldPosition = fTextField->Origin();
}

EditTagsPopup::~EditTagsPopup()
{
	if (fTagChooser != nullptr && !_ChooserInTree())
		delete fTagChooser;
}

bool EditTagsPopup::_ChooserInTree() const
{
	return fTagChooser != nullptr && fTagChooser->Parent() != nullptr;
}

EditTagsPopup::Mode EditTagsPopup::CurrentMode() const
{
	if (fComments)
		return kComments;
	if (fRemoveMode)
		return kRemove;
	return fSetMode ? kSet : kAdd;
}

VD_View* EditTagsPopup::EntryField() const
{
	const Mode mode = CurrentMode();
	if ((mode == kAdd || mode == kSet) && fTagChooser != nullptr)
		return fTagChooser;
	return fTextField;
}

void EditTagsPopup::SetRemoveMode(bool remove)
{
	if (fComments)
		return;
	fSetMode = false;
	fRemoveMode = remove;
	fPrompt->SetValue(Localize(remove ? kEditTagsRemovePrompt : kEditTagsAddPrompt), true, false);
	fOK->SetLabel(
	    Localize(remove ? "/Popups/EditTags/Remove=Remove" : "/Popups/EditTags/Add=Add"), false);
	fOK->SetDefault(!remove);
	SetDefaultButtons(remove ? nullptr : fOK, fCancel);
	fOK->Redraw(true);
}

void EditTagsPopup::SetSetMode()
{
	if (fComments)
		return;
	fRemoveMode = false;
	fSetMode = true;
	fPrompt->SetValue(Localize(kEditTagsSetPrompt), true, true);
	fOK->SetLabel(Localize("/Popups/EditTags/Set=Set"), false);
	fOK->SetDefault(true);
	SetDefaultButtons(fOK, fCancel);
	fOK->Redraw(true);
}

void EditTagsPopup::DoPopup(VD_Wnd* window, VD_Point where, bool closeOnlyOnCancel)
{
	fTextField->MoveTo(fFieldPosition.x, fFieldPosition.y);
	fLayout->Relayout();
	if (_ChooserInTree())
		fTagChooser->Parent()->RemoveChild(fTagChooser);
	VD_Dialog::DoPopup(window, where, closeOnlyOnCancel);
}

void EditTagsPopup::_PrepareFields()
{
	const Mode mode = CurrentMode();
	KovoLayer* current = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (mode == kRemove || mode == kComments) {
		fTextField->MoveTo(fFieldPosition.x, fFieldPosition.y);
		if (fTagChooser != nullptr)
			fTagChooser->MoveTo(kEditTagsOutOfSight, kEditTagsOutOfSight);
	} else if (fTagChooser != nullptr) {
		std::unique_ptr<VD_StringList> tags;
		if (Kovo* app = Kovo::Instance())
			tags = app->GeneralTagList(fDoc);
		fTagChooser->SetMenuItems(tags != nullptr ? *tags : VD_StringList());
		fTagChooser->SetValue(mode == kSet && current != nullptr ? current->UserTags() : "");
		if (!_ChooserInTree() && fTextField->Parent() != nullptr)
			fTextField->Parent()->AddChild(fTagChooser);
		fTagChooser->MoveTo(fFieldPosition.x, fFieldPosition.y);
		fTextField->MoveTo(kEditTagsOutOfSight, kEditTagsOutOfSight);
	}
	fTextField->SetValue(
	    mode == kComments && current != nullptr ? current->UserComments() : "", false, false);
	if (Window() != nullptr) {
		DrawViews();
		UpdateScreen();
	}
}

void EditTagsPopup::UpdateValues(bool store)
{
	if (store && fCommitting)
		_Commit();
	else
		_PrepareFields();
}

void EditTagsPopup::_Commit()
{
	const Mode mode = CurrentMode();
	const char* entered = "";
	if (mode == kAdd || mode == kSet)
		entered = fTagChooser != nullptr ? fTagChooser->Value() : "";
	else
		entered = fTextField->Value();
	Apply(fDoc, mode, entered);
}

void EditTagsPopup::_CloseAfter()
{
	fTextField->SetValue("", false, false);
	VD_Wnd* host = IsInOwnPopupWindow() && ownerWindow != nullptr ? ownerWindow : Window();
	if (host != nullptr)
		host->RemoveLayer(this);
	if (popupControl != nullptr)
		Close();
}

void EditTagsPopup::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	if (message->fWhat == MSG_OK) {
		fCommitting = true;
		UpdateValues(true);
		fCommitting = false;
		_CloseAfter();
		return;
	}
	if (message->fWhat == MSG_CANCEL) {
		_CloseAfter();
		return;
	}
	VD_Dialog::HandleMessage(message);
}

// #pragma mark - The edit itself

VD_String EditTagsPopup::NormalizedEntry(const char* text, bool comments)
{
	std::string s = EditTagsTrim(text);
	if (!comments) {
		for (size_t at = s.find(", "); at != std::string::npos; at = s.find(", ", at + 1))
			s.erase(at + 1, 1);
	}
	return VD_String(s.c_str());
}

bool EditTagsPopup::AddTags(const VD_String& tags, const VD_String& entered, VD_String& result)
{
	if (tags.IsEmpty()) {
		result = entered;
		return !entered.IsEmpty();
	}
	std::vector<std::string> held = EditTagsSplit(tags.Buffer());
	std::sort(held.begin(), held.end());
	std::string s(tags.Buffer());
	for (const std::string& tag : EditTagsSplit(entered.Buffer())) {
		if (!std::binary_search(held.begin(), held.end(), tag))
			s += "," + tag;
	}
	result.Set(s.c_str());
	return !result.Equals(tags.Buffer());
}

bool EditTagsPopup::RemoveTags(const VD_String& tags, const VD_String& entered, VD_String& result)
{
	if (tags.IsEmpty())
		return false;
	std::vector<std::string> held = EditTagsSplit(tags.Buffer());
	bool removed = false;
	for (const std::string& tag : EditTagsSplit(entered.Buffer())) {
		auto it = std::find(held.begin(), held.end(), tag);
		if (it != held.end()) {
			held.erase(it);
			removed = true;
		}
	}
	if (!removed)
		return false;
	std::string s;
	for (size_t i = 0; i < held.size(); i++) {
		if (i > 0)
			s += ",";
		s += held[i];
	}
	result.Set(s.c_str());
	return true;
}

void EditTagsPopup::Apply(KovoDoc* document, Mode mode, const char* entered)
{
	if (document == nullptr)
		return;
	const VD_String text = NormalizedEntry(entered, mode == kComments);
	std::vector<KovoLayer*> layers;
	const int32_t n = document->CountSelectedLayers();
	if (n < 2) {
		if (document->CurrentLayer() != nullptr)
			layers.push_back(document->CurrentLayer());
	} else {
		for (int32_t i = 0; i < n; i++) {
			if (KovoLayer* layer = document->GetSelectedLayer(i))
				layers.push_back(layer);
		}
	}
	if (layers.empty())
		return;
	auto prepare = [&](KovoLayer* first) {
		if (n < 2)
			document->PrepUndo(first);
		else
			document->PrepMultiUndo();
	};
	if (mode == kComments || mode == kSet) {
		prepare(layers.front());
		for (KovoLayer* layer : layers) {
			if (mode == kComments)
				layer->SetUserComments(text.Buffer());
			else
				layer->SetUserTags(EditTagsTrim(text.Buffer()).c_str());
		}
		document->MarkModified();
		return;
	}
	if (text.IsEmpty())
		return;
	bool prepared = false;
	for (KovoLayer* layer : layers) {
		const VD_String tags(layer->UserTags());
		VD_String result;
		const bool changed
		    = mode == kAdd ? AddTags(tags, text, result) : RemoveTags(tags, text, result);
		if (!changed)
			continue;
		if (!prepared) {
			prepare(layer);
			document->MarkModified();
			prepared = true;
		}
		layer->SetUserTags(EditTagsTrim(result.Buffer()).c_str());
	}
}
