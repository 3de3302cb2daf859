#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Message;
class VD_Object;
struct VD_TextControlSettings;

// A small image drawn over a picture, at an offset from the picture's image corner. The image
// is borrowed.
struct VD_PictureBadge {
	VD_PixelBuffer* image = nullptr;
	VD_Point position;
	bool visible = true;
};

// Keys of a picture's state message.
extern const char* const kStaticPictureImageKey;
extern const char* const kStaticPictureAltImageKey;
extern const char* const kStaticPictureLabelKey;
extern const char* const kStaticPictureURLKey;
extern const char* const kStaticPictureBadgesKey;

// An image with an optional caption field beside, above or below it, badges drawn over it, a
// tool tip and a link address opened on a click. Tables clone a template picture per row and
// hand each clone its content as a state message whose images travel as pointer text.
class VD_StaticPicture : public VD_BaseWidget {
public:
	enum CaptionPosition : int32_t {
		kCaptionRight = 0,
		kCaptionLeft = 1,
		kCaptionBelow = 2,
		kCaptionAbove = 3,
	};

	// The image is borrowed. A tool tip shows at once. The caption field, when given, is any
	// widget whose value is its text (a text field); it becomes a child.
	VD_StaticPicture(VD_PixelBuffer* image, const char* toolTip, int32_t followFlags,
	    std::unique_ptr<VD_BaseWidget> caption = nullptr);
	// With a caption text field built from the settings.
	VD_StaticPicture(VD_PixelBuffer* image, const char* toolTip, int32_t followFlags,
	    const VD_TextControlSettings& caption);
	VD_StaticPicture(const VD_StaticPicture& source);
	~VD_StaticPicture() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetSize(int32_t width, int32_t height) override;
	void SetSizeQuietly(int32_t width, int32_t height) override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void Layout() override;
	void Relayout() override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void EnabledChanged(bool enabled) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void SetHighlighted(bool highlighted) override;
	void DrawContent(VD_Graphics* graphics) override;
	virtual void SizeToContent();
	// A table hands presses to a picture cell only when it takes them itself; otherwise a
	// picture stands for its caption.
	virtual bool WantsCellPresses() const { return false; }

	// A null message does nothing. Badge records named in the message are copied: the sender
	// keeps its own.
	void SetFromMessage(VD_Message* state, bool redraw, bool notify);
	// Clears the message first. The badge pointers listed stay the picture's.
	void WriteState(VD_Message* state) const;

	// The top-left corner at which the image is drawn.
	VD_Point ImageRect(const VD_PixelBuffer* image) const;
	void LayoutCaption();
	// From now on the images are kept as own copies.
	void CopyImages();
	void ClearBadges();
	// Takes the record; null is ignored.
	void AddBadge(std::unique_ptr<VD_PictureBadge> badge);
	// Not handed over; null outside 0 to count - 1.
	VD_PictureBadge* BadgeAt(int32_t index) const;
	int32_t CountBadges() const { return int32_t(fBadges.size()); }

	VD_PixelBuffer* Image() const { return fImage; }
	void SetImage(VD_PixelBuffer* image) { fImage = image; }
	VD_PixelBuffer* AlternateImage() const { return fAltImage; }
	void SetAlternateImage(VD_PixelBuffer* image) { fAltImage = image; }
	void SetUseAlternate(bool use) { fUseAlternate = use; }
	bool UsesAlternate() const { return fUseAlternate; }
	const VD_String& LinkAddress() const { return fLink; }
	void SetLinkAddress(const char* address) { fLink.Set(address != nullptr ? address : ""); }
	void SetAutoSize(bool on) { fAutoSize = on; }
	VD_BaseWidget* CaptionField() const { return fCaption; }
	int32_t CaptionPlacement() const { return fCaptionPosition; }
	void SetCaptionPosition(int32_t position) { fCaptionPosition = position; }
	void SetToolTipDelay(float seconds) { toolTipDelay = seconds; }
	float ToolTipDelay() const { return toolTipDelay; }

private:
	void _Init(VD_PixelBuffer* image, const char* toolTip);
	void _AttachCaption(VD_BaseWidget* caption);
	void _SizeInitially();
	VD_PixelBuffer* _ShownImage() const;
	VD_String _CaptionText() const;
	void _SetCaptionText(const char* text, bool redraw, bool notify);
	void _WriteState(VD_Message* state, VD_PixelBuffer* image, VD_PixelBuffer* altImage,
	    const VD_String& label, const VD_String& link) const;
	static void _CaptionValueRelay(
	    VD_Object* object, const char* key, void* context, VD_Message* change);

	VD_PixelBuffer* fImage = nullptr;
	VD_BaseImage fOwnImage;
	VD_String fLink;
	VD_PixelBuffer* fAltImage = nullptr;
	VD_BaseImage fOwnAltImage;
	bool fUseAlternate = false;
	bool fOwnCopies = false;
	VD_PixelBuffer* fPrevImage = nullptr;
	VD_PixelBuffer* fPrevAltImage = nullptr;
	VD_String fPrevLink;
	VD_String fPrevLabel;
	bool fAutoSize = false;
	VD_BaseWidget* fCaption = nullptr;
	int32_t fCaptionPosition = kCaptionRight;
	std::vector<std::unique_ptr<VD_PictureBadge>> fBadges;
};
