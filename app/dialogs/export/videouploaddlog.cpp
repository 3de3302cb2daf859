#include "dialogs/export/videouploaddlog.h"

#include "application/appprefs.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"

namespace {

constexpr int32_t kVideoUploadFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kVideoUploadButtonWidth = 96;

} // namespace

VideoUploadDlog::VideoUploadDlog(VD_Wnd* owner, int32_t reply)
    : VD_Dialog(Localize("/Dialogs/VideoUploadDlog/Title=Video Upload"), owner)
    , fReply(reply)
{
	SetWindowName("VideoUploadDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kVideoUploadFollow);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/VideoUploadDlog/"
	                                            "TheFollowingVideoWillBeUploaded=The following "
	                                            "video will be uploaded:")),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_StaticText(AppPrefs().previousExportedMovie.Buffer()), VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* change = new VD_Button(Localize("/Dialogs/VideoUploadDlog/ChangeMovie=Change Movie"),
	    kChangeMovie, kVideoUploadButtonWidth, false);
	auto* upload = new VD_Button(
	    Localize("/Dialogs/VideoUploadDlog/Upload=Upload"), MSG_OK, kVideoUploadButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kVideoUploadButtonWidth, false);
	layout->AddChild(change, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(upload, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	layout->Pop();
	SetDefaultButtons(upload, cancel);
	AddView(layout);
}

// The preview image is a member and goes with the dialog.
VideoUploadDlog::~VideoUploadDlog() = default;

void VideoUploadDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != kChangeMovie) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	// The run's end may take the dialog along: what the reply needs is read first.
	VD_Wnd* target = window;
	const int32_t reply = fReply;
	if (target != nullptr)
		target->Hide();
	VD_Message cancel(MSG_CANCEL);
	VD_Dialog::HandleMessage(&cancel);
	AppPrefs().previousExportedMovie.Set("");
	if (target != nullptr) {
		VD_Message answer(reply);
		target->HandleMessage(&answer);
	}
}
