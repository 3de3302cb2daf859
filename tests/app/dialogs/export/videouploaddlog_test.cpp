// The Video Upload dialog's change request: the run ends cancelled, the remembered movie is
// dropped and the window hears the reply.
#include "dialogs/export/videouploaddlog.h"

#include <gtest/gtest.h>

#include <vector>

#include "application/appprefs.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kVideoUploadTestReply = 4711;

// An owner window that keeps the codes that reach it.
class VideoUploadOwner : public VD_Wnd {
public:
	VideoUploadOwner()
	    : VD_Wnd("Owner", VD_Rect(10, 10, 409, 309), false, 0, nullptr)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			codes.push_back(message->fWhat);
	}
	std::vector<int32_t> codes;
};

class VideoUploadDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedMovie = AppPrefs().previousExportedMovie;
		AppPrefs().previousExportedMovie.Set("/Movies/walk.mp4");
		fOwner = new VideoUploadOwner();
		fOwner->Show();
		Pump();
	}
	void TearDown() override
	{
		AppPrefs().previousExportedMovie = fSavedMovie;
		WidgetFixture::TearDown();
	}

	VD_Path fSavedMovie;
	VideoUploadOwner* fOwner = nullptr;
};

} // namespace

TEST_F(VideoUploadDlogTest, AChangeRequestEndsTheRunDropsTheMovieAndRepliesOnce)
{
	VideoUploadDlog dialog(fOwner, kVideoUploadTestReply);
	bool shownWhileOpen = false;
	fFake->InjectEvent([&] {
		ASSERT_NE(dialog.DialogWindow(), nullptr);
		shownWhileOpen = dialog.DialogWindow()->GetHWND()->IsVisible();
		VD_Message change(VideoUploadDlog::kChangeMovie);
		dialog.HandleMessage(&change);
	});
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_TRUE(shownWhileOpen);
	EXPECT_EQ(dialog.DialogWindow(), nullptr) << "the dialog is gone";
	EXPECT_STREQ(AppPrefs().previousExportedMovie.Buffer(), "");
	int replies = 0;
	for (int32_t code : fOwner->codes)
		replies += code == kVideoUploadTestReply ? 1 : 0;
	EXPECT_EQ(replies, 1);
}

TEST_F(VideoUploadDlogTest, CancelKeepsTheRememberedMovieAndSendsNoReply)
{
	VideoUploadDlog dialog(fOwner, kVideoUploadTestReply);
	fFake->InjectEvent([&] {
		VD_Message cancel(VD_Dialog::MSG_CANCEL);
		dialog.HandleMessage(&cancel);
	});
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_STREQ(AppPrefs().previousExportedMovie.Buffer(), "/Movies/walk.mp4");
	for (int32_t code : fOwner->codes)
		EXPECT_NE(code, kVideoUploadTestReply);
}
