#pragma once

#include <cstddef>
#include <cstdint>

#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/support/widget_fixture.h"

// The main layer 1000 x 700 in a window of its own on the fake window system, with the status
// bar at the bottom and the bottom bar shown. Layer is MainLayer or a test's own kind of it.
template <typename Layer> class MainLayerWindowFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		KovoModelState& state = KovoModelState::Instance();
		fSavedTop = state.topStatusBar;
		fSavedShow = state.showPlayControlsAndViewSettings;
		state.topStatusBar = false;
		state.showPlayControlsAndViewSettings = true;
		fMainWindow = new VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr);
		fMain = new Layer(VD_Rect(0, 0, 999, 699));
		fMainWindow->AddLayer(fMain, false, false, false);
		fMainWindow->Show();
		Pump();
	}
	void TearDown() override
	{
		fMain->ClearDocument();
		fMainWindow->Close();
		Pump();
		KovoModelState& state = KovoModelState::Instance();
		state.topStatusBar = fSavedTop;
		state.showPlayControlsAndViewSettings = fSavedShow;
		WidgetFixture::TearDown();
	}

	// A pixel of the main layer's image, in the layer's coordinates.
	rgb_color MainPixel(VD_Point at)
	{
		VD_PixelBuffer* image = fMain->Image().Buffer();
		image->EnsureRowBytes();
		const uint8_t* p = image->data + ptrdiff_t(at.y) * image->rowBytes + ptrdiff_t(at.x) * 4;
		return rgb_color {p[2], p[1], p[0], 255};
	}

	VD_Wnd* fMainWindow = nullptr;
	Layer* fMain = nullptr;
	bool fSavedTop = false;
	bool fSavedShow = true;
};
