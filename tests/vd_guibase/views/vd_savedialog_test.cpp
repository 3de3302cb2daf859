#include "vd_guibase/views/vd_savedialog.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_platform/process/vdp_filechooser.h"

namespace {

class SaveDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		vdp::SetChooser([this](const vdp::ChooserRequest& request) {
			requests.push_back(request);
			return answer;
		});
		dialog = VD_SaveDialog::CreateSaveDialog();
		dialog->fTitle = "Save Scene";
		dialog->SetDefaultName("scene");
		dialog->SetFolder(VD_Path("/work"));
		dialog->AddFormat({"Project", "proj", 3});
		dialog->AddFormat({"Package", "pack", 1});
	}
	void TearDown() override { vdp::SetChooser({}); }

	std::vector<vdp::ChooserRequest> requests;
	std::optional<vdp::ChooserAnswer> answer;
	std::unique_ptr<VD_SaveDialog> dialog;
};

TEST_F(SaveDialogTest, StartsEmpty)
{
	std::unique_ptr<VD_SaveDialog> fresh = VD_SaveDialog::CreateSaveDialog();
	EXPECT_TRUE(fresh->fFormats.empty());
	EXPECT_EQ(fresh->fInitialFormat, 0);
	EXPECT_EQ(fresh->GetPath().Length(), 0);
	EXPECT_EQ(fresh->fTitle.Length(), 0);
}

TEST_F(SaveDialogTest, AChoiceGivesThePathAndTheFormat)
{
	answer = vdp::ChooserAnswer {{"/work/scene.pack"}, 1};
	EXPECT_TRUE(dialog->RunSaveDialog(nullptr));
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].title, "Save Scene");
	EXPECT_EQ(requests[0].folder, "/work");
	EXPECT_EQ(requests[0].fileName, "scene");
	ASSERT_EQ(requests[0].filters.size(), 2u);
	EXPECT_EQ(requests[0].filters[1].name, "Package");
	EXPECT_STREQ(dialog->GetPath().Buffer(), "/work/scene.pack");
	EXPECT_EQ(dialog->ChosenFormat(), 1);
}

TEST_F(SaveDialogTest, ACancelLeavesThePathEmpty)
{
	answer.reset();
	EXPECT_FALSE(dialog->RunSaveDialog(nullptr));
	EXPECT_EQ(dialog->GetPath().Length(), 0);

	// Nor does a cancel after an earlier choice answer that choice.
	answer = vdp::ChooserAnswer {{"/work/scene.proj"}, 0};
	EXPECT_TRUE(dialog->RunSaveDialog(nullptr));
	answer.reset();
	EXPECT_FALSE(dialog->RunSaveDialog(nullptr));
	EXPECT_EQ(dialog->GetPath().Length(), 0);
}

TEST_F(SaveDialogTest, AnswerWithoutFormatKeepsTheFormat)
{
	dialog->fChosenFormat = 7;
	VD_Message reply(VD_SaveDialog::kAnswerCode);
	reply.Set("path", "/w/a.proj");
	dialog->SendMessage(&reply);
	EXPECT_STREQ(dialog->GetPath().Buffer(), "/w/a.proj");
	EXPECT_EQ(dialog->ChosenFormat(), 7);

	// Other codes are not answers.
	VD_Message other(5);
	other.Set("path", "/w/b.proj");
	other.Set("documentformat", int32_t(1));
	dialog->SendMessage(&other);
	EXPECT_STREQ(dialog->GetPath().Buffer(), "/w/a.proj");
	EXPECT_EQ(dialog->ChosenFormat(), 7);
	EXPECT_EQ(VD_SaveDialog::kAnswerCode, -559038737);
}

} // namespace
