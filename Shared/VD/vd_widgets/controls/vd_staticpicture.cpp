#include "vd_widgets/controls/vd_staticpicture.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

const char* const kStaticPictureImageKey = "VD_StaticPictureImageKey";
const char* const kStaticPictureAltImageKey = "VD_StaticPictureAltImageKey";
const char* const kStaticPictureLabelKey = "VD_StaticPictureLabelKey";
const char* const kStaticPictureURLKey = "VD_StaticPictureURLKey";
const char* const kStaticPictureBadgesKey = "VD_StaticPictureBadgesKey";

namespace {

// Room between the image and its caption.
constexpr int32_t kCaptionGap = 4;

void _SetPointer(VD_Message* message, const char* key, const void* pointer)
{
	message->SetPtr(key, pointer);
}

template <typename T> T* _FindPointer(const VD_Message* message, const char* key, bool& found)
{
	void* pointer = nullptr;
	found = message->FindPointer(key, pointer);
	return static_cast<T*>(pointer);
}

} // namespace

VD_StaticPicture::VD_StaticPicture(VD_PixelBuffer* image, const char* toolTip, int32_t followFlags,
    std::unique_ptr<VD_BaseWidget> caption)
    : VD_BaseWidget(true, followFlags)
{
	_Init(image, toolTip);
	if (caption != nullptr)
		_AttachCaption(caption.release());
	_SizeInitially();
}

VD_StaticPicture::VD_StaticPicture(VD_PixelBuffer* image, const char* toolTip, int32_t followFlags,
    const VD_TextControlSettings& caption)
    : VD_BaseWidget(true, followFlags)
{
	_Init(image, toolTip);
	_AttachCaption(new VD_TextControl(caption, FOLLOW_LEFT | FOLLOW_TOP));
	_SizeInitially();
}

VD_StaticPicture::VD_StaticPicture(const VD_StaticPicture& source)
    : VD_BaseWidget(source)
    , fImage(source.fImage)
    , fLink(source.fLink)
    , fAltImage(source.fAltImage)
    , fUseAlternate(source.fUseAlternate)
    , fAutoSize(source.fAutoSize)
    , fCaptionPosition(source.fCaptionPosition)
{
	if (source.fOwnCopies) {
		// The source's copies stay its own; this picture keeps copies of them.
		if (source.fImage != nullptr) {
			fOwnImage.CopyFrom(*source.fImage);
			fImage = fOwnImage.Buffer();
		}
		if (source.fAltImage != nullptr) {
			fOwnAltImage.CopyFrom(*source.fAltImage);
			fAltImage = fOwnAltImage.Buffer();
		}
	}
	if (source.fCaption != nullptr && CountChildren() > 0
	    && ChildAt(0)->IsKindOf("VD_BaseWidget")) {
		fCaption = static_cast<VD_BaseWidget*>(ChildAt(0));
		fCaption->AddValueObserver(
		    _CaptionValueRelay, kValueObserveNew | kValueObservePrior, kWidgetValueKey, this);
	}
	fPrevImage = fImage;
	fPrevAltImage = fAltImage;
	fPrevLink = fLink;
	if (source.fOwnCopies)
		CopyImages();
}

VD_StaticPicture::~VD_StaticPicture()
{
	// The caption field itself goes with the view tree.
	if (fCaption != nullptr)
		fCaption->RemoveValueObserver(_CaptionValueRelay, kWidgetValueKey, this);
}

void VD_StaticPicture::_Init(VD_PixelBuffer* image, const char* toolTip)
{
	fImage = image;
	if (toolTip != nullptr && *toolTip != '\0') {
		SetToolTip(toolTip);
		toolTipDelay = 0.0f;
	}
}

void VD_StaticPicture::_AttachCaption(VD_BaseWidget* caption)
{
	fCaption = caption;
	AddChild(caption);
	caption->SetFollowFlags(FollowFlags());
	caption->AddValueObserver(
	    _CaptionValueRelay, kValueObserveNew | kValueObservePrior, kWidgetValueKey, this);
}

void VD_StaticPicture::_SizeInitially()
{
	if (fCaption != nullptr) {
		SizeToContent();
		LayoutCaption();
	} else if (fImage != nullptr) {
		SetSize(fImage->width, fImage->height);
	} else {
		SetSize(1, 1);
	}
	fPrevImage = fImage;
	fPrevAltImage = fAltImage;
	fPrevLink = fLink;
}

const char* VD_StaticPicture::ClassName() const
{
	return "VD_StaticPicture";
}

bool VD_StaticPicture::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_StaticPicture") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_StaticPicture::Clone() const
{
	return std::make_unique<VD_StaticPicture>(*this);
}

// #pragma mark - Geometry

VD_PixelBuffer* VD_StaticPicture::_ShownImage() const
{
	if (fUseAlternate && fAltImage != nullptr)
		return fAltImage;
	return fImage;
}

VD_Point VD_StaticPicture::ImageRect(const VD_PixelBuffer* image) const
{
	const int32_t w = image != nullptr ? image->width : 0;
	const int32_t h = image != nullptr ? image->height : 0;
	const int32_t right = Width() - 1;
	const int32_t bottom = Height() - 1;
	const VD_Rect widget(0, 0, right, bottom);
	VD_Rect candidate = widget;
	if (fCaption != nullptr) {
		const VD_Rect caption = fCaption->Frame();
		int32_t x = 0;
		int32_t y = 0;
		switch (fCaptionPosition) {
		case kCaptionAbove:
		case kCaptionBelow:
			y = fCaptionPosition == kCaptionAbove ? caption.bottom + kCaptionGap : 0;
			x = w < right + 1 ? (right + 1 - w) / 2 : 0;
			break;
		default:
			x = fCaptionPosition == kCaptionLeft ? caption.right + kCaptionGap : 0;
			y = h < bottom + 1 ? (bottom + 1 - h) / 2 : 0;
			break;
		}
		candidate.Set(x, y, x + w, y + h);
	}
	VD_Rect area = candidate;
	if (!widget.Intersect(area))
		return candidate.LeftTop();
	VD_Point corner = area.LeftTop();
	if (area.Width() > w)
		corner.x += (area.Width() - w) / 2;
	if (area.Height() > h)
		corner.y += (area.Height() - h) / 2;
	return corner;
}

void VD_StaticPicture::LayoutCaption()
{
	if (fCaption == nullptr)
		return;
	const VD_PixelBuffer* image = _ShownImage();
	if (image == nullptr) {
		fCaption->MoveTo(0, 0);
		fCaption->FrameChanged();
		return;
	}
	const VD_Rect frame = fCaption->Frame();
	const int32_t captionWidth = frame.right - frame.left;
	const int32_t captionHeight = frame.bottom - frame.top;
	int32_t a = 0;
	int32_t b = 0;
	switch (fCaptionPosition) {
	case kCaptionAbove:
	case kCaptionBelow:
		b = fCaptionPosition == kCaptionAbove ? 0 : image->height + kCaptionGap;
		a = captionWidth < image->width ? (image->width - captionWidth) / 2 : 0;
		break;
	default:
		a = fCaptionPosition == kCaptionLeft ? 0 : image->width + kCaptionGap;
		b = captionHeight < image->height ? ((Height() - 1) - captionHeight) / 2 : 0;
		break;
	}
	fCaption->MoveTo(a, b);
	fCaption->FrameChanged();
}

void VD_StaticPicture::SizeToContent()
{
	const VD_PixelBuffer* image = _ShownImage() != nullptr ? _ShownImage() : fImage;
	const int32_t w = image != nullptr ? image->width : 0;
	const int32_t h = image != nullptr ? image->height : 0;
	if (fCaption == nullptr) {
		if (image != nullptr)
			SetSize(w, h);
		else
			SetSize(1, 1);
		return;
	}
	const VD_Point preferred = fCaption->PreferredSize();
	int32_t width;
	int32_t height;
	if (fCaptionPosition == kCaptionAbove || fCaptionPosition == kCaptionBelow) {
		width = std::max(preferred.x + kCaptionGap, w);
		height = h + preferred.y + kCaptionGap;
	} else {
		width = preferred.x + w + 2 * kCaptionGap;
		height = std::max(preferred.y, h);
	}
	SetSizeQuietly(width, height);
	LayoutCaption();
}

void VD_StaticPicture::SetSize(int32_t width, int32_t height)
{
	VD_BaseWidget::SetSize(width, height);
	LayoutCaption();
}

void VD_StaticPicture::SetSizeQuietly(int32_t width, int32_t height)
{
	VD_BaseWidget::SetSizeQuietly(width, height);
	LayoutCaption();
}

void VD_StaticPicture::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_BaseWidget::Resized(oldSize, newSize);
	LayoutCaption();
}

void VD_StaticPicture::Layout()
{
	VD_BaseWidget::Layout();
	LayoutCaption();
}

void VD_StaticPicture::Relayout()
{
	VD_BaseWidget::Relayout();
	LayoutCaption();
}

// #pragma mark - Images and badges

void VD_StaticPicture::CopyImages()
{
	fOwnCopies = true;
	if (fImage != nullptr && fImage != fOwnImage.Buffer()) {
		fOwnImage.CopyFrom(*fImage);
		fImage = fOwnImage.Buffer();
	}
	if (fAltImage != nullptr && fAltImage != fOwnAltImage.Buffer()) {
		fOwnAltImage.CopyFrom(*fAltImage);
		fAltImage = fOwnAltImage.Buffer();
	}
}

void VD_StaticPicture::ClearBadges()
{
	fBadges.clear();
}

void VD_StaticPicture::AddBadge(std::unique_ptr<VD_PictureBadge> badge)
{
	if (badge != nullptr)
		fBadges.push_back(std::move(badge));
}

VD_PictureBadge* VD_StaticPicture::BadgeAt(int32_t index) const
{
	if (index < 0 || index >= CountBadges())
		return nullptr;
	return fBadges[size_t(index)].get();
}

// #pragma mark - Value

VD_String VD_StaticPicture::_CaptionText() const
{
	VD_String text;
	if (fCaption == nullptr)
		return text;
	std::unique_ptr<VD_Message> value(fCaption->ValueForKey(kWidgetValueKey));
	if (value != nullptr)
		value->FindString(kWidgetValueKey, text);
	return text;
}

void VD_StaticPicture::_SetCaptionText(const char* text, bool redraw, bool notify)
{
	VD_String value(text);
	fCaption->SetValueFromObject(&value, redraw, notify);
}

void VD_StaticPicture::SetFromMessage(VD_Message* state, bool redraw, bool notify)
{
	if (state == nullptr)
		return;
	fPrevImage = fImage;
	fPrevAltImage = fAltImage;
	fPrevLink = fLink;
	fPrevLabel = _CaptionText();
	const bool notified = _BeginValueChange(notify);

	bool found = false;
	VD_PixelBuffer* image = _FindPointer<VD_PixelBuffer>(state, kStaticPictureImageKey, found);
	if (found)
		fImage = image;
	image = _FindPointer<VD_PixelBuffer>(state, kStaticPictureAltImageKey, found);
	if (found)
		fAltImage = image;
	if (fCaption != nullptr) {
		VD_String label;
		state->FindString(kStaticPictureLabelKey, label);
		_SetCaptionText(label.Buffer(), redraw, notify);
	}
	VD_String link;
	if (state->FindString(kStaticPictureURLKey, link))
		fLink = link;

	// The sender keeps its records (it may hand the same message to many pictures, or free
	// them afterwards); each picture holds copies. The copies are made before the old records
	// go, since a picture's own state message names those.
	std::vector<std::unique_ptr<VD_PictureBadge>> copies;
	if (VD_Message* badges = state->GetMessage(kStaticPictureBadgesKey)) {
		for (int32_t i = 0; i < badges->CountKeys(); i++) {
			auto* badge = _FindPointer<VD_PictureBadge>(badges, badges->GetKeyName(i), found);
			if (badge != nullptr)
				copies.push_back(std::make_unique<VD_PictureBadge>(*badge));
		}
	}
	fBadges = std::move(copies);

	if (fAutoSize)
		SizeToContent();
	if (fOwnCopies) {
		// New pointers from the message are copied again; copies already held stay.
		CopyImages();
	}
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_StaticPicture::_WriteState(VD_Message* state, VD_PixelBuffer* image,
    VD_PixelBuffer* altImage, const VD_String& label, const VD_String& link) const
{
	_SetPointer(state, kStaticPictureImageKey, image);
	_SetPointer(state, kStaticPictureAltImageKey, altImage);
	if (fCaption != nullptr)
		state->Set(kStaticPictureLabelKey, label.Buffer());
	state->Set(kStaticPictureURLKey, link.Buffer());
	if (!fBadges.empty()) {
		auto badges = std::make_unique<VD_Message>();
		char name[24];
		for (size_t i = 0; i < fBadges.size(); i++) {
			snprintf(name, sizeof(name), "%zu", i);
			_SetPointer(badges.get(), name, fBadges[i].get());
		}
		state->Set(kStaticPictureBadgesKey, std::move(badges));
	}
}

void VD_StaticPicture::WriteState(VD_Message* state) const
{
	if (state == nullptr)
		return;
	state->ClearKeys();
	_WriteState(state, fImage, fAltImage, _CaptionText(), fLink);
}

bool VD_StaticPicture::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_StaticPicture::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	_WriteState(message, fImage, fAltImage, _CaptionText(), fLink);
	return message;
}

VD_Message* VD_StaticPicture::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	VD_String label = fPrevLabel;
	if (fCaption != nullptr) {
		std::unique_ptr<VD_Message> prior(fCaption->PriorValueForKey(kWidgetValueKey));
		if (prior != nullptr)
			prior->FindString(kWidgetValueKey, label);
	}
	auto* message = new VD_Message();
	_WriteState(message, fPrevImage, fPrevAltImage, label, fPrevLink);
	return message;
}

void VD_StaticPicture::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object != nullptr && object->IsKindOf("VD_Message"))
		SetFromMessage(static_cast<VD_Message*>(object), redraw, notify);
}

void VD_StaticPicture::_CaptionValueRelay(
    VD_Object* object, const char*, void* context, VD_Message* change)
{
	auto* picture = static_cast<VD_StaticPicture*>(context);
	if (change == nullptr)
		return;
	VD_String kind;
	change->FindString(kValueChangeKindKey, kind);
	if (strcmp(kind.Buffer(), kValueChangeKindGone) == 0) {
		object->RemoveValueObserver(_CaptionValueRelay, kWidgetValueKey, context);
		if (picture->fCaption == object)
			picture->fCaption = nullptr;
		return;
	}
	if (!picture->HasValueObservers(kWidgetValueKey))
		return;
	if (change->GetBool(kValueChangeIsPriorKey))
		picture->NotifyValueWillChange(kWidgetValueKey);
	else
		picture->NotifyValueChanged(kWidgetValueKey);
}

// #pragma mark - Events and drawing

void VD_StaticPicture::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (!fLink.IsEmpty())
		ShellOpenPath(fLink.Buffer());
	VD_BaseWidget::MouseUp(point, button, modifiers, event);
}

void VD_StaticPicture::EnabledChanged(bool enabled)
{
	VD_BaseWidget::EnabledChanged(enabled);
	if (fCaption != nullptr)
		fCaption->EnabledChanged(enabled);
}

void VD_StaticPicture::SetHighlighted(bool highlighted)
{
	VD_BaseWidget::SetHighlighted(highlighted);
	if (fCaption != nullptr)
		fCaption->SetHighlighted(highlighted);
}

void VD_StaticPicture::DrawContent(VD_Graphics* graphics)
{
	VD_PixelBuffer* image = _ShownImage();
	if (image == nullptr)
		return;
	const VD_Point corner = ImageRect(image);
	graphics->CompositeImage(image, float(corner.x), float(corner.y), false);
	for (const auto& badge : fBadges) {
		if (badge->image == nullptr || !badge->visible)
			continue;
		graphics->CompositeImage(badge->image, float(corner.x + badge->position.x),
		    float(corner.y + badge->position.y), false);
	}
}
