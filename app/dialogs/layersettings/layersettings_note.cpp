#include "dialogs/layersettings/layersettings.h"

#include <cstring>

#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/note/notelayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsNoteFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsNoteFieldWidth = 256;

NoteLayer* LsNoteLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_NOTE ? static_cast<NoteLayer*>(layer)
	                                                         : nullptr;
}

} // namespace

VD_View* LayerDlog::BuildNoteTab()
{
	auto* page = new VD_LayoutView(0, 8, VD_Point(8, 8), kLsNoteFollow);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/LayerSettings/NoteTab/NoteText=Note text")),
	    VD_View::ALIGN_CENTER, 0);
	fNoteText = new VD_TextControl(kLsNoteFieldWidth, "", 0, FIELD_TEXT, kLsNoteFollow);
	page->AddChild(fNoteText, VD_View::ALIGN_CENTER, 0);
	if (fMultipleSelection) {
		fNoteCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/NoteTab/CopyAllSettingsToOtherLayers=Copy all Note "
		             "settings to other selected layers"),
		    0, kLsNoteFollow);
		page->AddChild(fNoteCopyAll, VD_View::ALIGN_CENTER, 0);
	}
	return page;
}

void LayerDlog::UpdateNoteTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kNote] == nullptr)
		return;
	if (!apply) {
		if (NoteLayer* note = LsNoteLayer(fLayer))
			fNoteText->SetValue(note->NoteText(), true, false);
		return;
	}
	NoteLayer* to = LsNoteLayer(target);
	NoteLayer* from = LsNoteLayer(reference);
	if (to == nullptr || from == nullptr)
		return;
	const char* typed = fNoteText->Value();
	if (!_CopyAll(fNoteCopyAll)
	    && std::strcmp(typed != nullptr ? typed : "", from->NoteText()) == 0)
		return;
	// The note drops double quotes as it stores the text.
	to->SetNoteText(typed);
}
