#include "lib_kovo/layers/layercomp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::vector<std::string> IDs(const LayerComp& comp)
{
	std::vector<std::string> ids;
	for (int32_t i = 0; i < comp.CountLayers(); i++)
		ids.emplace_back(comp.LayerID(i));
	return ids;
}

std::unique_ptr<KovoLayer> LayerWithUUID(const char* uuid)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetUUID(uuid);
	return layer;
}

std::string WriterOutput(const KovoDocWriter& writer)
{
	std::string text;
	writer.WithOutput([&text](const char* output, size_t length) { text.assign(output, length); });
	return text;
}

std::string WriteLegacyText(const LayerComp& comp, int32_t version, int32_t indent = 0)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	for (int32_t i = 0; i < indent; i++)
		stream.IncreaseIndent();
	comp.WriteLegacy(stream);
	EXPECT_EQ(stream.IndentLevel(), indent);
	return std::string(stream.Data(), size_t(stream.Size()));
}

bool ReadCompLegacyText(
    LayerComp& comp, const std::string& text, std::string& error, int32_t version = 56)
{
	VD_MemStream stream;
	EXPECT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	stream.SetVersion(version);
	const bool read = comp.ReadLegacy(stream);
	error = stream.ErrorText();
	return read;
}

// Reads the composition from the JSON object text.
void ReadJSONText(LayerComp& comp, const char* text)
{
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text, std::strlen(text), nullptr)) << text;
	EXPECT_TRUE(comp.ReadJSON(reader));
}

} // namespace

TEST(LayerCompTest, StartsEmptyWithAUUIDOfItsOwn)
{
	LayerComp comp;
	LayerComp other;
	EXPECT_STRNE(comp.UUID(), "");
	EXPECT_STRNE(comp.UUID(), other.UUID());
	EXPECT_STREQ(comp.Name(), "");
	EXPECT_EQ(comp.CountLayers(), 0);
	EXPECT_EQ(comp.LayerID(0), nullptr);
	EXPECT_FALSE(comp.AutoAddsSwitchLayerChildren());
	EXPECT_FALSE(comp.AutoAddsGroupLayerChildren());
}

TEST(LayerCompTest, ClassIdentityAndDescription)
{
	LayerComp comp;
	comp.SetName("Front");
	EXPECT_STREQ(comp.ClassName(), "LayerComp");
	EXPECT_TRUE(comp.IsKindOf("LayerComp"));
	EXPECT_TRUE(comp.IsKindOf("VD_Object"));
	EXPECT_FALSE(comp.IsKindOf("KovoLayer"));
	EXPECT_FALSE(comp.IsKindOf(nullptr));

	char expected[64];
	std::snprintf(
	    expected, sizeof(expected), "LayerComp (%p) \"Front\"", static_cast<const void*>(&comp));
	EXPECT_STREQ(comp.Describe(), expected);
	// Built again on each call.
	comp.SetName("Back");
	std::snprintf(
	    expected, sizeof(expected), "LayerComp (%p) \"Back\"", static_cast<const void*>(&comp));
	EXPECT_STREQ(comp.Describe(), expected);
}

TEST(LayerCompTest, LayersAreKeptByUUIDInByteOrder)
{
	auto x = LayerWithUUID("m-x");
	auto y = LayerWithUUID("b-y");
	LayerComp comp;
	comp.AddLayer(x.get());
	comp.AddLayer(y.get());
	comp.AddLayer(x.get());
	EXPECT_EQ(IDs(comp), (std::vector<std::string> {"b-y", "m-x"}));
	EXPECT_EQ(comp.CountLayers(), 2);
	EXPECT_STREQ(comp.LayerID(0), "b-y");
	EXPECT_EQ(comp.LayerID(2), nullptr);
	EXPECT_EQ(comp.LayerID(-1), nullptr);
	EXPECT_TRUE(comp.ContainsLayer(x.get()));

	// Bytes compare unsigned, and a shorter text comes first on a common start.
	LayerComp bytes;
	for (const char* id : {"\xc3\xa9", "z", "ab", "a", "Z"})
		bytes.AddLayerID(id);
	EXPECT_EQ(IDs(bytes), (std::vector<std::string> {"Z", "a", "ab", "z", "\xc3\xa9"}));
	EXPECT_TRUE(bytes.ContainsLayerID("\xc3\xa9"));
	EXPECT_FALSE(bytes.ContainsLayerID("b"));
}

TEST(LayerCompTest, RemovingIgnoresWhatIsNotThere)
{
	auto x = LayerWithUUID("x");
	auto absent = LayerWithUUID("q");
	LayerComp comp;
	for (const char* id : {"a", "c", "x", "e"})
		comp.AddLayerID(id);

	comp.RemoveLayer(absent.get());
	comp.RemoveLayer(nullptr);
	comp.RemoveLayerID("zz");
	comp.RemoveLayerID(nullptr);
	comp.AddLayer(nullptr);
	EXPECT_EQ(IDs(comp), (std::vector<std::string> {"a", "c", "e", "x"}));
	EXPECT_FALSE(comp.ContainsLayer(nullptr));
	EXPECT_FALSE(comp.ContainsLayerID(nullptr));

	comp.RemoveLayer(x.get());
	EXPECT_FALSE(comp.ContainsLayer(x.get()));
	VD_StringList gone;
	for (const char* id : {"e", "nothing", "a"})
		gone.Append(id);
	comp.RemoveLayerIDs(gone);
	EXPECT_EQ(IDs(comp), (std::vector<std::string> {"c"}));
	comp.RemoveAllLayers();
	EXPECT_EQ(comp.CountLayers(), 0);
	comp.AddLayerID("b");
	EXPECT_TRUE(comp.ContainsLayerID("b"));
}

TEST(LayerCompTest, CopiesKeepEverythingIncludingTheUUID)
{
	LayerComp source;
	source.SetName("Hero");
	source.AddLayerID("b");
	source.AddLayerID("a");
	source.SetAutoAddsGroupLayerChildren(true);

	const auto check = [&source](const LayerComp& copy) {
		EXPECT_STREQ(copy.UUID(), source.UUID());
		EXPECT_STREQ(copy.Name(), "Hero");
		EXPECT_EQ(IDs(copy), IDs(source));
		EXPECT_TRUE(copy.AutoAddsGroupLayerChildren());
		EXPECT_FALSE(copy.AutoAddsSwitchLayerChildren());
	};
	LayerComp constructed(source);
	check(constructed);
	LayerComp assigned;
	assigned.SetAutoAddsSwitchLayerChildren(true);
	assigned.AddLayerID("zzz");
	assigned = source;
	check(assigned);
	const std::unique_ptr<LayerComp> clone = source.Clone();
	check(*clone);

	// The copy is independent, and still sorted for lookups.
	constructed.AddLayerID("0");
	EXPECT_EQ(source.CountLayers(), 2);
	EXPECT_TRUE(constructed.ContainsLayerID("0"));
	EXPECT_TRUE(constructed.ContainsLayerID("b"));
}

// G (group): A, B, H (group: C), S (switch: D); T (leaf, top level)
class LayerCompTreeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto g = std::make_unique<GroupLayer>();
		fG = g.get();
		fA = Add(*fG, LayerWithUUID("A"));
		fB = Add(*fG, LayerWithUUID("B"));
		auto h = std::make_unique<GroupLayer>();
		fH = h.get();
		fC = Add(*fH, LayerWithUUID("C"));
		Add(*fG, std::move(h));
		auto s = std::make_unique<SwitchLayer>();
		fS = s.get();
		fD = Add(*fS, LayerWithUUID("D"));
		Add(*fG, std::move(s));
		fG->SetUUID("G");
		fH->SetUUID("H");
		fS->SetUUID("S");
		fDoc.AddLayer(std::move(g));
		auto t = LayerWithUUID("T");
		fT = t.get();
		fDoc.AddLayer(std::move(t));
	}

	static KovoLayer* Add(GroupLayer& group, std::unique_ptr<KovoLayer> child)
	{
		KovoLayer* layer = child.get();
		group.AddLayer(std::move(child), false);
		return layer;
	}

	KovoDoc fDoc;
	GroupLayer* fG = nullptr;
	GroupLayer* fH = nullptr;
	GroupLayer* fS = nullptr;
	KovoLayer* fA = nullptr;
	KovoLayer* fB = nullptr;
	KovoLayer* fC = nullptr;
	KovoLayer* fD = nullptr;
	KovoLayer* fT = nullptr;
	LayerComp fComp;
};

TEST_F(LayerCompTreeTest, NothingIsTakenInWithoutAFlagOrADocument)
{
	fComp.AddLayer(fG);
	fComp.AddLayer(fS);
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, fG));
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, nullptr));
	fComp.SetAutoAddsGroupLayerChildren(true);
	fComp.SetAutoAddsSwitchLayerChildren(true);
	EXPECT_FALSE(fComp.AutoAddChildLayers(nullptr, fG));
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, fT));
	EXPECT_EQ(IDs(fComp), (std::vector<std::string> {"G", "S"}));
}

TEST_F(LayerCompTreeTest, GroupFlagTakesInTheWholeSubtreeOfAContainedLayer)
{
	fComp.AddLayer(fG);
	fComp.SetAutoAddsGroupLayerChildren(true);
	EXPECT_TRUE(fComp.AutoAddChildLayers(&fDoc, fG));
	// H and S were taken in before the descent reached them, so their children follow.
	EXPECT_EQ(IDs(fComp), (std::vector<std::string> {"A", "B", "C", "D", "G", "H", "S"}));
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, fG));
	EXPECT_FALSE(fComp.ContainsLayer(fT));
}

TEST_F(LayerCompTreeTest, SwitchFlagOnlyTakesInChildrenOfContainedSwitches)
{
	fComp.AddLayer(fG);
	fComp.SetAutoAddsSwitchLayerChildren(true);
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, fG));
	EXPECT_EQ(IDs(fComp), (std::vector<std::string> {"G"}));

	fComp.AddLayer(fS);
	EXPECT_TRUE(fComp.AutoAddChildLayers(&fDoc, fG));
	EXPECT_EQ(IDs(fComp), (std::vector<std::string> {"D", "G", "S"}));
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, fG));
}

TEST_F(LayerCompTreeTest, AnUncontainedGroupIsStillWalkedThrough)
{
	fComp.SetAutoAddsGroupLayerChildren(true);
	fComp.SetAutoAddsSwitchLayerChildren(true);
	EXPECT_FALSE(fComp.AutoAddChildLayers(&fDoc, nullptr));
	EXPECT_EQ(fComp.CountLayers(), 0);

	// Without a layer the walk starts at every top-level group; the tops are never added.
	fComp.AddLayer(fH);
	EXPECT_TRUE(fComp.AutoAddChildLayers(&fDoc, nullptr));
	EXPECT_EQ(IDs(fComp), (std::vector<std::string> {"C", "H"}));
	fComp.AddLayer(fS);
	EXPECT_TRUE(fComp.AutoAddChildLayers(&fDoc, nullptr));
	EXPECT_EQ(IDs(fComp), (std::vector<std::string> {"C", "D", "H", "S"}));
}

TEST(LayerCompJSONTest, WritesItsMembersInOrder)
{
	LayerComp comp;
	comp.SetName("Hero \"one\"");
	comp.SetUUID("u-1");
	comp.SetAutoAddsSwitchLayerChildren(true);
	comp.AddLayerID("b");
	comp.AddLayerID("a");
	KovoDocWriter writer;
	comp.WriteJSON(writer);
	EXPECT_EQ(WriterOutput(writer),
	    R"({"name":"Hero \"one\"","uuid":"u-1","layercomp_autoaddswitchchildren":true,)"
	    R"("layercomp_autoaddsgroupchildren":false,"layer_ids":["a","b"]})");

	KovoDocReader reader;
	ASSERT_TRUE(ParseWriterOutput(reader, writer, nullptr));
	LayerComp back;
	EXPECT_TRUE(back.ReadJSON(reader));
	EXPECT_STREQ(back.Name(), "Hero \"one\"");
	EXPECT_STREQ(back.UUID(), "u-1");
	EXPECT_TRUE(back.AutoAddsSwitchLayerChildren());
	EXPECT_FALSE(back.AutoAddsGroupLayerChildren());
	EXPECT_EQ(IDs(back), (std::vector<std::string> {"a", "b"}));
}

TEST(LayerCompJSONTest, ReadingStartsAfreshAndSortsUniqueIds)
{
	LayerComp comp;
	const std::string fresh = comp.UUID();
	comp.SetName("old");
	comp.AddLayerID("old-id");
	comp.SetAutoAddsGroupLayerChildren(true);
	ReadJSONText(comp, R"({"layer_ids":["z","a","z","m"]})");
	EXPECT_STREQ(comp.UUID(), fresh.c_str());
	EXPECT_STREQ(comp.Name(), "");
	EXPECT_FALSE(comp.AutoAddsGroupLayerChildren());
	EXPECT_EQ(IDs(comp), (std::vector<std::string> {"a", "m", "z"}));

	LayerComp empty;
	ReadJSONText(empty, R"({"layercomp_autoaddsgroupchildren":true})");
	EXPECT_TRUE(empty.AutoAddsGroupLayerChildren());
	EXPECT_EQ(empty.CountLayers(), 0);
}

TEST(LayerCompJSONTest, ANonStringIdIsATypeMismatch)
{
	KovoDocReader reader;
	const char* text = R"({"name":"n","layer_ids":["a",7]})";
	ASSERT_TRUE(reader.Parse(text, std::strlen(text), nullptr));
	LayerComp comp;
	try {
		(void)comp.ReadJSON(reader);
		FAIL() << "no type mismatch";
	} catch (const KovoDocReader::TypeMismatch& mismatch) {
		EXPECT_STREQ(mismatch.Expected(), "STRING");
	}
}

TEST(LayerCompLegacyTest, WritesTheBlockAtTheStreamIndentation)
{
	LayerComp comp;
	comp.SetName("Hero");
	comp.SetUUID("u-1");
	comp.AddLayerID("b");
	comp.AddLayerID("a");
	comp.SetAutoAddsGroupLayerChildren(true);
	EXPECT_EQ(WriteLegacyText(comp, 56, 1),
	    "\t### layer comp\n"
	    "\tname \"Hero\"\n"
	    "\tuuid \"u-1\"\n"
	    "\t{\n"
	    "\t\tlayer_id \"a\"\n"
	    "\t\tlayer_id \"b\"\n"
	    "\t}\n");
	EXPECT_EQ(WriteLegacyText(comp, 47),
	    "### layer comp\nname \"Hero\"\nuuid \"u-1\"\n{\n\tlayer_id \"a\"\n\tlayer_id \"b\"\n}\n");
	EXPECT_EQ(WriteLegacyText(comp, 46),
	    "### layer comp\nname \"Hero\"\n{\n\tlayer_id \"a\"\n\tlayer_id \"b\"\n}\n");
}

TEST(LayerCompLegacyTest, ReadsBackWhatItWrote)
{
	LayerComp comp;
	comp.SetName("A \"quoted\" \\ name");
	comp.AddLayerID("id-2");
	comp.AddLayerID("id-1");
	comp.SetAutoAddsSwitchLayerChildren(true);
	const std::string text = WriteLegacyText(comp, 56) + "layercomp\n";

	LayerComp back;
	back.SetAutoAddsGroupLayerChildren(true);
	back.AddLayerID("stale");
	std::string error;
	ASSERT_TRUE(ReadCompLegacyText(back, text, error)) << error;
	EXPECT_EQ(error, "");
	EXPECT_STREQ(back.Name(), comp.Name());
	EXPECT_STREQ(back.UUID(), comp.UUID());
	EXPECT_EQ(IDs(back), IDs(comp));
	// The flags are not part of this form.
	EXPECT_FALSE(back.AutoAddsSwitchLayerChildren());
	EXPECT_FALSE(back.AutoAddsGroupLayerChildren());

	// Written at 46 there is no uuid: the reader keeps its own.
	LayerComp older;
	const std::string fresh = older.UUID();
	ASSERT_TRUE(ReadCompLegacyText(older, WriteLegacyText(comp, 46), error, 46)) << error;
	EXPECT_STREQ(older.UUID(), fresh.c_str());
	EXPECT_STRNE(older.UUID(), comp.UUID());
	EXPECT_EQ(IDs(older), IDs(comp));
}

TEST(LayerCompLegacyTest, ReadingSortsAndSkipsCommentsAndDuplicates)
{
	LayerComp comp;
	std::string error;
	ASSERT_TRUE(ReadCompLegacyText(comp,
	    "### layer comp\n# a note { }\nname \"n\"\n{\n layer_id \"z\"\n layer_id \"a\"\n"
	    " layer_id \"z\"\n}\nname \"not read\"\n",
	    error))
	    << error;
	EXPECT_STREQ(comp.Name(), "n");
	EXPECT_EQ(IDs(comp), (std::vector<std::string> {"a", "z"}));
}

TEST(LayerCompLegacyTest, ReportsTheFirstErrorWithItsLine)
{
	struct Case {
		const char* text;
		const char* errorStart;
		std::vector<std::string> ids;
	};
	const Case cases[] = {
	    {"### layer comp\nname \"n\"\n{\n\tlayer_id \"a\"\n\tvisible true\n}\n",
	        "Unknown keyword: visible at line 5", {"a"}},
	    {"### layer comp\nname \"n\"\n{\n\tlayer_id \"a\"\n\tlayer_id \"b\"\n",
	        "Read error at line 6. In code file Shared/LibKovo/lib_kovo/layercomp, line ",
	        {"a", "b"}},
	    {"name \"n\"\n{\n\tlayer_id b\n}\n",
	        "Read error at line 3. In code file Shared/LibKovo/lib_kovo/layercomp, line ", {}},
	    {"name\n", "Read error at line ", {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		LayerComp comp;
		std::string error;
		EXPECT_FALSE(ReadCompLegacyText(comp, c.text, error));
		EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
		EXPECT_EQ(IDs(comp), c.ids);
	}

	// An error already on the stream stays the one reported.
	const std::string text = "bogus\n";
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	stream.SetErrorIfEmpty("first");
	LayerComp comp;
	EXPECT_FALSE(comp.ReadLegacy(stream));
	EXPECT_STREQ(stream.ErrorText(), "first");
}

TEST_F(LayerCompTreeTest, AGroupLetsTheDocumentsCompositionsTakeInANewChild)
{
	auto owned = std::make_unique<LayerComp>();
	LayerComp* comp = owned.get();
	comp->AddLayer(fG);
	comp->SetAutoAddsGroupLayerChildren(true);
	fDoc.AddLayerComp(std::move(owned));

	KovoLayer* added = Add(*fG, LayerWithUUID("E"));
	EXPECT_TRUE(comp->ContainsLayer(added));
	auto inserted = LayerWithUUID("F");
	KovoLayer* insertedRaw = inserted.get();
	fG->InsertLayer(std::move(inserted), fA, false, false);
	EXPECT_TRUE(comp->ContainsLayer(insertedRaw));

	// While a file is read, its compositions arrive with it.
	fDoc.SetLoading(true);
	KovoLayer* whileLoading = Add(*fG, LayerWithUUID("L"));
	fDoc.SetLoading(false);
	EXPECT_FALSE(comp->ContainsLayer(whileLoading));
}
