#include "lib_kovo/layers/kovolayer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

class FilesProbe : public KovoLayer {
public:
	void SetHsv(const char* path) { fHsvImagePath = path; }
	void SetScript(const char* path) { fLayerScriptPath = path; }
	void SetReference(const char* uuid, const char* document, bool sameDoc)
	{
		fLayerRef.fLayerUUID.Set(uuid);
		fLayerRef.fDocPath = document;
		fLayerRef.fSameDoc = sameDoc;
	}
};

// A fresh folder with a source folder of files in it, removed afterwards.
class LayerFilesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string pattern
		    = (std::filesystem::temp_directory_path() / "kovo_files_XXXXXX").string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fRoot = pattern;
		std::filesystem::create_directories(fRoot / "src" / "other");
		std::filesystem::create_directories(fRoot / "out");
	}
	void TearDown() override { std::filesystem::remove_all(fRoot); }

	std::string Make(const std::string& relative, const std::string& text)
	{
		const std::filesystem::path path = fRoot / relative;
		std::ofstream(path) << text;
		return path.string();
	}
	std::string Path(const std::string& relative) const { return (fRoot / relative).string(); }
	static std::string Read(const std::string& path)
	{
		std::ifstream in(path);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	std::filesystem::path fRoot;
};

std::vector<std::string> Strings(const VD_StringList& list)
{
	std::vector<std::string> strings;
	for (int32_t i = 0; i < list.Count(); i++)
		strings.emplace_back(list.StringAt(i));
	return strings;
}

TEST(KovoLayerFilesTree, BaseBranchHoldsTheLayersFiles)
{
	FilesProbe layer;
	layer.SetName("Face");
	std::vector<std::unique_ptr<VD_Message>> tree;
	layer.AddToLayerTree(tree);
	ASSERT_EQ(tree.size(), 2u);
	EXPECT_EQ(tree[0]->GetString("NodeType"), VD_String("LStart"));
	EXPECT_EQ(tree[1]->GetString("NodeType"), VD_String("LEnd"));
	for (const auto& node : tree) {
		EXPECT_EQ(node->GetString("LayerType"), VD_String("0"));
		EXPECT_EQ(node->GetString("BranchName"), VD_String("Face"));
	}

	tree.clear();
	layer.SetHsv("/pics/tone.png");
	layer.SetScript("/scripts/wiggle.lua");
	layer.AddToLayerTree(tree);
	ASSERT_EQ(tree.size(), 4u);
	EXPECT_EQ(tree[1]->GetString("NodeType"), VD_String("Leaf"));
	EXPECT_EQ(tree[1]->GetString("FilePath"), VD_String("/pics/tone.png"));
	EXPECT_EQ(tree[2]->GetString("FilePath"), VD_String("/scripts/wiggle.lua"));
	EXPECT_FALSE(tree[1]->HasKey("LayerType"));
}

TEST_F(LayerFilesTest, PrefixKeepsOnePathWhileTheOtherIsCollected)
{
	FilesProbe layer;
	const std::string hsv = Make("src/tone.png", "image");
	const std::string script = Make("src/other/wiggle.lua", "script");
	layer.SetHsv(hsv.c_str());
	layer.SetScript(script.c_str());
	VD_StringList keep;
	keep.Append(Path("src/tone").c_str());

	layer.CollectFiles(Path("out").c_str(), &keep, false);
	EXPECT_STREQ(layer.HsvImage().Buffer(), hsv.c_str());
	EXPECT_STREQ(layer.LayerScript().Buffer(), "Scripts/wiggle.lua");
	EXPECT_EQ(Read(Path("out/Scripts/wiggle.lua")), "script");
	EXPECT_FALSE(std::filesystem::exists(Path("out/Images")));
}

TEST_F(LayerFilesTest, DocumentKeepsTheNameChosenTheFirstTime)
{
	KovoDoc document;
	auto owned = std::make_unique<FilesProbe>();
	FilesProbe* layer = owned.get();
	document.AddLayer(std::move(owned));
	const std::string hsv = Make("src/tone.png", "first");
	const std::string twin = Make("src/other/tone.png", "second");

	layer->SetHsv(hsv.c_str());
	layer->CollectFiles(Path("out").c_str(), nullptr, true);
	EXPECT_STREQ(layer->HsvImage().Buffer(), "Images/tone.png");

	// The same source again maps to its copy, not to a numbered one.
	layer->SetHsv(hsv.c_str());
	layer->CollectFiles(Path("out").c_str(), nullptr, true);
	EXPECT_STREQ(layer->HsvImage().Buffer(), "Images/tone.png");

	// Another file of the same name gets a number.
	layer->SetHsv(twin.c_str());
	layer->CollectFiles(Path("out").c_str(), nullptr, true);
	EXPECT_STREQ(layer->HsvImage().Buffer(), "Images/tone_1.png");
	EXPECT_EQ(Read(Path("out/Images/tone.png")), "first");
	EXPECT_EQ(Read(Path("out/Images/tone_1.png")), "second");
}

TEST_F(LayerFilesTest, FileAlreadyInPlaceIsNotCopiedOntoItself)
{
	FilesProbe layer;
	std::filesystem::create_directories(fRoot / "out" / "Scripts");
	const std::string script = Make("out/Scripts/wiggle.lua", "in place");
	layer.SetScript(script.c_str());
	layer.CollectFiles(Path("out").c_str(), nullptr, false);
	EXPECT_STREQ(layer.LayerScript().Buffer(), "Scripts/wiggle.lua");
	EXPECT_EQ(Read(script), "in place");
}

// A source that is missing, or that cannot be copied, keeps its path so that the missing-file
// search can still find it; the gathering counts it.
TEST_F(LayerFilesTest, MissingOrUncopiedSourcesKeepTheirPaths)
{
	KovoDoc document;
	auto owned = std::make_unique<FilesProbe>();
	FilesProbe* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetHsv(Path("src/gone.png").c_str());
	EXPECT_EQ(document.CollectMediaFiles(Path("out").c_str(), nullptr, false), 1);
	EXPECT_STREQ(layer->HsvImage().Buffer(), Path("src/gone.png").c_str());
	EXPECT_FALSE(std::filesystem::exists(Path("out/Images")));

	const std::string script = Make("src/wiggle.lua", "script");
	layer->SetScript(script.c_str());
	Make("out/Scripts", "a file where the folder belongs");
	EXPECT_EQ(document.CollectMediaFiles(Path("out").c_str(), nullptr, false), 2);
	EXPECT_STREQ(layer->LayerScript().Buffer(), script.c_str());
	EXPECT_STREQ(layer->HsvImage().Buffer(), Path("src/gone.png").c_str());
}

TEST_F(LayerFilesTest, CollectedNamesNeverLeaveTheirFolder)
{
	struct Case {
		std::string source;
		std::string name;
	};
	const Case cases[] = {
	    {Path("src/.."), "_.."},
	    {Path("src/."), "_."},
	    {Path("src/"), "_"},
	    {"C:\\stuff\\tone.png", "tone.png"},
	    {"tone.png", "tone.png"},
	    {"..", "_.."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.source);
		FilesProbe layer;
		layer.SetHsv(c.source.c_str());
		// None of them names a file: the layer keeps the path.
		layer.CollectFiles(Path("out").c_str(), nullptr, false);
		EXPECT_STREQ(layer.HsvImage().Buffer(), c.source.c_str());

		KovoDoc document;
		EXPECT_EQ(
		    std::string(
		        document.MapExportedFile(c.source.c_str(), Path("out").c_str(), true).Buffer()),
		    c.name);
	}
	EXPECT_TRUE(std::filesystem::exists(Path("src/other")));
}

TEST_F(LayerFilesTest, MissingFilesAreListedByName)
{
	FilesProbe layer;
	EXPECT_FALSE(layer.HasMissingFiles());
	const std::string hsv = Make("src/tone.png", "image");
	layer.SetHsv(hsv.c_str());
	EXPECT_FALSE(layer.HasMissingFiles());
	EXPECT_FALSE(layer.HasMissingFilesCached());

	layer.SetScript(Path("src/other/gone.lua").c_str());
	EXPECT_TRUE(layer.HasMissingFiles());
	// The cached answer stays until it is forgotten.
	EXPECT_FALSE(layer.HasMissingFilesCached());
	layer.ForgetMissingFilesState();
	EXPECT_TRUE(layer.HasMissingFilesCached());

	VD_StringList missing;
	layer.ListMissingFiles(missing);
	EXPECT_EQ(Strings(missing), std::vector<std::string> {"gone.lua"});
}

TEST(KovoLayerFilesLists, ExtensionsReferencesAndPaths)
{
	FilesProbe layer;
	VD_StringList extensions;
	extensions.Append("png");
	EXPECT_FALSE(layer.UsesAnyOfFiles(extensions));
	layer.SetScript("/scripts/tone.png");
	EXPECT_FALSE(layer.UsesAnyOfFiles(extensions));
	layer.SetHsv("/pics/TONE.PNG");
	EXPECT_TRUE(layer.UsesAnyOfFiles(extensions));

	VD_StringList files;
	files.Append("/pics/TONE.PNG");
	layer.ListFiles(files);
	EXPECT_EQ(Strings(files), (std::vector<std::string> {"/pics/TONE.PNG", "/scripts/tone.png"}));

	VD_StringList documents;
	layer.ListReferencedDocuments(documents);
	EXPECT_EQ(documents.Count(), 0);
	layer.SetReference("uuid", "/docs/hero.kovo", true);
	layer.ListReferencedDocuments(documents);
	EXPECT_EQ(documents.Count(), 0);
	layer.SetReference("uuid", "/docs/hero.kovo", false);
	layer.ListReferencedDocuments(documents);
	layer.ListReferencedDocuments(documents);
	EXPECT_EQ(Strings(documents), std::vector<std::string> {"/docs/hero.kovo"});
}

TEST(KovoLayerFilesLists, RefersToFileLooksInsideTheSetPaths)
{
	FilesProbe layer;
	EXPECT_FALSE(layer.RefersToFile("tone.png"));
	layer.SetHsv("/pics/tone.png");
	EXPECT_TRUE(layer.RefersToFile("tone.png"));
	EXPECT_TRUE(layer.RefersToFile("/pics/tone.png"));
	EXPECT_FALSE(layer.RefersToFile("wiggle.lua"));
	EXPECT_FALSE(layer.RefersToFile(""));
}

} // namespace
