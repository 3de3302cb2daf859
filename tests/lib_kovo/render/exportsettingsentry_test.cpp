#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "lib_kovo/render/exportsettingsentry.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"

namespace {

std::string WriteEntry(const ExportSettingsEntry& entry)
{
	VD_JSONWriter writer;
	writer.StartObject();
	entry.Write(writer);
	writer.EndObject();
	return writer.OutputText();
}

TEST(ExportSettingsEntryTest, EmptyEntryIsNotValid)
{
	const ExportSettingsEntry entry;
	EXPECT_FALSE(entry.valid);
	EXPECT_TRUE(entry.exportTime.IsEmpty());
	// Constructed, not reset, settings.
	EXPECT_EQ(entry.settings.outputFormat.kind, ExportFormat::kNone);
}

TEST(ExportSettingsEntryTest, EntryFromSettingsIsStampedWithTheLocalTime)
{
	ExportSettings settings;
	settings.Reset();
	settings.startFrame = 12;
	const ExportSettingsEntry entry(settings);
	EXPECT_TRUE(entry.valid);
	EXPECT_EQ(entry.settings.startFrame, 12);
	// ctime's form without the line end: "Sun Dec  6 09:05:03 2026".
	const std::regex ctimeForm("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
	                           "[0-9]{4}");
	EXPECT_TRUE(std::regex_match(entry.exportTime.Buffer(), ctimeForm))
	    << entry.exportTime.Buffer();
}

TEST(ExportSettingsEntryTest, WritesTimeBeforeTheSettings)
{
	ExportSettings settings;
	settings.Reset();
	ExportSettingsEntry entry(settings);
	entry.exportTime.Set("Mon Jan  5 10:00:00 2026");
	const std::string json = WriteEntry(entry);
	EXPECT_EQ(json.rfind("{\"export_settings\":{\"export_time\":\"Mon Jan  5 10:00:00 2026\","
	                     "\"outputFormat\":\"Preset|MP4 (MPEG4-AAC)\",",
	              0),
	    0u)
	    << json;
	EXPECT_EQ(json.substr(json.size() - 2), "}}");
}

TEST(ExportSettingsEntryTest, ReadBackGivesAValidEntry)
{
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
	settings.animGIF_numColors = 64;
	ExportSettingsEntry written(settings);
	written.exportTime.Set("Tue Feb 10 11:12:13 2026");
	const std::string json = WriteEntry(written);

	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse(json.c_str(), json.size()));
	ExportSettingsEntry read;
	EXPECT_TRUE(read.Read(reader, true));
	EXPECT_TRUE(read.valid);
	EXPECT_EQ(std::string(read.exportTime.Buffer()), "Tue Feb 10 11:12:13 2026");
	EXPECT_EQ(read.settings.outputFormat.kind, ExportFormat::kAnimatedGIF);
	EXPECT_EQ(read.settings.animGIF_numColors, 64);
	EXPECT_EQ(WriteEntry(read), json);
}

TEST(ExportSettingsEntryTest, AbsentObject)
{
	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse("{\"other\":1}", 11));
	ExportSettingsEntry entry;
	EXPECT_FALSE(entry.Read(reader, false));
	EXPECT_FALSE(entry.valid);
	EXPECT_THROW(entry.Read(reader, true), VD_JSONReader::MissingParameter);

	VD_JSONReader wrongType;
	ASSERT_TRUE(wrongType.Parse("{\"export_settings\":[]}", 22));
	EXPECT_THROW(entry.Read(wrongType, false), VD_JSONReader::TypeMismatch);
	EXPECT_FALSE(entry.valid);
}

TEST(ExportSettingsEntryTest, AssignAndCopy)
{
	ExportSettings settings;
	settings.Reset();
	settings.endFrame = 48;
	ExportSettingsEntry original(settings);
	original.exportTime.Set("then");
	ExportSettingsEntry assigned;
	assigned.Assign(original);
	const ExportSettingsEntry copy(original);
	for (const ExportSettingsEntry* entry :
	    {static_cast<const ExportSettingsEntry*>(&assigned), &copy}) {
		EXPECT_TRUE(entry->valid);
		EXPECT_EQ(std::string(entry->exportTime.Buffer()), "then");
		EXPECT_EQ(entry->settings.endFrame, 48);
	}
}

} // namespace
