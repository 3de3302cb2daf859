#include "vd_widgets/controls/vd_staticpicture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr rgb_color kImageColor {200, 40, 40, 255};
constexpr rgb_color kAltColor {40, 40, 200, 255};
constexpr rgb_color kBadgeColor {30, 180, 30, 255};

// A caption field stand-in: a widget whose value is its text, with a fixed preferred size.
class FakeCaption : public VD_BaseWidget {
public:
	FakeCaption(int32_t width, int32_t height)
	    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
	{
		SetSize(width, height);
	}
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override
	{
		if (object == nullptr || !object->IsKindOf("VD_String"))
			return;
		const bool notified = _BeginValueChange(notify);
		fPrior = fText;
		fText = *static_cast<VD_String*>(object);
		_EndValueChange(notified);
		(void)redraw;
	}
	bool HasValueForKey(const char* key) const override
	{
		return std::string(key) == kWidgetValueKey;
	}
	VD_Message* ValueForKey(const char* key) const override
	{
		if (!HasValueForKey(key))
			return nullptr;
		auto* message = new VD_Message();
		message->Set(kWidgetValueKey, fText.Buffer());
		return message;
	}
	VD_Message* PriorValueForKey(const char* key) const override
	{
		if (!HasValueForKey(key))
			return nullptr;
		auto* message = new VD_Message();
		message->Set(kWidgetValueKey, fPrior.Buffer());
		return message;
	}

	VD_String fText;
	VD_String fPrior;
};

// Keeps the releases that climb to it.
class ReleaseRecorder : public VD_View {
public:
	ReleaseRecorder()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void MouseUp(VD_Point, int32_t, int32_t, VD_Message*) override { releases++; }
	int32_t releases = 0;
};

struct ObserverLog {
	std::vector<std::string> events;
	static void Record(VD_Object*, const char*, void* context, VD_Message* change)
	{
		auto* log = static_cast<ObserverLog*>(context);
		if (change->GetBool(kValueChangeIsPriorKey)) {
			log->events.push_back("will");
			return;
		}
		if (change->GetString(kValueChangeKindKey) == kValueChangeKindGone)
			return;
		log->events.push_back("did");
	}
};

class StaticPictureTest : public WidgetFixture {
protected:
	static std::unique_ptr<VD_BaseImage> MakeImage(int32_t width, int32_t height, rgb_color color)
	{
		auto image = std::make_unique<VD_BaseImage>();
		EXPECT_EQ(image->Allocate(width, height, 32), 0);
		image->Fill(color);
		return image;
	}
	static std::string PointerText(const void* pointer)
	{
		VD_Message message;
		message.SetPtr("p", pointer);
		return message.GetString("p").Buffer();
	}
};

TEST_F(StaticPictureTest, AnImageIsCentredWhenSmallerAndCornerPlacedWhenLarger)
{
	auto small = MakeImage(16, 16, kImageColor);
	auto large = MakeImage(40, 40, kImageColor);
	struct Case {
		VD_BaseImage* image;
		VD_Point expected;
	} const cases[] = {{small.get(), {8, 2}}, {large.get(), {0, 0}}};
	for (const Case& c : cases) {
		VD_StaticPicture picture(c.image->Buffer(), nullptr, VD_View::FOLLOW_LEFT);
		picture.SetSize(32, 20);
		const VD_Point corner = picture.ImageRect(c.image->Buffer());
		EXPECT_EQ(corner.x, c.expected.x);
		EXPECT_EQ(corner.y, c.expected.y);
	}

	auto* picture
	    = Add(new VD_StaticPicture(small->Buffer(), nullptr, VD_View::FOLLOW_LEFT), 50, 60);
	picture->SetSize(32, 20);
	DrawAll();
	EXPECT_TRUE(NearColor(PixelAt(58, 62), kImageColor, 2)) << Describe(PixelAt(58, 62));
	EXPECT_TRUE(NearColor(PixelAt(73, 77), kImageColor, 2));
	EXPECT_FALSE(NearColor(PixelAt(57, 62), kImageColor, 2));
	EXPECT_FALSE(NearColor(PixelAt(58, 61), kImageColor, 2));
}

TEST_F(StaticPictureTest, WithoutImageThePictureIsOnePixel)
{
	VD_StaticPicture picture(nullptr, nullptr, VD_View::FOLLOW_LEFT);
	EXPECT_EQ(picture.Width(), 1);
	EXPECT_EQ(picture.Height(), 1);
	picture.SizeToContent();
	EXPECT_EQ(picture.Width(), 1);
}

TEST_F(StaticPictureTest, SizeToContentPlacesTheCaptionOnEachSide)
{
	auto image = MakeImage(16, 16, kImageColor);
	struct Case {
		int32_t position;
		VD_Point size;
		VD_Point caption;
		VD_Point image;
	} const cases[] = {
	    {VD_StaticPicture::kCaptionRight, {74, 16}, {20, 1}, {0, 0}},
	    {VD_StaticPicture::kCaptionLeft, {74, 16}, {0, 1}, {53, 0}},
	    {VD_StaticPicture::kCaptionBelow, {54, 34}, {0, 20}, {19, 0}},
	    {VD_StaticPicture::kCaptionAbove, {54, 34}, {0, 0}, {19, 17}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.position);
		VD_StaticPicture picture(
		    image->Buffer(), nullptr, VD_View::FOLLOW_LEFT, std::make_unique<FakeCaption>(50, 14));
		picture.SetCaptionPosition(c.position);
		picture.SizeToContent();
		EXPECT_EQ(picture.Width(), c.size.x);
		EXPECT_EQ(picture.Height(), c.size.y);
		const VD_Rect caption = picture.CaptionField()->Frame();
		EXPECT_EQ(caption.left, c.caption.x);
		EXPECT_EQ(caption.top, c.caption.y);
		EXPECT_EQ(caption.Width(), 50);
		const VD_Point corner = picture.ImageRect(image->Buffer());
		EXPECT_EQ(corner.x, c.image.x);
		EXPECT_EQ(corner.y, c.image.y);
	}
}

TEST_F(StaticPictureTest, AMessageSetsOnlyTheKeysItHolds)
{
	auto first = MakeImage(16, 16, kImageColor);
	auto second = MakeImage(16, 16, kAltColor);
	VD_StaticPicture picture(
	    first->Buffer(), nullptr, VD_View::FOLLOW_LEFT, std::make_unique<FakeCaption>(50, 14));

	VD_Message state;
	state.Set(kStaticPictureLabelKey, "Layer 1");
	state.Set(kStaticPictureURLKey, "https://example.org/help");
	picture.SetFromMessage(&state, false, false);
	EXPECT_EQ(picture.Image(), first->Buffer());
	EXPECT_STREQ(static_cast<FakeCaption*>(picture.CaptionField())->fText.Buffer(), "Layer 1");
	EXPECT_STREQ(picture.LinkAddress().Buffer(), "https://example.org/help");

	VD_Message next;
	next.SetPtr(kStaticPictureImageKey, second->Buffer());
	picture.SetFromMessage(&next, false, false);
	EXPECT_EQ(picture.Image(), second->Buffer());
	// An absent label empties the caption; an absent address keeps the link.
	EXPECT_STREQ(static_cast<FakeCaption*>(picture.CaptionField())->fText.Buffer(), "");
	EXPECT_STREQ(picture.LinkAddress().Buffer(), "https://example.org/help");

	std::unique_ptr<VD_Message> prior(picture.PriorValueForKey(kWidgetValueKey));
	EXPECT_EQ(std::string(prior->GetString(kStaticPictureImageKey).Buffer()),
	    PointerText(first->Buffer()));
	EXPECT_STREQ(prior->GetString(kStaticPictureLabelKey).Buffer(), "Layer 1");

	picture.SetFromMessage(nullptr, true, true);
	EXPECT_EQ(picture.Image(), second->Buffer());
}

TEST_F(StaticPictureTest, BadgesInAMessageAreCopiedNotTakenOver)
{
	auto image = MakeImage(16, 16, kImageColor);
	auto badgeImage = MakeImage(4, 4, kBadgeColor);
	VD_StaticPicture picture(image->Buffer(), nullptr, VD_View::FOLLOW_LEFT);
	VD_StaticPicture other(image->Buffer(), nullptr, VD_View::FOLLOW_LEFT);

	VD_Message state;
	{
		// The sender's records live only as long as the message.
		auto one = std::make_unique<VD_PictureBadge>(
		    VD_PictureBadge {badgeImage->Buffer(), {1, 2}, true});
		auto two = std::make_unique<VD_PictureBadge>(VD_PictureBadge {nullptr, {3, 4}, false});
		auto badges = std::make_unique<VD_Message>();
		badges->SetPtr("0", one.get());
		badges->SetPtr("1", nullptr);
		badges->SetPtr("2", two.get());
		state.Set(kStaticPictureBadgesKey, std::move(badges));
		// The same message for two pictures, as a table does with one row's content.
		picture.SetFromMessage(&state, false, false);
		other.SetFromMessage(&state, false, false);
		EXPECT_NE(picture.BadgeAt(0), one.get());
		EXPECT_NE(picture.BadgeAt(0), other.BadgeAt(0));
	}
	ASSERT_EQ(picture.CountBadges(), 2);
	EXPECT_EQ(picture.BadgeAt(0)->image, badgeImage->Buffer());
	EXPECT_EQ(picture.BadgeAt(0)->position.y, 2);
	EXPECT_FALSE(picture.BadgeAt(1)->visible);
	EXPECT_EQ(picture.BadgeAt(2), nullptr);
	EXPECT_EQ(picture.BadgeAt(-1), nullptr);
	EXPECT_EQ(other.CountBadges(), 2);

	// The listed records are the picture's own.
	std::unique_ptr<VD_Message> value(picture.ValueForKey(kWidgetValueKey));
	VD_Message* listed = value->GetMessage(kStaticPictureBadgesKey);
	ASSERT_NE(listed, nullptr);
	EXPECT_EQ(listed->CountKeys(), 2);
	EXPECT_EQ(std::string(listed->GetString("0").Buffer()), PointerText(picture.BadgeAt(0)));
	EXPECT_EQ(std::string(listed->GetString("1").Buffer()), PointerText(picture.BadgeAt(1)));

	// Handing a picture's own state back to it keeps its badges intact.
	picture.SetFromMessage(value.get(), false, false);
	ASSERT_EQ(picture.CountBadges(), 2);
	EXPECT_EQ(picture.BadgeAt(0)->image, badgeImage->Buffer());

	VD_Message empty;
	empty.Set(kStaticPictureBadgesKey, std::make_unique<VD_Message>());
	picture.SetFromMessage(&empty, false, false);
	EXPECT_EQ(picture.CountBadges(), 0);
	std::unique_ptr<VD_Message> bare(picture.ValueForKey(kWidgetValueKey));
	EXPECT_FALSE(bare->HasKey(kStaticPictureBadgesKey));
	EXPECT_EQ(picture.ValueForKey("Other"), nullptr);
}

TEST_F(StaticPictureTest, VisibleBadgesAreDrawnFromTheImageCorner)
{
	auto image = MakeImage(16, 16, kImageColor);
	auto badgeImage = MakeImage(2, 2, kBadgeColor);
	auto* picture
	    = Add(new VD_StaticPicture(image->Buffer(), nullptr, VD_View::FOLLOW_LEFT), 100, 100);
	picture->SetSize(32, 20);
	picture->AddBadge(
	    std::make_unique<VD_PictureBadge>(VD_PictureBadge {badgeImage->Buffer(), {10, -2}, true}));
	picture->AddBadge(
	    std::make_unique<VD_PictureBadge>(VD_PictureBadge {badgeImage->Buffer(), {0, 4}, false}));
	picture->AddBadge(nullptr);
	EXPECT_EQ(picture->CountBadges(), 2);
	DrawAll();
	// The image sits at (8, 2): the first badge at (18, 0), the hidden one would be at (8, 6).
	EXPECT_TRUE(NearColor(PixelAt(118, 100), kBadgeColor, 2)) << Describe(PixelAt(118, 100));
	EXPECT_TRUE(NearColor(PixelAt(119, 101), kBadgeColor, 2));
	EXPECT_TRUE(NearColor(PixelAt(108, 106), kImageColor, 2));
}

TEST_F(StaticPictureTest, TheAlternateImageIsShownWhenInUse)
{
	auto image = MakeImage(16, 16, kImageColor);
	auto alt = MakeImage(16, 16, kAltColor);
	auto* picture
	    = Add(new VD_StaticPicture(image->Buffer(), nullptr, VD_View::FOLLOW_LEFT), 10, 10);
	picture->SetUseAlternate(true);
	DrawAll();
	EXPECT_TRUE(NearColor(PixelAt(12, 12), kImageColor, 2));
	picture->SetAlternateImage(alt->Buffer());
	picture->Redraw(false);
	EXPECT_TRUE(NearColor(PixelAt(12, 12), kAltColor, 2));
}

TEST_F(StaticPictureTest, ACopySharesImagesUnlessTheSourceKeepsItsOwn)
{
	auto image = MakeImage(8, 8, kImageColor);
	VD_StaticPicture source(
	    image->Buffer(), "Visible", VD_View::FOLLOW_LEFT, std::make_unique<FakeCaption>(30, 12));
	EXPECT_EQ(source.ToolTipDelay(), 0.0f);
	source.SetLinkAddress("file:///tmp/a");
	source.AddBadge(std::make_unique<VD_PictureBadge>());

	VD_StaticPicture shared(source);
	EXPECT_EQ(shared.Image(), image->Buffer());
	EXPECT_EQ(shared.CountBadges(), 0);
	EXPECT_STREQ(shared.LinkAddress().Buffer(), "file:///tmp/a");
	ASSERT_NE(shared.CaptionField(), nullptr);
	EXPECT_NE(shared.CaptionField(), source.CaptionField());
	EXPECT_EQ(shared.CaptionField(), shared.ChildAt(0));

	source.CopyImages();
	EXPECT_NE(source.Image(), image->Buffer());
	image->Fill(kAltColor);
	VD_StaticPicture copied(source);
	EXPECT_NE(copied.Image(), source.Image());
	const uint8_t* pixel = copied.Image()->data;
	VD_BaseImage expected;
	ASSERT_EQ(expected.Allocate(1, 1, 32), 0);
	expected.Fill(kImageColor);
	EXPECT_EQ(std::memcmp(pixel, expected.Pixels(), 4), 0);

	// A picture that keeps copies copies every image a message brings.
	auto later = MakeImage(8, 8, kAltColor);
	VD_Message state;
	state.SetPtr(kStaticPictureImageKey, later.get()->Buffer());
	copied.SetFromMessage(&state, false, false);
	EXPECT_NE(copied.Image(), later->Buffer());
	EXPECT_EQ(copied.Image()->width, 8);
}

TEST_F(StaticPictureTest, ChangesAreAnnouncedAndTheCaptionIsRelayed)
{
	auto image = MakeImage(8, 8, kImageColor);
	VD_StaticPicture picture(
	    image->Buffer(), nullptr, VD_View::FOLLOW_LEFT, std::make_unique<FakeCaption>(30, 12));
	ObserverLog log;
	picture.AddValueObserver(
	    ObserverLog::Record, kValueObserveNew | kValueObservePrior, kWidgetValueKey, &log);

	VD_Message state;
	state.Set(kStaticPictureLabelKey, "Name");
	picture.SetFromMessage(&state, false, false);
	EXPECT_TRUE(log.events.empty());
	picture.SetFromMessage(&state, false, true);
	// The caption's change is relayed, then the picture's own follows. The state message
	// holds no "WidgetValue" parameter, so observers get no will-change copy of it.
	EXPECT_EQ(log.events, (std::vector<std::string> {"did", "did"}));

	log.events.clear();
	VD_String text("Typed");
	picture.CaptionField()->SetValueFromObject(&text, false, true);
	EXPECT_EQ(log.events, (std::vector<std::string> {"did"}));
	log.events.clear();
	picture.CaptionField()->SetValueFromObject(&text, false, false);
	EXPECT_TRUE(log.events.empty());
	picture.RemoveValueObserver(ObserverLog::Record, kWidgetValueKey, &log);
}

TEST_F(StaticPictureTest, AClickOpensTheLinkAndPassesTheReleaseOn)
{
	std::vector<std::string> opened;
	vdp::SetDesktopOpener([&](const std::string& target) {
		opened.push_back(target);
		return true;
	});
	auto image = MakeImage(16, 16, kImageColor);
	auto* parent = Add(new ReleaseRecorder(), 0, 0);
	parent->SetSize(200, 200);
	auto* picture = new VD_StaticPicture(image->Buffer(), nullptr, VD_View::FOLLOW_LEFT);
	parent->AddChild(picture);
	picture->MoveTo(20, 20);

	Click({25, 25});
	EXPECT_TRUE(opened.empty());
	EXPECT_EQ(parent->releases, 1);

	picture->SetLinkAddress("https://example.org/");
	Click({25, 25});
	EXPECT_EQ(opened, (std::vector<std::string> {"https://example.org/"}));
	EXPECT_EQ(parent->releases, 2);
	vdp::SetDesktopOpener({});
}

TEST_F(StaticPictureTest, OnlyMessagesSetThePicture)
{
	auto image = MakeImage(8, 8, kImageColor);
	VD_StaticPicture picture(nullptr, nullptr, VD_View::FOLLOW_LEFT);
	VD_String text("123");
	picture.SetValueFromObject(&text, false, false);
	EXPECT_EQ(picture.Image(), nullptr);
	VD_Message state;
	state.SetPtr(kStaticPictureImageKey, image->Buffer());
	picture.SetAutoSize(true);
	picture.SetValueFromObject(&state, false, false);
	EXPECT_EQ(picture.Image(), image->Buffer());
	EXPECT_EQ(picture.Width(), 8);
	EXPECT_TRUE(picture.HasValueForKey(kWidgetValueKey));
	EXPECT_FALSE(picture.HasValueForKey("Other"));
}

} // namespace

namespace {

TEST_F(StaticPictureTest, ACaptionTextFieldShowsTheLabel)
{
	auto image = MakeImage(16, 16, kImageColor);
	VD_TextControlSettings settings;
	settings.text = "Layer";
	settings.editable = false;
	auto* picture = Add(
	    new VD_StaticPicture(image->Buffer(), nullptr, VD_View::FOLLOW_LEFT, settings), 10, 10);
	auto* field = static_cast<VD_TextControl*>(picture->CaptionField());
	ASSERT_NE(field, nullptr);
	EXPECT_TRUE(field->IsKindOf("VD_TextControl"));
	EXPECT_EQ(field->FollowFlags(), VD_View::FOLLOW_LEFT);
	const VD_Point preferred = field->PreferredSize();
	EXPECT_EQ(picture->Width(), preferred.x + 16 + 8);
	EXPECT_EQ(field->Frame().left, 20);

	VD_Message state;
	state.Set(kStaticPictureLabelKey, "Background");
	picture->SetFromMessage(&state, false, false);
	EXPECT_STREQ(field->Value(), "Background");
	std::unique_ptr<VD_Message> value(picture->ValueForKey(kWidgetValueKey));
	EXPECT_STREQ(value->GetString(kStaticPictureLabelKey).Buffer(), "Background");
	picture->SetHighlighted(true);
	EXPECT_TRUE(field->IsHighlighted());
	DrawAll();
}

} // namespace
