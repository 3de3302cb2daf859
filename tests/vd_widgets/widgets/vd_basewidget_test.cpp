#include "vd_widgets/widgets/vd_basewidget.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

using Log = std::vector<std::string>;

// A control with an integer value that draws a 4 x 4 square at (markX, 2) and logs its redraws
// and its value notifications.
class ProbeWidget : public VD_BaseWidget {
public:
	explicit ProbeWidget(Log* log, bool keepsBackground = true)
	    : VD_BaseWidget(keepsBackground, FOLLOW_LEFT | FOLLOW_TOP)
	    , fLog(log)
	{
		SetSize(40, 10);
	}
	ProbeWidget(const ProbeWidget& other) = default;

	bool HasValueForKey(const char* key) const override
	{
		return std::string(key) == kWidgetValueKey;
	}
	VD_Message* ValueForKey(const char*) const override
	{
		auto* message = new VD_Message();
		message->Set(kWidgetValueKey, value);
		return message;
	}
	VD_Message* PriorValueForKey(const char*) const override
	{
		auto* message = new VD_Message();
		message->Set(kWidgetValueKey, prior);
		return message;
	}

	void SetValue(int32_t newValue, bool redraw, bool notify)
	{
		prior = value;
		const bool notified = _BeginValueChange(notify);
		value = newValue;
		if (redraw)
			Redraw(true);
		_EndValueChange(notified);
	}

	void DrawContent(VD_Graphics* graphics) override
	{
		if (fLog != nullptr)
			fLog->push_back("draw " + std::to_string(value));
		graphics->SetColor(rgb_color {255, 0, 0, 255});
		graphics->FillRect(VD_Rect(markX, 2, markX + 3, 5));
	}

	int32_t value = 0;
	int32_t prior = 0;
	int32_t markX = 2;

private:
	Log* fLog;
};

void Observe(VD_Object*, const char*, void* context, VD_Message* change)
{
	auto* log = static_cast<Log*>(context);
	std::string line = change->GetBool(kValueChangeIsPriorKey) ? "will" : "did";
	line += " kind " + std::to_string(change->GetInt(kValueChangeKindKey));
	VD_Message* value = nullptr;
	if (change->FindMessage(kValueChangeNewKey, value))
		line += " new " + std::to_string(value->GetInt(kWidgetValueKey));
	// Before the change the old value is the text itself; after it, a message.
	if (change->FindMessage(kValueChangeOldKey, value))
		line += " old " + std::to_string(value->GetInt(kWidgetValueKey));
	else if (change->HasKey(kValueChangeOldKey))
		line += " old " + std::to_string(change->GetInt(kValueChangeOldKey));
	log->push_back(line);
}

using BaseWidgetTest = WidgetFixture;

TEST_F(BaseWidgetTest, AControlOutsideAWindowDrawsNothing)
{
	Log log;
	ProbeWidget widget(&log);
	widget.Redraw(true);
	widget.Draw();
	EXPECT_TRUE(log.empty());
	EXPECT_FALSE(widget.Background().HasPixels());
}

TEST_F(BaseWidgetTest, SendMessageWithCodeZeroSendsNothing)
{
	auto* widget = Add(new ProbeWidget(nullptr), 10, 10);
	widget->SendMessage(0);
	EXPECT_TRUE(fRoot->codes.empty());
	widget->SendMessage(77);
	EXPECT_EQ(fRoot->codes, (std::vector<int32_t> {77}));
}

TEST_F(BaseWidgetTest, NotificationsSurroundTheChangeAndTheRedraw)
{
	Log log;
	auto* widget = Add(new ProbeWidget(&log), 10, 10);
	DrawAll();
	log.clear();

	// Without observers: stored and redrawn, nobody told.
	widget->SetValue(1, true, true);
	EXPECT_EQ(log, (Log {"draw 1"}));
	EXPECT_FALSE(widget->HasValueObservers(kWidgetValueKey));

	widget->AddValueObserver(
	    &Observe, kValueObserveNew | kValueObserveOld | kValueObservePrior, kWidgetValueKey, &log);
	log.clear();
	widget->SetValue(2, true, true);
	EXPECT_EQ(log, (Log {"will kind 1 old 1", "draw 2", "did kind 1 new 2 old 1"}));

	// Without notify, observers are not told.
	log.clear();
	widget->SetValue(3, true, false);
	EXPECT_EQ(log, (Log {"draw 3"}));
	widget->RemoveValueObserver(&Observe, nullptr, nullptr);
}

TEST_F(BaseWidgetTest, RedrawPutsTheBackgroundBackBeforeTheNewFace)
{
	auto* widget = Add(new ProbeWidget(nullptr), 10, 10);
	const rgb_color background = PixelAt(13, 13);
	DrawAll();
	EXPECT_TRUE(NearColor(PixelAt(13, 13), rgb_color {255, 0, 0, 255}, 0));
	ASSERT_TRUE(widget->Background().HasPixels());
	EXPECT_EQ(widget->Background().Width(), 40);
	EXPECT_EQ(widget->Background().Height(), 10);
	widget->markX = 20;
	widget->Redraw(true);
	EXPECT_TRUE(NearColor(PixelAt(13, 13), background, 0)) << Describe(PixelAt(13, 13));
	EXPECT_TRUE(NearColor(PixelAt(31, 13), rgb_color {255, 0, 0, 255}, 0));
}

TEST_F(BaseWidgetTest, WithoutABackgroundTheOldFaceStays)
{
	auto* widget = Add(new ProbeWidget(nullptr, false), 10, 10);
	DrawAll();
	EXPECT_FALSE(widget->Background().HasPixels());
	widget->markX = 20;
	widget->Redraw(true);
	EXPECT_TRUE(NearColor(PixelAt(13, 13), rgb_color {255, 0, 0, 255}, 0));
}

TEST_F(BaseWidgetTest, ResizingReallocatesAKeptBackground)
{
	auto* widget = Add(new ProbeWidget(nullptr), 10, 10);
	widget->SetSize(30, 12);
	EXPECT_FALSE(widget->Background().HasPixels());
	DrawAll();
	widget->SetSize(50, 14);
	EXPECT_EQ(widget->Background().Width(), 50);
	EXPECT_EQ(widget->Background().Height(), 14);
}

TEST_F(BaseWidgetTest, OnlyAControlWithoutChildrenRedrawsOnEnable)
{
	Log leafLog;
	Log parentLog;
	auto* leaf = Add(new ProbeWidget(&leafLog), 10, 10);
	auto* parent = Add(new ProbeWidget(&parentLog), 10, 40);
	parent->SetSize(60, 20);
	parent->AddChild(new ProbeWidget(nullptr));
	DrawAll();
	leafLog.clear();
	parentLog.clear();
	leaf->Enable(false);
	parent->Enable(false);
	EXPECT_EQ(leafLog, (Log {"draw 0"}));
	EXPECT_TRUE(parentLog.empty());
}

TEST_F(BaseWidgetTest, CopiesTakeFontAndHighlightButNotTheChangedFlag)
{
	ProbeWidget source(nullptr);
	source.SetChanged(true);
	source.SetHighlighted(true);
	source.SetFont(CurrentMenuFont);
	source.SetToolTip("tip");
	ProbeWidget copy(nullptr);
	copy.CopyFrom(source);
	EXPECT_FALSE(copy.IsChanged());
	EXPECT_TRUE(copy.IsHighlighted());
	EXPECT_EQ(copy.Font(), CurrentMenuFont);
	EXPECT_STREQ(copy.ToolTipText().Buffer(), "tip");
	// Copying onto itself changes nothing.
	source.CopyFrom(source);
	EXPECT_TRUE(source.IsChanged());

	const std::unique_ptr<VD_View> clone = VD_BaseWidget(true, 3).Clone();
	EXPECT_STREQ(clone->ClassName(), "VD_BaseWidget");
	EXPECT_TRUE(clone->IsKindOf("VD_View"));
	EXPECT_TRUE(clone->IsKindOf("VD_Handler"));
	EXPECT_TRUE(clone->IsKindOf("VD_Object"));
}

TEST_F(BaseWidgetTest, ANewControlUsesTheWidgetFont)
{
	ProbeWidget widget(nullptr);
	EXPECT_EQ(widget.Font(), WidgetFont());
	EXPECT_FALSE(widget.IsChanged());
	EXPECT_FALSE(widget.IsHighlighted());
}

} // namespace
