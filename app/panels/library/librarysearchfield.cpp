#include "panels/library/librarysearchfield.h"

#include "vd_base/foundation/vd_message.h"

namespace {

// The framework's key code of Return.
constexpr int32_t kSearchFieldReturnKey = -1;

} // namespace

LibrarySearchField::LibrarySearchField(int32_t width, int32_t message)
    : VD_TextControl(width, "", message, 0)
    , fReturnMessage(message)
{
}

const char* LibrarySearchField::ClassName() const
{
	return "LibrarySearchField";
}

bool LibrarySearchField::WantsReturnKey()
{
	// Return is this field's own: a floating panel would otherwise take it to end the editing.
	return true;
}

void LibrarySearchField::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key != kSearchFieldReturnKey || !IsEnabled()) {
		VD_TextControl::KeyDown(key, modifiers, extra);
		return;
	}
	// The text as typed so far, then the report.
	(void)Value();
	VD_Message message(fReturnMessage);
	message.Set("return", true);
	SendMessage(&message);
}
