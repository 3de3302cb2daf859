#include "vd_widgets/dialogs/vd_progressdialog.h"

#include <cstring>

#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/dialogs/vd_progressindicatorwnd.h"

namespace {

// The text after the last backslash, else after the last slash, else the whole path.
const char* LastComponent(const char* path)
{
	if (const char* backslash = strrchr(path, '\\'))
		return backslash + 1;
	if (const char* slash = strrchr(path, '/'))
		return slash + 1;
	return path;
}

} // namespace

VD_ProgressDialog::VD_ProgressDialog(VD_Wnd* parent, const char* title, const char* message)
    : VD_Dialog(title, parent)
    , fMessage(std::make_unique<VD_String>(message != nullptr ? message : ""))
{
}

VD_ProgressDialog::~VD_ProgressDialog() = default;

void VD_ProgressDialog::SetMessage(const char* text)
{
	fMessage = std::make_unique<VD_String>(text != nullptr ? text : "");
}

void VD_ProgressDialog::SetMessageWithFile(const char* text, const char* path)
{
	VD_String message(text != nullptr ? text : "");
	if (path != nullptr)
		message.Append(LastComponent(path));
	fMessage = std::make_unique<VD_String>(message);
}

void VD_ProgressDialog::Open()
{
	if (DialogWindow() != nullptr)
		return;
	_PrepareModal();
	WillOpen();
	auto* window = new VD_ProgressIndicatorWnd(this, Title().Buffer(), fMessage->Buffer(), Owner());
	window->quietValidation = QuietValidation();
	_SetWindow(window);
	if (VD_Wnd* owner = Owner()) {
		const VD_Point corner = owner->GetPosition();
		const VD_Rect area = owner->GetClientFrame();
		const VD_Rect own = window->GetClientFrame();
		window->MoveTo(corner.x + (area.Width() - own.Width()) / 2,
		    corner.y + area.Height() / 3 - own.Height() / 2);
	} else {
		window->CenterOnScreen(true);
	}
	UpdateValues(false);
	window->BeginModal();
}
