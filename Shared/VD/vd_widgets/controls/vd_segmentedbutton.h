#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// A row of segments in one rounded button, each showing an image or a label; one segment (by
// index) is the value. A release on another segment selects it and sends the message. The label
// of a segment is also its tool tip.
class VD_SegmentedButton : public VD_BaseWidget {
public:
	static constexpr int32_t kMaxSegments = 64;

	explicit VD_SegmentedButton(int32_t message);
	VD_SegmentedButton(const VD_SegmentedButton& source);
	~VD_SegmentedButton() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	// The image description is copied, its pixels borrowed: they must outlive the control. A
	// segment beyond the capacity is not added.
	void AddSegment(const VD_PixelBuffer& image, const char* label);
	// Widths from the contents; the size becomes their sum by the segment height.
	void Relayout() override;
	int32_t Value() const { return fValue; }
	// Not limited to the segments: an index without a segment highlights nothing.
	void SetValue(int32_t index, bool redraw, bool notify);
	void SetSegmentEnabled(int32_t index, bool on);
	// The segment under the x of the point, -1 beyond the last; with any false a disabled
	// segment also gives -1.
	int32_t SegmentAt(VD_Point point, bool any) const;

	int32_t CountSegments() const { return fCount; }
	int32_t SegmentWidth(int32_t index) const;
	const VD_String& SegmentLabel(int32_t index) const { return fLabels[size_t(index)]; }
	int32_t HotSegment() const { return fHot; }
	int32_t Message() const { return fMessage; }

private:
	// The left end of the segment: the sum of the widths before it.
	int32_t _SegmentLeft(int32_t index) const;
	bool _Inside(VD_Point point) const;

	int32_t fValue = 0;
	int32_t fHot = -1;
	int32_t fPrevValue = 0;
	int32_t fCount = 0;
	std::array<int32_t, kMaxSegments> fWidths {};
	std::array<VD_String, kMaxSegments> fLabels;
	std::array<VD_PixelBuffer, kMaxSegments> fImages {};
	std::array<bool, kMaxSegments> fEnabled;
	int32_t fMessage = 0;
	bool fMouseInside = false;
};
