#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exporterqueuetext.h"
#include "lib_kovo/render/exportsettings.h"

TEST(ExporterQueueTextTest, ElapsedTimeTextByRange)
{
	struct Case {
		int64_t seconds;
		const char* text;
	};
	const Case cases[] = {
	    {0, "00:00"},
	    {59, "00:59"},
	    {3599, "59:59"},
	    {3600, "01:00:00"},
	    {86399, "23:59:59"},
	    {86400, "1 day, 00:00:00"},
	    {90061, "1 day, 01:01:01"},
	    {172800, "2 days, 00:00:00"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.seconds);
		EXPECT_STREQ(ElapsedTimeText(c.seconds).Buffer(), c.text);
	}
}

TEST(ExporterQueueTextTest, ClampExportFrameRangeKeepsTheRangeInsideTheDocument)
{
	struct Case {
		const char* name;
		int32_t docStart;
		int32_t docEnd;
		bool entire;
		int32_t start;
		int32_t end;
		int32_t clampedStart;
		int32_t clampedEnd;
	};
	const Case cases[] = {
	    {"a start of 0 stays on a document from 1", 1, 100, false, 0, 240, 0, 100},
	    {"a start past the end goes to the end", 1, 100, false, 150, 240, 100, 100},
	    {"a start before the document moves up", 10, 100, false, 0, 50, 10, 50},
	    {"an end before the document moves up", 10, 100, false, 12, 5, 10, 10},
	    {"the entire animation takes the document's range", 5, 80, true, 0, 240, 5, 80},
	    {"a range inside stays", 1, 100, false, 20, 30, 20, 30},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		KovoDoc document;
		document.SetStartFrame(c.docStart);
		document.SetEndFrame(c.docEnd);
		ExportSettings settings;
		settings.Reset();
		settings.exportEntireAnimation = c.entire;
		settings.startFrame = c.start;
		settings.endFrame = c.end;
		ClampExportFrameRange(document, settings);
		EXPECT_EQ(settings.startFrame, c.clampedStart);
		EXPECT_EQ(settings.endFrame, c.clampedEnd);
	}
}
