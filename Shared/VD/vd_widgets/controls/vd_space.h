#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/widgets/vd_basewidget.h"

// An invisible spacer that a layout stretches to take up the spare length.
class VD_Space : public VD_BaseWidget {
public:
	VD_Space(int32_t width, int32_t height);
	VD_Space(const VD_Space& source);
	~VD_Space() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
};
