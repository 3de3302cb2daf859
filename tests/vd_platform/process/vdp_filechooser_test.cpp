#include "vd_platform/process/vdp_filechooser.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

TEST(FileChooserTest, ZenityArgumentsByKind)
{
	vdp::ChooserRequest request;
	request.title = "Pick";
	request.filters = {{"Images", {"*.png", "*.jpg"}}, {"All | Files", {"*.*"}}};
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick",
	        "--file-filter=Images | *.png *.jpg", "--file-filter=All / Files | *"}));

	request.kind = vdp::ChooserKind::kSave;
	request.folder = "/home/me";
	request.fileName = "-scene";
	request.filters.resize(1);
	// The proposed name always follows the folder, so it can never read as a switch.
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick", "--save", "--confirm-overwrite",
	        "--filename=/home/me/-scene", "--file-filter=Images | *.png *.jpg"}));

	request.kind = vdp::ChooserKind::kOpenMultiple;
	request.folder = "/home/me/";
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick", "--multiple", "--separator=\n",
	        "--filename=/home/me/", "--file-filter=Images | *.png *.jpg"}));

	request.kind = vdp::ChooserKind::kFolder;
	request.folder.clear();
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick", "--directory"}));
}

TEST(FileChooserTest, ZenityOutput)
{
	vdp::ChooserRequest request;
	EXPECT_FALSE(vdp::ParseZenityAnswer(request, "").has_value());
	EXPECT_FALSE(vdp::ParseZenityAnswer(request, "\n").has_value());
	auto one = vdp::ParseZenityAnswer(request, "/a/b c|d.png\n");
	ASSERT_TRUE(one.has_value());
	EXPECT_EQ(one->paths, Arguments {"/a/b c|d.png"});
	EXPECT_EQ(one->filterIndex, -1);

	request.kind = vdp::ChooserKind::kOpenMultiple;
	auto several = vdp::ParseZenityAnswer(request, "/a/1.png\n/a/2|x.png\n");
	ASSERT_TRUE(several.has_value());
	EXPECT_EQ(several->paths, (Arguments {"/a/1.png", "/a/2|x.png"}));
}

TEST(FileChooserTest, ReplacedChooser)
{
	std::vector<vdp::ChooserKind> seen;
	vdp::SetChooser([&seen](const vdp::ChooserRequest& request) {
		seen.push_back(request.kind);
		if (request.kind == vdp::ChooserKind::kFolder)
			return std::optional<vdp::ChooserAnswer>(vdp::ChooserAnswer {});
		return std::optional<vdp::ChooserAnswer>(vdp::ChooserAnswer {{"/x"}, 0});
	});
	vdp::ChooserRequest request;
	auto answer = vdp::RunChooser(request);
	ASSERT_TRUE(answer.has_value());
	EXPECT_EQ(answer->paths, Arguments {"/x"});
	// An answer without a path counts as a cancel.
	request.kind = vdp::ChooserKind::kFolder;
	EXPECT_FALSE(vdp::RunChooser(request).has_value());
	vdp::SetChooser({});
	EXPECT_EQ(seen.size(), 2u);
}

} // namespace
