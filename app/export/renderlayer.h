#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_layer.h"

class KovoDoc;
class RenderView;
class VD_PopupMenu;
class VD_ShortButton;
class VD_Slider;
class VD_StaticText;
class VD_TextControl;

// The Render window's only layer: the view, framed, above a row of controls (Render Cache, Save
// As, Sample GIF Colors on the left; the zoom label, slider, field, "%" and Restore Defaults on
// the right). The controls' messages go to the window.
class RenderLayer : public VD_Layer {
public:
	static constexpr int32_t kCopy = 4802;
	static constexpr int32_t kZoomSlider = 4803;
	static constexpr int32_t kRestoreDefaults = 4804;
	static constexpr int32_t kZoomField = 4805;
	static constexpr int32_t kRenderCache = 4806;
	static constexpr int32_t kSampleGifColors = 4807;
	static constexpr int32_t kFirstSaveAs = 4850;
	static constexpr int32_t kSaveFormats = 6;
	// The extension of Save As format n (0 to 5).
	static const char* SaveExtension(int32_t n);

	// Grows to the controls' minimum width when narrower; minimumWidth receives it.
	RenderLayer(KovoDoc* document, bool render, int32_t width, int32_t height,
	    int32_t& minimumWidth);
	~RenderLayer() override;

	// Escape closes the window.
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawViews() override;

	// The view's zoom becomes the slider's value / 100; the field shows the value.
	void ApplyZoom();
	// Slider and field to the value (10 to 400), without applying it.
	void ShowZoomValue(int32_t percent);
	// The field's integer clamped to 10..400, written back to field and slider, then applied.
	void ApplyZoomField();
	// The controls a finished render enables.
	void EnableActions();

	RenderView* View() const { return fView; }
	VD_Slider* ZoomSlider() const { return fSlider; }
	VD_TextControl* ZoomField() const { return fField; }
	VD_ShortButton* RenderCacheButton() const { return fCacheButton; }
	VD_ShortButton* SampleButton() const { return fSampleButton; }
	VD_PopupMenu* SaveAsMenu() const { return fSaveAs; }

private:
	RenderView* fView = nullptr;
	VD_ShortButton* fCacheButton = nullptr;
	VD_PopupMenu* fSaveAs = nullptr;
	VD_ShortButton* fSampleButton = nullptr;
	VD_ShortButton* fDefaultsButton = nullptr;
	VD_StaticText* fPercent = nullptr;
	VD_TextControl* fField = nullptr;
	VD_Slider* fSlider = nullptr;
	VD_StaticText* fZoomLabel = nullptr;
};
