#include "lib_kovo/vector/meshlayer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

const std::vector<VD_Vector2> kFilesSquare
    = {VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1), VD_Vector2(0, 1)};

// A folder of its own for each test, removed with what it holds.
class MeshFilesFolder {
public:
	MeshFilesFolder()
	{
		char pattern[] = "/tmp/kovo_meshfiles_XXXXXX";
		const char* made = mkdtemp(pattern);
		EXPECT_NE(made, nullptr);
		fPath = made != nullptr ? made : "/tmp";
	}
	~MeshFilesFolder()
	{
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
	MeshFilesFolder(const MeshFilesFolder&) = delete;
	MeshFilesFolder& operator=(const MeshFilesFolder&) = delete;

	std::string File(const std::string& name) const { return fPath + "/" + name; }
	std::string Write(const std::string& name, const std::string& bytes) const
	{
		std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
		std::ofstream(File(name), std::ios::binary) << bytes;
		return File(name);
	}

private:
	std::string fPath;
};

std::string MeshFileBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An effect that answers the file questions about one path and records what it was asked.
class FileEffect : public K_ShapeStyle {
public:
	explicit FileEffect(std::string path, bool missing = false)
	    : fPath(std::move(path))
	    , fMissing(missing)
	{
	}
	[[nodiscard]] K_ShapeStyle* Clone() const override { return new FileEffect(*this); }
	void ListFiles(VD_StringList& list) override { list.AddUnique(fPath.c_str()); }
	void CollectFiles(KovoDoc*, const char* destination, const VD_StringList*, bool) override
	{
		fCollectedInto = destination != nullptr ? destination : "";
	}
	void AddFileNodes(KovoDoc*, std::vector<std::unique_ptr<VD_Message>>& tree) override
	{
		auto leaf = std::make_unique<VD_Message>();
		leaf->Set("NodeType", "Leaf");
		leaf->Set("FilePath", fPath.c_str());
		tree.push_back(std::move(leaf));
	}
	bool HasMissingFile() const override { return fMissing; }
	bool RefersToFile(const char* path) const override { return fPath == path; }
	void FileChanged(const char* path) override { fChanged = path; }

	std::string fPath;
	bool fMissing = false;
	std::string fCollectedInto;
	std::string fChanged;
};

// A vector layer with one filled square.
std::unique_ptr<MeshLayer> FilesSquareLayer(const char* name)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	AddMeshShape(*layer->Mesh(), AddMeshPolygon(*layer->Mesh(), kFilesSquare, true), true);
	return layer;
}

std::vector<std::string> NodeTrail(const std::vector<std::unique_ptr<VD_Message>>& tree)
{
	std::vector<std::string> trail;
	for (const std::unique_ptr<VD_Message>& node : tree) {
		std::string text = node->GetString("NodeType").Buffer();
		const VD_String type = node->GetString("LayerType");
		if (!type.IsEmpty())
			text += " " + std::string(type.Buffer());
		const VD_String path = node->GetString("FilePath");
		if (!path.IsEmpty())
			text += " " + std::string(path.Buffer());
		trail.push_back(text);
	}
	return trail;
}

} // namespace

TEST(MeshLayerFilesTest, CollectCopiesTexturesIntoImagesWithRelativePaths)
{
	MeshFilesFolder folder;
	const std::string fill = folder.Write("art/wood.png", "wood");
	const std::string kept = folder.Write("library/stone.png", "stone");
	const std::string destination = folder.File("gathered");
	KovoDoc document;
	auto owned = FilesSquareLayer("Floor");
	MeshLayer* layer = owned.get();
	ASSERT_TRUE(document.AddLayer(std::move(owned)));
	layer->SetFillTexture(fill.c_str());
	layer->SetLineTexture(kept.c_str());
	auto effect = std::make_unique<FileEffect>("/elsewhere/tex.png");
	FileEffect* seen = effect.get();
	layer->Mesh()->Shape(0)->fMyStyle.SetFillEffect(std::move(effect));

	VD_StringList keep;
	keep.Append(folder.File("library").c_str());
	layer->CollectFiles(destination.c_str(), &keep, true);

	EXPECT_STREQ(layer->FillTexture().Buffer(), "Images/wood.png");
	EXPECT_EQ(MeshFileBytes(destination + "/Images/wood.png"), "wood");
	// A texture under an excluded folder stays where it is.
	EXPECT_STREQ(layer->LineTexture().Buffer(), kept.c_str());
	EXPECT_EQ(seen->fCollectedInto, destination);
	std::shared_ptr<VD_FileRef> ref;
	(void)layer->FillTexture(&ref);
	EXPECT_EQ(ref, nullptr);
	(void)layer->LineTexture(&ref);
	EXPECT_EQ(ref, nullptr);
}

TEST(MeshLayerFilesTest, TheSameTextureGetsTheSameNameAndAClashGetsAnother)
{
	MeshFilesFolder folder;
	const std::string shared = folder.Write("a/skin.png", "first");
	const std::string other = folder.Write("b/skin.png", "second");
	const std::string destination = folder.File("out");
	KovoDoc document;
	auto firstOwned = FilesSquareLayer("One");
	auto secondOwned = FilesSquareLayer("Two");
	MeshLayer* first = firstOwned.get();
	MeshLayer* second = secondOwned.get();
	ASSERT_TRUE(document.AddLayer(std::move(firstOwned)));
	ASSERT_TRUE(document.AddLayer(std::move(secondOwned)));
	first->SetFillTexture(shared.c_str());
	first->SetLineTexture(other.c_str());
	second->SetFillTexture(shared.c_str());

	first->CollectFiles(destination.c_str(), nullptr, true);
	second->CollectFiles(destination.c_str(), nullptr, true);

	EXPECT_STREQ(first->FillTexture().Buffer(), "Images/skin.png");
	EXPECT_STREQ(second->FillTexture().Buffer(), "Images/skin.png");
	EXPECT_STRNE(first->LineTexture().Buffer(), "Images/skin.png");
	EXPECT_EQ(MeshFileBytes(destination + "/Images/skin.png"), "first");
	EXPECT_EQ(MeshFileBytes(destination + "/" + first->LineTexture().Buffer()), "second");
}

TEST(MeshLayerFilesTest, AMissingTextureKeepsItsPath)
{
	MeshFilesFolder folder;
	const std::string missing = folder.File("gone/paint.png");
	const std::string destination = folder.File("out");
	MeshLayer layer;
	layer.SetFillTexture(missing.c_str());
	layer.CollectFiles(destination.c_str(), nullptr, false);
	EXPECT_STREQ(layer.FillTexture().Buffer(), missing.c_str());
	EXPECT_FALSE(std::filesystem::exists(destination + "/Images/paint.png"));
}

TEST(MeshLayerFilesTest, ATextureAlreadyAtTheTargetBecomesRelativeWithoutACopy)
{
	MeshFilesFolder folder;
	const std::string destination = folder.File("out");
	const std::string placed = folder.Write("out/Images/grain.png", "grain");
	MeshLayer layer;
	layer.SetLineTexture(placed.c_str());
	layer.CollectFiles(destination.c_str(), nullptr, false);
	EXPECT_STREQ(layer.LineTexture().Buffer(), "Images/grain.png");
	EXPECT_EQ(MeshFileBytes(placed), "grain");
}

TEST(MeshLayerFilesTest, RefersToFileMatchesTheWholePath)
{
	MeshLayer layer;
	layer.SetFillTexture("/art/wood.png");
	layer.SetLineTexture("/art/line.png");
	AddMeshShape(*layer.Mesh(), AddMeshPolygon(*layer.Mesh(), kFilesSquare, true), true);
	layer.Mesh()->Shape(0)->fMyStyle.SetLineEffect(std::make_unique<FileEffect>("/fx/dots.png"));
	const struct {
		const char* path;
		bool refers;
	} cases[] = {
	    {"/art/wood.png", true},
	    {"/art/line.png", true},
	    {"/fx/dots.png", true},
	    {"/art/wood.png.bak", false},
	    {"wood.png", false},
	    {"/art", false},
	    {"/other/file.png", false},
	    {"", false},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.path);
		EXPECT_EQ(layer.RefersToFile(row.path), row.refers);
	}
	MeshLayer bare;
	EXPECT_FALSE(bare.RefersToFile("/art/wood.png"));
	EXPECT_FALSE(bare.RefersToFile(""));
}

TEST(MeshLayerFilesTest, OnlyAnEffectOrTheLayersOwnFilesCountAsMissing)
{
	MeshLayer layer;
	AddMeshShape(*layer.Mesh(), AddMeshPolygon(*layer.Mesh(), kFilesSquare, true), true);
	layer.SetFillTexture("/nowhere/wood.png");
	layer.SetLineTexture("/nowhere/line.png");
	EXPECT_FALSE(layer.HasMissingFiles());

	layer.Mesh()->Shape(0)->fMyStyle.SetFillEffect2(
	    std::make_unique<FileEffect>("/nowhere/fx.png", true));
	EXPECT_TRUE(layer.HasMissingFiles());
	layer.Mesh()->Shape(0)->fMyStyle.SetFillEffect2(nullptr);
	layer.SetHsvImage("/nowhere/hsv.png");
	EXPECT_TRUE(layer.HasMissingFiles());
}

TEST(MeshLayerFilesTest, ListFilesAddsEachPathOnceAndLeavesTheListSorted)
{
	MeshLayer layer;
	AddMeshShape(*layer.Mesh(), AddMeshPolygon(*layer.Mesh(), kFilesSquare, true), true);
	layer.SetFillTexture("/t/b.png");
	layer.SetLineTexture("/t/a.png");
	layer.Mesh()->Shape(0)->fMyStyle.SetFillEffect(std::make_unique<FileEffect>("/t/c.png"));

	VD_StringList list;
	list.Append("/t/z.png");
	list.Append("/t/b.png");
	list.Sort();
	layer.ListFiles(list);
	layer.ListFiles(list);
	ASSERT_EQ(list.Count(), 4);
	EXPECT_STREQ(list.StringAt(0), "/t/a.png");
	EXPECT_STREQ(list.StringAt(1), "/t/b.png");
	EXPECT_STREQ(list.StringAt(2), "/t/c.png");
	EXPECT_STREQ(list.StringAt(3), "/t/z.png");
	EXPECT_TRUE(list.IsSorted());
}

TEST(MeshLayerFilesTest, FileChangedReachesEveryEffect)
{
	MeshLayer layer;
	AddMeshShape(*layer.Mesh(), AddMeshPolygon(*layer.Mesh(), kFilesSquare, true), true);
	AddMeshShape(*layer.Mesh(), AddMeshPolygon(*layer.Mesh(), kFilesSquare, true), false);
	auto fill = std::make_unique<FileEffect>("/a.png");
	auto line = std::make_unique<FileEffect>("/b.png");
	FileEffect* fillSeen = fill.get();
	FileEffect* lineSeen = line.get();
	layer.Mesh()->Shape(0)->fMyStyle.SetFillEffect(std::move(fill));
	layer.Mesh()->Shape(1)->fMyStyle.SetLineEffect(std::move(line));
	layer.FileChanged("/a.png");
	EXPECT_EQ(fillSeen->fChanged, "/a.png");
	EXPECT_EQ(lineSeen->fChanged, "/a.png");
}

TEST(MeshLayerFilesTest, LayerTreeNodesOfABoneLayerWithAVectorChild)
{
	BoneLayer bones;
	bones.SetName("Rig");
	auto owned = FilesSquareLayer("Body");
	MeshLayer* body = owned.get();
	ASSERT_TRUE(bones.AddLayer(std::move(owned), true));
	body->SetFillTexture("/t/fill.png");
	body->Mesh()->Shape(0)->fMyStyle.SetFillEffect(std::make_unique<FileEffect>("/t/fx.png"));

	std::vector<std::unique_ptr<VD_Message>> tree;
	bones.AddToLayerTree(tree);
	const std::vector<std::string> expected
	    = {"LStart 4", "LStart 3", "LStart 0", "LEnd 0", "LStart 1", "LStart 0", "LEnd 0",
	        "Leaf /t/fx.png", "Leaf /t/fill.png", "LEnd 1", "LEnd 3", "LEnd 4"};
	EXPECT_EQ(NodeTrail(tree), expected);
	EXPECT_STREQ(tree[4]->GetString("BranchName").Buffer(), "Body");
}

TEST(MeshLayerFilesTest, ReferencedVectorTakesTheSourceMeshOnlyWhenAskedAndCountsDiffer)
{
	KovoDoc document;
	auto sourceOwned = FilesSquareLayer("Source");
	MeshLayer* source = sourceOwned.get();
	ASSERT_TRUE(document.AddLayer(std::move(sourceOwned)));
	std::unique_ptr<KovoLayer> copy = source->DuplicateAsReference();
	auto* reference = static_cast<MeshLayer*>(copy.get());
	ASSERT_TRUE(document.AddLayer(std::move(copy)));
	ASSERT_EQ(reference->Mesh()->CountPoints(), 4);

	(void)AddMeshPoint(*source->Mesh(), 2.0f, 2.0f);
	source->Touch();
	EXPECT_TRUE(reference->IsReferenceOutdated());
	KovoLayerRefSyncOptions keepMesh;
	(void)reference->UpdateReferencedLayer(&keepMesh);
	EXPECT_EQ(reference->Mesh()->CountPoints(), 4);

	KovoLayerRefSyncOptions replace;
	replace.fReplaceMismatchedVectors = true;
	(void)reference->UpdateReferencedLayer(&replace);
	EXPECT_EQ(reference->Mesh()->CountPoints(), 5);
	EXPECT_FALSE(reference->IsReferenceOutdated());

	// Moving a point changes no count: the mesh stays the layer's own (a copy would lose the
	// outline only this layer draws).
	reference->Mesh()->Shape(0)->fHasOutline = true;
	source->Mesh()->Point(0)->SetPos(VD_Vector2(0.5f, 0.5f), 0);
	source->Touch();
	(void)reference->UpdateReferencedLayer(&replace);
	EXPECT_TRUE(reference->Mesh()->Shape(0)->fHasOutline);
}

TEST(MeshLayerFilesTest, AVectorReferenceToItsOwnAncestorIsRefused)
{
	KovoDoc document;
	auto groupOwned = std::make_unique<GroupLayer>();
	GroupLayer* group = groupOwned.get();
	ASSERT_TRUE(document.AddLayer(std::move(groupOwned)));
	auto childOwned = FilesSquareLayer("Child");
	MeshLayer* child = childOwned.get();
	ASSERT_TRUE(group->AddLayer(std::move(childOwned), true));
	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set(group->UUID());
	ref.layer = group;
	child->SetLayerRefInfo(ref);
	KovoLayerRefSyncOptions replace;
	replace.fReplaceMismatchedVectors = true;
	EXPECT_FALSE(child->UpdateReferencedLayer(&replace));
	EXPECT_EQ(child->Mesh()->CountPoints(), 4);
}
