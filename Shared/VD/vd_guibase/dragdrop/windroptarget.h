#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_point.h"
#include "vd_platform/ole/vdp_com.h"

class VD_Wnd;

// The drop target of a window with drop handlers: fills the process-wide drag description,
// hands the drag to the window's drag operations with the point in client layout units and the
// framework's modifier bits, and turns the window's effect bits into drop effects.
class WinDropTarget : public vdp::ComObject<vdp::IDropTarget, vdp::InterfaceId::kDropTarget> {
public:
	// Count 1; the window is not owned.
	explicit WinDropTarget(VD_Wnd* window);

	vdp::HRESULT DragEnter(
	    vdp::IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect) override;
	vdp::HRESULT DragOver(uint32_t keyState, int32_t x, int32_t y, uint32_t* effect) override;
	vdp::HRESULT DragLeave() override;
	vdp::HRESULT Drop(
	    vdp::IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect) override;

	// Drop effects into effect bits, and effect bits (8 counting as move) into one drop effect.
	static int32_t EffectBits(uint32_t dropEffects);
	static uint32_t DropEffect(int32_t effectBits);
	static int32_t ModifierBits(uint32_t keyState);
	// Fills the process-wide description from the data object and the allowed drop effects.
	static void FillDragDescription(vdp::IDataObject* data, uint32_t allowedEffects);

private:
	~WinDropTarget() override;
	VD_Point _ClientPoint(int32_t screenX, int32_t screenY) const;
	void _Answer(int32_t effectBits, uint32_t* effect);

	VD_Wnd* fWindow;
};
