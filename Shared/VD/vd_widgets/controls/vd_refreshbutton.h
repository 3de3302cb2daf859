#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/widgets/vd_animatedwidget.h"

struct VD_PixelBuffer;

// A clickable image that cycles through twelve frame images while it animates and sends its
// message when released inside.
class VD_RefreshButton : public VD_AnimatedWidget {
public:
	static constexpr int32_t kFrames = 12;
	static constexpr int32_t kDefaultMessage = 14021;

	VD_RefreshButton();
	VD_RefreshButton(const VD_RefreshButton& source);
	~VD_RefreshButton() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	// A VD_Number, the "%d" of a VD_String or of a VD_Message's kWidgetValueKey; anything else
	// shows frame 0.
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	// The index is clamped to 0..11.
	void SetFrame(int32_t index, bool redraw, bool notify);
	int32_t Frame() const { return fFrame; }
	int32_t PreviousFrame() const { return fPreviousFrame; }
	VD_PixelBuffer* FrameImage(int32_t index) const { return fImages[index]; }

	// When cleared, the button is invisible while idle unless highlighted.
	bool drawWhenStopped = true;
	// Sent when clicked; 0 sends nothing.
	int32_t message = kDefaultMessage;

private:
	void _LoadFrames();

	VD_PixelBuffer* fImages[kFrames] = {};
	float fStepInterval = 1000.0f / 24.0f;
	float fLastStep = 0.0f;
	int32_t fFrame = 0;
	int32_t fPreviousFrame = 0;
};
