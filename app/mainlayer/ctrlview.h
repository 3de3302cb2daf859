#pragma once

#include <cstdint>
#include <memory>

#include "vd_guibase/views/vd_view.h"

class VD_Menu;

// The bar of the tool-options row and of the bottom row: a gradient with two border lines,
// along its bottom edge or its top edge. The tool-options bar offers the Reset Tool menu on the
// current tool's icon.
class CtrlView : public VD_View {
public:
	// The Reset Tool menu's commands.
	static constexpr int32_t kResetToolCommand = 3012;
	static constexpr int32_t kResetAllToolsCommand = 3013;

	CtrlView(int32_t width, int32_t height, int32_t followFlags, bool borderAtBottom,
	    bool offersResetMenu);
	~CtrlView() override;

	const char* ClassName() const override;
	void Draw() override;
	// The bar keeps the size the main layer gives it; only its controls lay out.
	void Layout() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;

	bool BorderAtBottom() const { return fBorderAtBottom; }
	bool OffersResetMenu() const { return fOffersResetMenu; }
	// The Reset Tool menu of the latest press on the tool's icon; null before one.
	VD_Menu* ResetMenu() const { return fResetMenu.get(); }

private:
	bool fBorderAtBottom;
	bool fOffersResetMenu;
	std::unique_ptr<VD_Menu> fResetMenu;
};
