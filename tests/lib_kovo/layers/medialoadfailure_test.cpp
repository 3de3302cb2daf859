#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_kovo/layers/medialoadfailure.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// The lines told on the console, which is where a run without windows tells a failure.
class MediaLoadFailureTest : public testing::Test {
protected:
	void SetUp() override { SetConsoleSink(&MediaLoadFailureTest::_Sink, this); }
	void TearDown() override { SetConsoleSink(nullptr, nullptr); }

	size_t Told(const std::string& file) const
	{
		size_t count = 0;
		for (const std::string& line : fLines) {
			if (line.find("Could not read the media file " + file + ":") != std::string::npos)
				count++;
		}
		return count;
	}

	static void _Sink(const char* text, bool isError, void* cookie)
	{
		if (isError)
			static_cast<MediaLoadFailureTest*>(cookie)->fLines.emplace_back(text);
	}

	std::vector<std::string> fLines;
};

} // namespace

// What loads of a file lets its failure be told again only when it is what failed: a movie whose
// pictures are refused is told once although its sound loads between the refusals.
TEST_F(MediaLoadFailureTest, OnlyWhatFailedLoadingAgainLetsItBeToldAgain)
{
	struct Case {
		const char* file;
		MediaPart failed;
		std::vector<MediaPart> loaded;
		size_t told;
	};
	const Case cases[] = {
	    {"/nowhere/sound-loads.mp4", MediaPart::kPicture, {MediaPart::kSound}, 1},
	    {"/nowhere/pictures-load.mp4", MediaPart::kSound, {MediaPart::kPicture}, 1},
	    {"/nowhere/nothing-loads.mp4", MediaPart::kPicture, {}, 1},
	    {"/nowhere/pictures-reload.mp4", MediaPart::kPicture, {MediaPart::kPicture}, 2},
	    {"/nowhere/sound-reloads.mp4", MediaPart::kSound, {MediaPart::kPicture, MediaPart::kSound},
	        2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		const VD_Path file(c.file);
		ReportMediaLoadFailure(file, "it is broken", c.failed);
		for (const MediaPart part : c.loaded)
			NoteMediaLoaded(file, part);
		ReportMediaLoadFailure(file, "it is broken", c.failed);
		EXPECT_EQ(Told(c.file), c.told);
	}
}

// Both parts failed: the file is told again only once both have loaded.
TEST_F(MediaLoadFailureTest, AFileWhosePartsBothFailedIsToldAgainOnceBothLoad)
{
	const std::string name = "/nowhere/both-fail.mp4";
	const VD_Path file(name.c_str());
	ReportMediaLoadFailure(file, "no pictures", MediaPart::kPicture);
	ReportMediaLoadFailure(file, "no sound", MediaPart::kSound);
	NoteMediaLoaded(file, MediaPart::kSound);
	ReportMediaLoadFailure(file, "no pictures", MediaPart::kPicture);
	EXPECT_EQ(Told(name), 1u);
	NoteMediaLoaded(file, MediaPart::kPicture);
	ReportMediaLoadFailure(file, "no pictures", MediaPart::kPicture);
	EXPECT_EQ(Told(name), 2u);
}
