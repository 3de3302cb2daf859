#include "library/utility/bdirreftraverser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/library_test_support.h"
#include "library/utility/bfolderiterator.h"
#include "library/utility/bpath.h"

namespace {

// Answers a fixed result per folder name, records every visit.
class BDirRefTestVisitor : public BDirRefTraverser {
public:
	int32_t Visit(const BFSRef& ref, const char* leaf, int32_t kind) override
	{
		visits.push_back(std::string(leaf) + ":" + std::to_string(kind));
		BPath path;
		EXPECT_TRUE(ref.GetPath(&path));
		std::string raw = path.RawPath().String();
		EXPECT_EQ(raw.substr(raw.size() - std::string(leaf).size()), leaf);
		maxDepth = std::max(maxDepth, fDepth);
		if (kind & kFolderEntry) {
			auto answer = folderAnswers.find(leaf);
			return answer != folderAnswers.end() ? answer->second : kVisitDescend;
		}
		auto answer = fileAnswers.find(leaf);
		return answer != fileAnswers.end() ? answer->second : kVisitDescend;
	}

	std::map<std::string, int32_t> folderAnswers;
	std::map<std::string, int32_t> fileAnswers;
	std::vector<std::string> visits;
	int32_t maxDepth = 0;
};

void BDirRefTestTouch(const std::string& path)
{
	std::ofstream(path) << "x";
}

// root: f1/{a, b, g/{c}}, f2/{d}, x, y, .hidden
void BDirRefTestTree(const LibraryTestFolder& folder)
{
	std::filesystem::create_directories(folder.Join("f1/g"));
	std::filesystem::create_directories(folder.Join("f2"));
	for (const char* file : {"f1/a", "f1/b", "f1/g/c", "f2/d", "x", "y", ".hidden"})
		BDirRefTestTouch(folder.Join(file));
}

} // namespace

TEST(BDirRefTraverser, CountsByVisitAnswers)
{
	LibraryTestFolder folder;
	BDirRefTestTree(folder);
	struct Case {
		const char* name;
		std::map<std::string, int32_t> folders;
		std::map<std::string, int32_t> files;
		bool foldersOnly;
		int32_t expected;
	};
	const Case cases[] = {
		{"descend everywhere", {}, {}, false, 7},
		{"stop at f2", {{"f2", BDirRefTraverser::kVisitStop}}, {}, false, 6},
		{"skip f1", {{"f1", BDirRefTraverser::kVisitSkip}}, {}, false, 4},
		{"f1 folders only", {{"f1", BDirRefTraverser::kVisitDescendFoldersOnly}}, {}, false, 5},
		{"root folders only", {}, {}, true, 4},
		{"stop at file a", {}, {{"a", BDirRefTraverser::kVisitStop}}, false, 5},
		{"stop at first folder", {{"f1", BDirRefTraverser::kVisitStop}}, {}, false, 3},
	};
	for (const Case& c : cases) {
		BDirRefTestVisitor visitor;
		visitor.folderAnswers = c.folders;
		visitor.fileAnswers = c.files;
		BString path(folder.Path().c_str());
		BFSRef ref(&path);
		EXPECT_EQ(BDirRefTraverser::Traverse(nullptr, &visitor, &ref, c.foldersOnly), c.expected)
			<< c.name;
		EXPECT_EQ(visitor.Depth(), 0) << c.name;
	}
}

TEST(BDirRefTraverser, VisitsFoldersFirstWithKindsAndDepth)
{
	LibraryTestFolder folder;
	BDirRefTestTree(folder);
	BDirRefTestVisitor visitor;
	visitor.folderAnswers["f2"] = BDirRefTraverser::kVisitStop;
	BFolderIterator start(folder.Path().c_str());
	EXPECT_EQ(BDirRefTraverser::Traverse(&start, &visitor, nullptr, false), 6);
	const std::vector<std::string> expected = {
		"f1:2", "g:2", "c:1", "a:1", "b:1", "f2:2", ".hidden:5", "x:1", "y:1",
	};
	EXPECT_EQ(visitor.visits, expected);
	EXPECT_EQ(visitor.maxDepth, 2);
}

TEST(BDirRefTraverser, FolderLinksAreNotFollowedAndLoopsEnd)
{
	LibraryTestFolder folder;
	BDirRefTestTree(folder);
	// A link inside f1 back to the root, and one to f2.
	ASSERT_EQ(::symlink(folder.Path().c_str(), folder.Join("f1/up").c_str()), 0);
	ASSERT_EQ(::symlink(folder.Join("f2").c_str(), folder.Join("f1/side.lnk").c_str()), 0);
	BDirRefTestVisitor visitor;
	BString path(folder.Path().c_str());
	BFSRef ref(&path);
	// The links are entries, not folders: visited as files, never walked.
	EXPECT_EQ(BDirRefTraverser::Traverse(nullptr, &visitor, &ref, false), 9);
	EXPECT_EQ(std::count(visitor.visits.begin(), visitor.visits.end(), "up:1"), 1);
	EXPECT_EQ(std::count(visitor.visits.begin(), visitor.visits.end(), "d:1"), 1);
}

TEST(BDirRefTraverser, AShortcutGivenAsTheStartIsWalked)
{
	LibraryTestFolder folder;
	BDirRefTestTree(folder);
	ASSERT_EQ(::symlink(folder.Join("f1").c_str(), folder.Join("Start.lnk").c_str()), 0);
	BDirRefTestVisitor visitor;
	BString path(folder.Join("Start.lnk").c_str());
	BFSRef ref(&path);
	EXPECT_EQ(BDirRefTraverser::Traverse(nullptr, &visitor, &ref, false), 3);
}

TEST(BDirRefTraverser, AFolderThatCannotBeListedCountsNothing)
{
	LibraryTestFolder folder;
	BDirRefTestVisitor visitor;
	BString path(folder.Join("missing").c_str());
	BFSRef ref(&path);
	EXPECT_EQ(BDirRefTraverser::Traverse(nullptr, &visitor, &ref, false), 0);
	EXPECT_TRUE(visitor.visits.empty());
}

TEST(BFolderIterator, FlagsChooseEntries)
{
	LibraryTestFolder folder;
	BDirRefTestTree(folder);
	auto list = [&](uint32_t flags, const char* pattern) {
		BFolderIterator iterator(folder.Path().c_str());
		std::vector<std::string> names;
		BString name;
		for (bool more = iterator.Restart(name, pattern, flags); more; more = iterator.Next(name))
			names.emplace_back(name.String());
		std::sort(names.begin(), names.end());
		return names;
	};
	using Names = std::vector<std::string>;
	EXPECT_EQ(list(BFolderIterator::kListFiles | BFolderIterator::kListHidden, ""),
	          (Names{".hidden", "x", "y"}));
	EXPECT_EQ(list(BFolderIterator::kListFiles, "*.*"), (Names{"x", "y"}));
	EXPECT_EQ(list(BFolderIterator::kListFolders, ""), (Names{"f1", "f2"}));
	EXPECT_EQ(list(BFolderIterator::kListFolders | BFolderIterator::kListDotEntries, ""),
	          (Names{".", "..", "f1", "f2"}));
	EXPECT_EQ(list(BFolderIterator::kListFolders | BFolderIterator::kListFiles, "f*"),
	          (Names{"f1", "f2"}));
	BFolderIterator missing(folder.Join("missing").c_str());
	BString name;
	EXPECT_FALSE(missing.Restart(name, "", BFolderIterator::kListFiles));
	std::unique_ptr<BFolderIterator> opened;
	BFolderIterator::Open(opened, folder.Join("f2").c_str());
	ASSERT_NE(opened, nullptr);
	EXPECT_TRUE(opened->Restart(name, "", BFolderIterator::kListFiles));
	EXPECT_EQ(name, "d");
	EXPECT_FALSE(opened->Next(name));
	EXPECT_TRUE(BFolderIterator::IsLinkName("a.lnk"));
	EXPECT_FALSE(BFolderIterator::IsLinkName(".lnk"));
}
