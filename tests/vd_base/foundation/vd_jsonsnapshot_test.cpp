#include "vd_base/foundation/vd_jsonsnapshot.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <rapidjson/error/error.h>

#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Writes and reads the one member "n".
bool SaveN(VD_JSONSnapshot& snapshot, int32_t n)
{
	return snapshot.Write([n](VD_JSONDocWriter& writer) { writer.Int("n", n); });
}

int32_t RestoreN(VD_JSONSnapshot& snapshot, bool* read = nullptr)
{
	int32_t n = -1;
	const bool ok = snapshot.Read([&](VD_JSONDocReader& reader) { reader.GetInt("n", n, true); });
	if (read != nullptr)
		*read = ok;
	return n;
}

// Marks the readers and writers it makes, as the document model's snapshot makes its own kinds.
class TaggingSnapshot : public VD_JSONSnapshot {
protected:
	std::unique_ptr<VD_JSONDocWriter> NewWriter() const override
	{
		auto writer = std::make_unique<VD_JSONDocWriter>();
		writer->SetProjectPath(fWriterPath.c_str());
		return writer;
	}

	std::unique_ptr<VD_JSONDocReader> NewReader() const override
	{
		auto reader = std::make_unique<VD_JSONDocReader>();
		reader->SetProjectPath("made by the derived snapshot");
		return reader;
	}

public:
	std::string fWriterPath;
};

} // namespace

TEST(VD_JSONSnapshotTest, WriteThenReadOnce)
{
	VD_JSONSnapshot snapshot;
	EXPECT_FALSE(snapshot.HasText());
	bool read = true;
	EXPECT_EQ(RestoreN(snapshot, &read), -1);
	EXPECT_FALSE(read);

	snapshot.SetVersion(1040);
	ASSERT_TRUE(SaveN(snapshot, 7));
	ASSERT_TRUE(snapshot.HasText());
	EXPECT_TRUE(snapshot.Writer()->IsInMemoryCopy());
	EXPECT_FALSE(snapshot.Writer()->IsPretty());
	EXPECT_STREQ(snapshot.Writer()->OutputText(), "{\"n\":7}");

	bool inMemory = false;
	int32_t version = 0;
	int32_t revision = -1;
	EXPECT_TRUE(snapshot.Read([&](VD_JSONDocReader& reader) {
		inMemory = reader.IsInMemoryCopy();
		version = reader.FileVersion();
		revision = reader.Revision();
	}));
	EXPECT_TRUE(inMemory);
	EXPECT_EQ(version, 1040);
	EXPECT_EQ(revision, 0);
	// Read back once: the text is gone.
	EXPECT_FALSE(snapshot.HasText());
	EXPECT_EQ(RestoreN(snapshot, &read), -1);
	EXPECT_FALSE(read);
}

TEST(VD_JSONSnapshotTest, WriteReplacesTheEarlierText)
{
	VD_JSONSnapshot snapshot;
	ASSERT_TRUE(SaveN(snapshot, 1));
	ASSERT_TRUE(SaveN(snapshot, 2));
	EXPECT_EQ(RestoreN(snapshot), 2);
}

TEST(VD_JSONSnapshotTest, AssignCopiesTheText)
{
	VD_JSONSnapshot source;
	ASSERT_TRUE(SaveN(source, 5));
	VD_JSONSnapshot copy;
	copy.Assign(source);
	EXPECT_EQ(RestoreN(copy), 5);
	EXPECT_EQ(RestoreN(source), 5);

	// A snapshot without text gives none.
	ASSERT_TRUE(SaveN(copy, 9));
	copy.Assign(source);
	EXPECT_FALSE(copy.HasText());
	copy.Assign(copy);
	EXPECT_FALSE(copy.HasText());
}

// Its writers start with a stray byte, so their text does not parse.
class GarbledSnapshot : public VD_JSONSnapshot {
protected:
	std::unique_ptr<VD_JSONDocWriter> NewWriter() const override
	{
		VD_JSONWriter stray;
		stray.Int(1);
		auto writer = std::make_unique<VD_JSONDocWriter>();
		writer->CopyText(stray);
		return writer;
	}
};

// A text that does not parse is kept; the callback is not called.
TEST(VD_JSONSnapshotTest, UnreadableTextStays)
{
	GarbledSnapshot snapshot;
	ASSERT_TRUE(SaveN(snapshot, 1));
	EXPECT_STREQ(snapshot.Writer()->OutputText(), "1{\"n\":1}");
	bool called = false;
	EXPECT_FALSE(snapshot.Read([&](VD_JSONDocReader&) { called = true; }));
	EXPECT_FALSE(called);
	EXPECT_TRUE(snapshot.HasText());
}

TEST(VD_JSONSnapshotTest, DerivedSnapshotMakesItsOwnReadersAndWriters)
{
	TaggingSnapshot snapshot;
	ASSERT_TRUE(SaveN(snapshot, 3));
	std::string tag;
	EXPECT_TRUE(snapshot.Read([&](VD_JSONDocReader& reader) { tag = reader.ProjectPath(); }));
	EXPECT_EQ(tag, "made by the derived snapshot");

	// A writer bound to a file holds no text to read back.
	snapshot.fWriterPath = "/tmp/project.kovoproj";
	ASSERT_TRUE(SaveN(snapshot, 3));
	EXPECT_FALSE(snapshot.Read([](VD_JSONDocReader&) {}));
	EXPECT_TRUE(snapshot.HasText());
}

TEST(VD_JSONSnapshotTest, ParseWriterOutputFailures)
{
	VD_JSONDocWriter empty;
	VD_JSONDocWriter toFile;
	toFile.SetProjectPath("/tmp/a.kovoproj");
	toFile.StartObject();
	toFile.EndObject();
	VD_JSONDocWriter broken;
	broken.StartObject();
	broken.Key("k");

	const struct {
		const VD_JSONDocWriter* writer;
		int32_t code;
		const char* message;
	} cases[] = {
	    {&toFile, -1, "Expected memory stream"},
	    {&empty, -1, "memory stream empty"},
	    {&broken, int32_t(rapidjson::kParseErrorObjectMissColon), "Failed to parse JSON document"},
	};
	for (const auto& c : cases) {
		VD_JSONDocReader reader;
		EXPECT_FALSE(ParseWriterOutput(reader, *c.writer, nullptr)) << c.message;
		VD_Error* error = nullptr;
		EXPECT_FALSE(ParseWriterOutput(reader, *c.writer, &error));
		ASSERT_NE(error, nullptr);
		EXPECT_EQ(error->fCode, c.code);
		EXPECT_STREQ(error->fMessage->Buffer(), c.message);
		EXPECT_STREQ(error->fDomain->Buffer(), "KovoDocReaderError");
		DeleteOwnedError(error);
	}

	VD_JSONDocWriter good;
	good.StartObject();
	good.Int("k", 4);
	good.EndObject();
	VD_JSONDocReader reader;
	VD_Error* error = nullptr;
	ASSERT_TRUE(ParseWriterOutput(reader, good, &error));
	EXPECT_EQ(error, nullptr);
	int32_t k = 0;
	EXPECT_TRUE(reader.GetInt("k", k, true));
	EXPECT_EQ(k, 4);
}
