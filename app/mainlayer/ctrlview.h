#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_view.h"

// The bar of the tool-options row and of the bottom row: a background with one border line,
// along its bottom edge or its top edge.
class CtrlView : public VD_View {
public:
	CtrlView(int32_t width, int32_t height, int32_t followFlags, bool borderAtBottom,
	    bool offersResetMenu);
	~CtrlView() override;

	const char* ClassName() const override;
	void Draw() override;
	// The bar keeps the size the main layer gives it; only its controls lay out.
	void Layout() override;

	bool BorderAtBottom() const { return fBorderAtBottom; }
	bool OffersResetMenu() const { return fOffersResetMenu; }

private:
	bool fBorderAtBottom;
	bool fOffersResetMenu;
};
