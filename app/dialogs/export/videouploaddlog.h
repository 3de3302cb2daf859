#pragma once

#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class VD_Wnd;

// Video Upload: names the movie exported last. It uploads nothing; its only work is the change
// request, which drops the remembered movie and tells the window.
class VideoUploadDlog : public VD_Dialog {
public:
	static constexpr int32_t kChangeMovie = 9201;

	// reply is sent to the dialog's window after a change request.
	VideoUploadDlog(VD_Wnd* owner, int32_t reply);
	~VideoUploadDlog() override;

	void HandleMessage(VD_Message* message) override;

	VD_BaseImage& Preview() { return fPreview; }

private:
	int32_t fReply;
	VD_BaseImage fPreview;
};
