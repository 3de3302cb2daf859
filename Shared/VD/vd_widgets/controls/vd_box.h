#pragma once

#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// A titled group box around one child view: a rounded gradient body whose outline is broken
// behind the title. With exactly one child the box lays it out inside its margins.
class VD_Box : public VD_BaseWidget {
public:
	static constexpr int32_t kMargin = 8;

	explicit VD_Box(const char* title);
	VD_Box(const VD_Box& source);
	~VD_Box() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	VD_Point PreferredSize() override;
	void Layout() override;
	void Relayout() override;
	void DrawContent(VD_Graphics* graphics) override;

	const VD_String& Title() const { return fTitle; }

private:
	int32_t _Ascent() const;

	VD_String fTitle;
};
