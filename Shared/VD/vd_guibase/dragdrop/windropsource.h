#pragma once

#include <cstdint>

#include "vd_platform/ole/vdp_com.h"

// Answers the drag loop's questions while a drag started from one of the program's windows
// runs: Escape cancels, the left button keeps the drag going, anything else drops.
class WinDropSource : public vdp::ComObject<vdp::IDropSource, vdp::InterfaceId::kDropSource> {
public:
	// E_INVALIDARG without an out pointer; else a new source with a count of 1.
	static vdp::HRESULT CreateDropSource(vdp::IDropSource** source);

	vdp::HRESULT QueryContinueDrag(bool escapePressed, uint32_t keyState) override;
	vdp::HRESULT GiveFeedback(uint32_t effect) override;

private:
	WinDropSource() = default;
	~WinDropSource() override = default;
};
