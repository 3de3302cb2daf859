#include "lib_kovo/document/rootedpathset.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_path.h"

namespace {

// A fresh folder for one test, removed with its contents.
class ScratchFolder {
public:
	ScratchFolder()
	{
		char pattern[] = "/tmp/kovo-roots-XXXXXX";
		if (mkdtemp(pattern) != nullptr)
			fPath = pattern;
	}
	~ScratchFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

	// Creates the file (and its folders).
	std::string Touch(const std::string& name) const
	{
		const std::string path = *this / name;
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream(path) << "x";
		return path;
	}

private:
	std::string fPath;
};

std::string PathOutput(const KovoDocWriter& writer)
{
	return std::string(writer.OutputText(), writer.OutputLength());
}

// Writes both stored forms of a file as a layer does, from a document at documentPath.
std::string WriteFileMembers(
    const char* documentPath, const RootedPathSet& roots, const std::string& file)
{
	KovoDocWriter writer(documentPath, roots, false);
	writer.StartObject();
	writer.WriteRootedPath("image_fileref", file.c_str());
	writer.WritePath("image_path", file.c_str());
	writer.EndObject();
	return PathOutput(writer);
}

struct ReadBack {
	VD_Path fromFileRef;
	VD_String fromPath;
};

ReadBack ReadFileMembers(
    const char* documentPath, const RootedPathSet& roots, const std::string& json)
{
	KovoDocReader reader(roots, documentPath);
	ReadBack back;
	EXPECT_TRUE(reader.Parse(json.data(), json.size(), nullptr)) << json;
	reader.ReadFileRef("image_fileref", back.fromFileRef);
	reader.ReadRootedPathMember("image_path", back.fromPath);
	return back;
}

TEST(RootedPathSetTest, RootNames)
{
	const std::vector<std::pair<int32_t, const char*>> names = {{ROOT_ABSOLUTE, "Absolute"},
	    {ROOT_CUSTOM, "Custom"}, {ROOT_PROJECT, "Project"}, {ROOT_LIBRARY, "Library"},
	    {ROOT_CONTENT, "Content"}, {ROOT_APPLICATION, "Application"}, {6, ""}, {-1, ""}};
	for (const auto& [kind, name] : names)
		EXPECT_STREQ(RootName(kind), name) << kind;
}

TEST(RootedPathSetTest, OrderedByKindThenPathAndUniqueByBoth)
{
	RootedPathSet set;
	set.Add("/opt/kovo", ROOT_APPLICATION, nullptr);
	set.Add("/content/b", ROOT_CONTENT, "Content");
	set.Add("/content/a", ROOT_CONTENT, "Internal Support");
	set.Add("/props/", ROOT_CUSTOM, "Props");
	set.Add("/props/x", ROOT_CUSTOM, "PropsX");
	set.Add("", ROOT_CUSTOM, "Empty");
	ASSERT_EQ(set.Count(), 5);
	const std::vector<std::string> paths
	    = {"/props", "/props/x", "/content/a", "/content/b", "/opt/kovo"};
	for (int32_t i = 0; i < set.Count(); i++)
		EXPECT_EQ(std::string(set.At(i).Path().Buffer()), paths[size_t(i)]);
	EXPECT_STREQ(set.At(4).Name().Buffer(), "Application");

	// An equal entry (same kind and path) keeps the one present and its name.
	const auto [index, added] = set.Insert(RootedPath("Other", "/content/a", ROOT_CONTENT));
	EXPECT_FALSE(added);
	EXPECT_EQ(index, 2);
	EXPECT_STREQ(set.At(2).Name().Buffer(), "Internal Support");

	EXPECT_TRUE(set.Contains("/props", nullptr));
	EXPECT_FALSE(set.Contains("/content/a", nullptr));
	set.Remove("/props", ROOT_CUSTOM, "whatever");
	EXPECT_FALSE(set.Contains("/props", nullptr));
	EXPECT_EQ(set.Count(), 4);

	RootedPathSet copy;
	copy.Assign(set);
	set.Remove("/opt/kovo", ROOT_APPLICATION, nullptr);
	EXPECT_EQ(copy.Count(), 4);
	EXPECT_EQ(set.Count(), 3);
}

TEST(RootedPathSetTest, LookupsByNameAndKind)
{
	RootedPathSet set;
	set.Add("/content/a", ROOT_CONTENT, "Internal Support");
	set.Add("/content/b", ROOT_CONTENT, "Content");
	EXPECT_EQ(set.KindForRootName("Content"), ROOT_CONTENT);
	EXPECT_EQ(set.KindForRootName("Nobody"), ROOT_PROJECT);
	EXPECT_TRUE(set.ProjectRootPath().IsEmpty());
	EXPECT_STREQ(set.RootPath(ROOT_CONTENT, "Content").Buffer(), "/content/b");
	{
		RootedPathSet::ProjectRootScope scope(set, "/work/film/film.kovo");
		EXPECT_STREQ(set.ProjectRootPath().Buffer(), "/work/film");
		EXPECT_STREQ(set.RootPath(ROOT_CONTENT, "Missing").Buffer(), "/work/film");
	}
	EXPECT_TRUE(set.ProjectRootPath().IsEmpty());

	// A project root that was there already outlives the scope.
	set.Add("/work/film", ROOT_PROJECT, nullptr);
	{
		RootedPathSet::ProjectRootScope scope(set, "/work/film/film.kovo");
	}
	EXPECT_STREQ(set.ProjectRootPath().Buffer(), "/work/film");
}

TEST(RootedPathSetTest, MakeRelativeTakesTheFirstRootHoldingThePath)
{
	RootedPathSet set;
	set.Add("/data/Props", ROOT_CUSTOM, "Props");
	set.Add("/data", ROOT_PROJECT, nullptr);
	set.Add("/data/Art", ROOT_LIBRARY, "Library");

	struct Case {
		const char* path;
		const char* root;
		const char* relative;
	};
	const std::vector<Case> cases = {
	    {"/data/Props/chair.png", "Props", "chair.png"},
	    {"/data/Art/tree.png", "Project", "Art/tree.png"},
	    {"/data/Artwork/tree.png", "Project", "Artwork/tree.png"},
	    {"/Data/Props/chair.png", "Absolute", "/Data/Props/chair.png"},
	    {"/elsewhere/a.png", "Absolute", "/elsewhere/a.png"},
	    {"/data", "Project", ""},
	    {"", "Absolute", ""},
	};
	for (const Case& c : cases) {
		const RootedPathSet::Relative relative = set.MakeRelative(c.path);
		EXPECT_STREQ(relative.rootName.Buffer(), c.root) << c.path;
		EXPECT_STREQ(relative.path.Buffer(), c.relative) << c.path;
	}

	// A root is only a whole leading folder: /data/Art does not hold /data/Artwork.
	RootedPathSet art;
	art.Add("/data/Art", ROOT_LIBRARY, "Library");
	EXPECT_STREQ(art.MakeRelative("/data/Artwork/a.png").rootName.Buffer(), "Absolute");
}

TEST(RootedPathSetTest, ResolveJoinsTheNamedRoot)
{
	RootedPathSet set;
	set.Add("/lib", ROOT_LIBRARY, "Library");
	set.Add("/props", ROOT_CUSTOM, "Props");
	set.Add("/film", ROOT_PROJECT, nullptr);
	EXPECT_STREQ(set.Resolve("a/b.png", "Library").Buffer(), "/lib/a/b.png");
	EXPECT_STREQ(set.Resolve("b.png", "Props").Buffer(), "/props/b.png");
	EXPECT_STREQ(set.Resolve("b.png", "Project").Buffer(), "/film/b.png");
	// An unknown name resolves against the project folder.
	EXPECT_STREQ(set.Resolve("b.png", "Elsewhere").Buffer(), "/film/b.png");
	EXPECT_STREQ(set.Resolve("/abs/b.png", "Library").Buffer(), "/abs/b.png");
	// A Windows path is kept as text.
	EXPECT_STREQ(set.Resolve("C:/Docs/b.png", "Library").Buffer(), "C:/Docs/b.png");
}

TEST(RootedPathSetTest, FilesUnderTheProjectResolveAfterTheFolderMoves)
{
	ScratchFolder scratch;
	const std::string oldDocument = scratch / "A/Film/film.kovo";
	const std::string file = scratch.Touch("A/Film/img/a.png");
	const std::string json = WriteFileMembers(oldDocument.c_str(), RootedPathSet(), file);
	EXPECT_EQ(json,
	    R"({"image_fileref":{"relativeTo":"Project","path":"img/a.png"},)"
	    R"("image_path":"img/a.png"})");

	std::filesystem::rename(scratch / "A", scratch / "B");
	const std::string newDocument = scratch / "B/Film/film.kovo";
	const ReadBack back = ReadFileMembers(newDocument.c_str(), RootedPathSet(), json);
	EXPECT_EQ(std::string(back.fromFileRef.Buffer()), scratch / "B/Film/img/a.png");
	EXPECT_EQ(std::string(back.fromPath.Buffer()), scratch / "B/Film/img/a.png");
}

TEST(RootedPathSetTest, CustomRootIsFoundByName)
{
	RootedPathSet here;
	here.Add("/mnt/team/props", ROOT_CUSTOM, "Props");
	const std::string json
	    = WriteFileMembers("/home/me/film/film.kovo", here, "/mnt/team/props/chair.png");
	EXPECT_EQ(json,
	    R"({"image_fileref":{"relativeTo":"Props","path":"chair.png"},)"
	    R"("image_path":"/mnt/team/props/chair.png"})");

	RootedPathSet there;
	there.Add("/srv/props", ROOT_CUSTOM, "Other");
	there.Add("/srv/shared/props", ROOT_CUSTOM, "Props");
	const ReadBack back = ReadFileMembers("/home/you/film.kovo", there, json);
	EXPECT_STREQ(back.fromFileRef.Buffer(), "/srv/shared/props/chair.png");
}

TEST(RootedPathSetTest, FilesOutsideEveryRootAreAbsolute)
{
	const std::string json
	    = WriteFileMembers("/home/me/film/film.kovo", RootedPathSet(), "/other\\disk/a.png");
	EXPECT_EQ(json,
	    R"({"image_fileref":{"relativeTo":"Absolute","path":"/other/disk/a.png"},)"
	    R"("image_path":"/other/disk/a.png"})");
	const ReadBack back = ReadFileMembers("/home/you/film.kovo", RootedPathSet(), json);
	EXPECT_STREQ(back.fromFileRef.Buffer(), "/other/disk/a.png");
	EXPECT_STREQ(back.fromPath.Buffer(), "/other/disk/a.png");
}

TEST(RootedPathSetTest, StoredWindowsPathsReadAsTextAndDoNotResolve)
{
	const std::string json = R"({"image_fileref":{"relativeTo":"Absolute","path":"C:/Docs/a.png"},)"
	                         R"("image_path":"C:\\Docs\\a.png"})";
	const ReadBack back = ReadFileMembers("/home/you/film.kovo", RootedPathSet(), json);
	EXPECT_STREQ(back.fromFileRef.Buffer(), "C:/Docs/a.png");
	EXPECT_STREQ(back.fromPath.Buffer(), "C:/Docs/a.png");
}

TEST(RootedPathSetTest, AMissingFileIsLookedForNextToTheDocument)
{
	ScratchFolder scratch;
	const std::string document = scratch / "film.kovo";
	const std::string beside = scratch.Touch("a.png");
	const std::string json
	    = R"({"image_fileref":{"relativeTo":"Absolute","path":"/gone/folder/a.png"},)"
	      R"("image_path":"sub/a.png"})";
	const ReadBack back = ReadFileMembers(document.c_str(), RootedPathSet(), json);
	EXPECT_EQ(std::string(back.fromFileRef.Buffer()), beside);
	EXPECT_EQ(std::string(back.fromPath.Buffer()), beside);

	// Nothing there either: the resolved path stays for the missing-file search.
	const std::string none = R"({"image_fileref":{"relativeTo":"Project","path":"b.png"}})";
	const ReadBack missing = ReadFileMembers(document.c_str(), RootedPathSet(), none);
	EXPECT_EQ(std::string(missing.fromFileRef.Buffer()), scratch / "b.png");
}

TEST(RootedPathSetTest, AMemoryReaderKeepsRelativePaths)
{
	const std::string json = R"({"image_fileref":{"relativeTo":"Project","path":"img\\a.png"},)"
	                         R"("image_path":"img/a.png"})";
	const ReadBack back = ReadFileMembers(nullptr, RootedPathSet(), json);
	EXPECT_STREQ(back.fromFileRef.Buffer(), "img/a.png");
	EXPECT_STREQ(back.fromPath.Buffer(), "img/a.png");
}

TEST(RootedPathSetTest, AFileReferenceNeedsPathAndRoot)
{
	for (const char* json : {R"({"r":{"path":"a.png"}})", R"({"r":{"relativeTo":"Project"}})"}) {
		KovoDocReader reader(RootedPathSet(), "/film/film.kovo");
		ASSERT_TRUE(reader.Parse(json, strlen(json), nullptr));
		VD_Path path;
		testing::internal::CaptureStderr();
		EXPECT_THROW(reader.ReadFileRef("r", path), VD_DocumentReader::MissingParameter);
		testing::internal::GetCapturedStderr();
	}
}

TEST(RootedPathSetTest, TheProjectRootNeverStaysInTheCopies)
{
	RootedPathSet roots;
	KovoDocWriter writer("/film/film.kovo", roots, false);
	writer.StartObject();
	writer.WriteRootedPath("a_fileref", "/film/a.png");
	writer.EndObject();
	EXPECT_EQ(writer.Roots().Count(), 0);
	EXPECT_EQ(roots.Count(), 0);
}

TEST(RootedPathSetTest, SourceRootsRoundTrip)
{
	ScratchFolder scratch;
	const std::string file = scratch / "SourceRoots.json";
	RootedPathSet set;
	set.Add("/opt/kovo", ROOT_APPLICATION, nullptr);
	set.Add("/mnt/props", ROOT_CUSTOM, "Props");
	set.Add((scratch / "local").c_str(), ROOT_CUSTOM, "Local");
	set.Add("/mnt/sound", ROOT_CUSTOM, "Sound FX");

	KovoDocWriter writer(file.c_str(), RootedPathSet(), true);
	writer.StartObject();
	WriteSourceRoots(set, writer);
	writer.EndObject();
	ASSERT_EQ(writer.SaveToFile(), 0);

	VD_String text;
	ASSERT_TRUE(text.LoadFromFile(file.c_str()));
	// A root inside the file's folder is stored relative to it.
	EXPECT_NE(std::string(text.Buffer()).find("\"path\": \"local\""), std::string::npos)
	    << text.Buffer();
	EXPECT_EQ(std::string(text.Buffer()).find("/opt/kovo"), std::string::npos);

	KovoDocReader reader(RootedPathSet(), file.c_str());
	ASSERT_TRUE(reader.Parse(text.Buffer(), size_t(text.Length()), nullptr));
	RootedPathSet back;
	ReadSourceRoots(back, reader);
	ASSERT_EQ(back.Count(), 3);
	std::vector<std::pair<std::string, std::string>> roots;
	for (int32_t i = 0; i < back.Count(); i++) {
		EXPECT_EQ(back.At(i).Kind(), ROOT_CUSTOM);
		roots.emplace_back(back.At(i).Name().Buffer(), back.At(i).Path().Buffer());
	}
	const std::vector<std::pair<std::string, std::string>> expected
	    = {{"Props", "/mnt/props"}, {"Sound FX", "/mnt/sound"}, {"Local", scratch / "local"}};
	EXPECT_EQ(roots, expected);
}

TEST(RootedPathSetTest, CustomRootsWithoutNameOrFolderAreSkipped)
{
	const char* json = R"({"source_roots":{"custom_roots":[{"path":"/a","relativeTo":"Custom"},)"
	                   R"({"name":"NoPath"},{"path":"/b","name":"B"}]}})";
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(json, strlen(json), nullptr));
	RootedPathSet set;
	ReadSourceRoots(set, reader);
	ASSERT_EQ(set.Count(), 1);
	EXPECT_STREQ(set.At(0).Name().Buffer(), "B");
	// A root without a folder must not claim every path.
	EXPECT_STREQ(set.MakeRelative("/c/d.png").rootName.Buffer(), "Absolute");
}

} // namespace
