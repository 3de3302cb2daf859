#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../console_capture.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

namespace fs = std::filesystem;

// A folder with source files in it and a project folder to gather into.
class ImageLayerGatherTest : public ::testing::Test {
protected:
	std::string Make(const std::string& name, const std::string& bytes)
	{
		fs::create_directories(fs::path(fDir.File(name)).parent_path());
		fDir.Write(name, bytes);
		return fDir.File(name);
	}
	static std::string Read(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}
	ImageLayer* Add(const char* name, const char* uuid, const std::string& source)
	{
		auto layer = std::make_unique<ImageLayer>();
		layer->SetName(name);
		layer->SetUUID(uuid);
		layer->SetSourceImage(source.c_str());
		ImageLayer* added = layer.get();
		fDocument.AddLayer(std::move(layer));
		return added;
	}
	std::string Project() const { return fDir.File("project"); }

	MediaTempDir fDir;
	KovoDoc fDocument;
};

// Every regular file below the folder, relative to it, sorted.
std::vector<std::string> ImgFilesBelow(const std::string& folder)
{
	std::vector<std::string> files;
	for (const auto& entry : fs::recursive_directory_iterator(folder)) {
		if (entry.is_regular_file())
			files.push_back(fs::relative(entry.path(), folder).string());
	}
	std::sort(files.begin(), files.end());
	return files;
}

} // namespace

TEST_F(ImageLayerGatherTest, StillPicturesShareOneCopy)
{
	const std::string a = Make("media/a.png", "picture");
	ImageLayer* first = Add("One", "u-1", a);
	ImageLayer* second = Add("Two", "u-2", a);
	EXPECT_EQ(fDocument.CollectMediaFiles(Project().c_str(), nullptr, false), 0);
	EXPECT_STREQ(first->SourceImage().Buffer(), "Images/a.png");
	EXPECT_STREQ(second->SourceImage().Buffer(), "Images/a.png");
	EXPECT_EQ(Read(Project() + "/Images/a.png"), "picture");
	EXPECT_EQ(ImgFilesBelow(Project()), std::vector<std::string> {"Images/a.png"});
}

TEST_F(ImageLayerGatherTest, DifferentSourcesOfOneNameNeverReplaceEachOther)
{
	for (const bool unique : {true, false}) {
		SCOPED_TRACE(unique ? "make unique" : "plain");
		KovoDoc document;
		const std::string project = fDir.File(unique ? "unique" : "plain");
		const std::string first = Make("one/a.png", "first");
		const std::string second = Make("two/a.png", "second");
		// A file already in the folder is kept only when asked.
		Make(std::string(unique ? "unique" : "plain") + "/Images/a.png", "older");
		std::vector<ImageLayer*> layers;
		for (const std::string& source : {first, second}) {
			auto layer = std::make_unique<ImageLayer>();
			layer->SetSourceImage(source.c_str());
			layers.push_back(layer.get());
			document.AddLayer(std::move(layer));
		}
		EXPECT_EQ(document.CollectMediaFiles(project.c_str(), nullptr, unique), 0);
		const char* firstName = unique ? "Images/a_1.png" : "Images/a.png";
		const char* secondName = unique ? "Images/a_2.png" : "Images/a_1.png";
		EXPECT_STREQ(layers[0]->SourceImage().Buffer(), firstName);
		EXPECT_STREQ(layers[1]->SourceImage().Buffer(), secondName);
		EXPECT_EQ(Read(project + "/" + firstName), "first");
		EXPECT_EQ(Read(project + "/" + secondName), "second");
		if (unique) {
			EXPECT_EQ(Read(project + "/Images/a.png"), "older");
		}
	}
}

TEST_F(ImageLayerGatherTest, SequencesGetAFolderOfTheirOwnInsideTheProject)
{
	const std::string frames = Make("shots/walk_1.png", "1") + "|" + Make("shots/walk_2.png", "2");
	ImageLayer* walk = Add("Walk", "u-walk", frames);
	ImageLayer* escape = Add("../../x", "u-x", frames);
	EXPECT_EQ(fDocument.CollectMediaFiles(Project().c_str(), nullptr, false), 0);

	ASSERT_EQ(walk->ImageList().Count(), 2);
	EXPECT_STREQ(walk->ImageList().StringAt(1), "Image Sequences/Walk_u-walk/walk_2.png");
	EXPECT_STREQ(walk->SourceImage().Buffer(), "Image Sequences/Walk_u-walk/walk_1.png");
	ASSERT_EQ(escape->ImageList().Count(), 2);
	EXPECT_STREQ(escape->SourceImage().Buffer(), "Image Sequences/.._.._x_u-x/walk_1.png");
	EXPECT_EQ(ImgFilesBelow(Project()),
	    (std::vector<std::string> {"Image Sequences/.._.._x_u-x/walk_1.png",
	        "Image Sequences/.._.._x_u-x/walk_2.png", "Image Sequences/Walk_u-walk/walk_1.png",
	        "Image Sequences/Walk_u-walk/walk_2.png"}));
	// Nothing was written beside the project.
	EXPECT_FALSE(fs::exists(fDir.File("x_u-x")));
	EXPECT_FALSE(fs::exists(fs::path(fDir.File("")).parent_path().parent_path() / "x_u-x"));
}

TEST_F(ImageLayerGatherTest, MoviesCarryTheirSound)
{
	const std::string clip = Make("media/clip.mp4", "not really a movie");
	ImageLayer* movie = Add("Clip", "u-clip", clip);
	ASSERT_TRUE(movie->IsMovieLayer());
	(void)movie->SetAudioFile(clip.c_str(), false, true);
	EXPECT_EQ(fDocument.CollectMediaFiles(Project().c_str(), nullptr, false), 0);
	EXPECT_STREQ(movie->SourceImage().Buffer(), "Movies/clip.mp4");
	EXPECT_STREQ(movie->AudioFile().Buffer(), "Movies/clip.mp4");
	EXPECT_EQ(Read(Project() + "/Movies/clip.mp4"), "not really a movie");
}

TEST_F(ImageLayerGatherTest, KeepFoldersAreLeftAlone)
{
	const std::string shared = Make("library/tree.png", "tree");
	ImageLayer* layer = Add("Tree", "u-tree", shared);
	VD_StringList keep;
	keep.Append(fDir.File("library").c_str());
	EXPECT_EQ(fDocument.CollectMediaFiles(Project().c_str(), &keep, true), 0);
	EXPECT_STREQ(layer->SourceImage().Buffer(), shared.c_str());
	EXPECT_EQ(layer->SourceFileRef(0), nullptr);
	EXPECT_FALSE(fs::exists(Project() + "/Images/tree.png"));
}

TEST_F(ImageLayerGatherTest, FilesThatCannotBeGatheredKeepTheirPathsAndAreCounted)
{
	const std::string a = Make("media/a.png", "picture");
	const std::string frames = Make("shots/f_1.png", "1") + "|" + Make("shots/f_2.png", "2");
	// Where the folders belong there are files, so nothing can be made there.
	const std::string blocked = fDir.File("blocked");
	Make("blocked/Images", "a file");
	Make("blocked/Image Sequences", "a file");
	ImageLayer* still = Add("Still", "u-still", a);
	ImageLayer* walk = Add("Walk", "u-walk", frames);
	ImageLayer* gone = Add("Gone", "u-gone", fDir.File("media/gone.png"));
	ConsoleCapture console;
	EXPECT_EQ(fDocument.CollectMediaFiles(blocked.c_str(), nullptr, false), 4);
	EXPECT_STREQ(still->SourceImage().Buffer(), a.c_str());
	EXPECT_STREQ(walk->ImageList().StringAt(0), fDir.File("shots/f_1.png").c_str());
	EXPECT_STREQ(walk->SourceImage().Buffer(), fDir.File("shots/f_1.png").c_str());
	EXPECT_STREQ(gone->SourceImage().Buffer(), fDir.File("media/gone.png").c_str());
	ASSERT_EQ(console.Lines().size(), 4u);
	EXPECT_NE(console.Lines()[0].find(a), std::string::npos) << console.Lines()[0];

	// A folder that may not be written.
	if (geteuid() != 0) {
		fs::create_directories(fDir.File("readonly"));
		fs::permissions(fDir.File("readonly"), fs::perms::owner_read | fs::perms::owner_exec);
		KovoDoc document;
		auto layer = std::make_unique<ImageLayer>();
		layer->SetSourceImage(a.c_str());
		ImageLayer* kept = layer.get();
		document.AddLayer(std::move(layer));
		EXPECT_EQ(document.CollectMediaFiles(fDir.File("readonly").c_str(), nullptr, false), 1);
		EXPECT_STREQ(kept->SourceImage().Buffer(), a.c_str());
		fs::permissions(fDir.File("readonly"), fs::perms::owner_all);
	}
}

TEST_F(ImageLayerGatherTest, LayerTreeAndFileLists)
{
	const std::string a = Make("media/a.png", "picture");
	ImageLayer* still = Add("Still", "u-still", a);
	std::vector<std::unique_ptr<VD_Message>> tree;
	still->AddToLayerTree(tree);
	ASSERT_EQ(tree.size(), 5u);
	EXPECT_STREQ(tree[0]->GetString("NodeType").Buffer(), "LStart");
	EXPECT_STREQ(tree[0]->GetString("LayerType").Buffer(), "2");
	EXPECT_STREQ(tree[0]->GetString("BranchName").Buffer(), "Still");
	EXPECT_STREQ(tree[1]->GetString("LayerType").Buffer(), "0");
	EXPECT_STREQ(tree[3]->GetString("FilePath").Buffer(), a.c_str());
	EXPECT_STREQ(tree[3]->GetString("NodeType").Buffer(), "Leaf");
	EXPECT_FALSE(tree[3]->HasKey("FilePathSec"));
	EXPECT_STREQ(tree[4]->GetString("NodeType").Buffer(), "LEnd");

	const std::string frames = Make("shots/f_1.png", "1") + "|" + fDir.File("shots/f_2.png");
	ImageLayer* walk = Add("Walk", "u-walk", frames);
	tree.clear();
	walk->AddToLayerTree(tree);
	ASSERT_EQ(tree.size(), 6u);
	EXPECT_STREQ(tree[4]->GetString("FilePath").Buffer(), fDir.File("shots/f_2.png").c_str());
	// Only the first file of a sequence counts for the missing-file lists.
	EXPECT_FALSE(walk->HasMissingFiles());

	ImageLayer* gone = Add("Gone", "u-gone", fDir.File("media/gone.png"));
	EXPECT_TRUE(gone->HasMissingFiles());
	VD_StringList missing;
	gone->ListMissingFiles(missing);
	ASSERT_EQ(missing.Count(), 1);
	EXPECT_STREQ(missing.StringAt(0), "gone.png");
	EXPECT_FALSE(still->HasMissingFiles());
	// A folder is no picture.
	ImageLayer* folder = Add("Folder", "u-folder", fDir.File("media"));
	EXPECT_TRUE(folder->HasMissingFiles());

	VD_StringList extensions;
	extensions.Append("png");
	EXPECT_TRUE(still->UsesAnyOfFiles(extensions));
	EXPECT_FALSE(ImageLayer().UsesAnyOfFiles(extensions));
	// The sound is not the layer's file here.
	(void)still->SetAudioFile(fDir.File("media/voice.wav").c_str(), false, true);
	VD_StringList files;
	files.Append("/zzz/last.png");
	still->ListFiles(files);
	ASSERT_EQ(files.Count(), 2);
	EXPECT_STREQ(files.StringAt(0), a.c_str());
	EXPECT_TRUE(files.IsSorted());
	EXPECT_EQ(still->LayerDuration(), -1);
}

TEST_F(ImageLayerGatherTest, AChangedPictureIsDroppedUntilTheNextDrawing)
{
	const std::string a = Make("media/a.png", "picture");
	ImageLayer* still = Add("Still", "u-still", a);
	(void)still->LoadImage(32, &fDocument);
	ASSERT_NE(still->LoadedImage(), nullptr);
	still->FileChanged(fDir.File("media/other.png").c_str());
	EXPECT_NE(still->LoadedImage(), nullptr);
	still->FileChanged(a.c_str());
	EXPECT_EQ(still->LoadedImage(), nullptr);
}

// The Selected Tracking Point row's icon is tinted with the "Selected keyframes" colour as the
// preference stands when the row is described: after a change it shows the new colour, the
// icon of the old one keeps its own, and re-tinting the interface, after another icon was
// tinted with a colour of its own, gives each its own colour again.
TEST(ImageLayerChannelIcons, TheSelectedTrackingPointIconFollowsTheSelectedKeyColour)
{
	MediaTempDir dir;
	InitImageFiles();
	fs::create_directories(dir.File("Images/lib_kovo"));
	for (const char* name : {"lib_kovo/channel_tracking_point_sel", "other"}) {
		VD_BaseImage icon;
		ASSERT_EQ(icon.Allocate(4, 4, 32), 0);
		// Black: a colourised icon shows the tint itself there.
		icon.Fill(rgb_color {0, 0, 0, 255});
		ASSERT_EQ(SaveImageFile(dir.File(std::string("Images/") + name + ".png").c_str(), &icon), 0);
	}
	const bool colorize = VD_ThemeColors::ColorizeIcons;
	VD_ThemeColors::ColorizeIcons = true;
	{
		VD_App app("Kovo Test");
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(dir.File("Images").c_str());
		VD_ResourceImages images(folders);
		SetCurrentResourceImages(&images);
		ImageLayer layer;
		auto iconColour = [&layer](const VD_PixelBuffer*& icon) {
			KovoLayerChannel record;
			layer.GetChannelInfo(3, record, false);
			EXPECT_EQ(record.channelID, 10122);
			icon = record.icon;
			if (icon == nullptr)
				return std::string("none");
			const uint32_t pixel = reinterpret_cast<const uint32_t*>(icon->data)[0];
			return std::to_string((pixel >> 16) & 0xFF) + " " + std::to_string((pixel >> 8) & 0xFF)
			    + " " + std::to_string(pixel & 0xFF);
		};
		const VD_PixelBuffer* red = nullptr;
		const VD_PixelBuffer* blue = nullptr;
		app.GetPrefs().Set("KovoColKeySel", rgb_color {255, 0, 0, 255});
		EXPECT_EQ(iconColour(red), "255 0 0");
		app.GetPrefs().Set("KovoColKeySel", rgb_color {0, 0, 255, 255});
		EXPECT_EQ(iconColour(blue), "0 0 255");
		EXPECT_NE(red, blue);
		const rgb_color green {0, 255, 0, 255};
		(void)GetResourceImage("other", true, &green);
		RefreshTintedResourceImages();
		const VD_PixelBuffer* again = nullptr;
		EXPECT_EQ(iconColour(again), "0 0 255");
		EXPECT_EQ(again, blue);
		app.GetPrefs().Set("KovoColKeySel", rgb_color {255, 0, 0, 255});
		EXPECT_EQ(iconColour(again), "255 0 0");
		EXPECT_EQ(again, red);
		SetCurrentResourceImages(nullptr);
	}
	VD_ThemeColors::ColorizeIcons = colorize;
}
