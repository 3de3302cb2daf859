#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

// A sample text in an installed font, in the colour new shapes are filled with, on a white or
// black ground chosen for contrast, framed. Scripts place it in their dialogs. The font is
// loaded for each drawing and not kept.
class VD_FontPreview : public VD_View {
public:
	VD_FontPreview(int32_t width, int32_t height);
	~VD_FontPreview() override;

	// Nothing is redrawn until Refresh or the dialog draws.
	void SetPreviewText(const char* text);
	void SetFontName(const char* name);
	const char* PreviewText() const { return fPreviewText.Buffer(); }
	const char* FontName() const { return fFontName.Buffer(); }

	void Draw() override;
	// Draws now and copies the view to the window.
	void UpdateScreen() override;
	using VD_View::UpdateScreen;

	// The fill colour of new shapes: the new-shape properties' own, else that of their second,
	// then first inherited style where one defines it; the default fill without properties.
	static rgb_color TextColor();
	// Opaque white behind a dark text colour, opaque black behind a light one.
	static rgb_color GroundFor(rgb_color text);
	// The text's pixel size in a view of that height: half of it, rounded up.
	static int32_t FontSizeFor(int32_t height);

private:
	VD_String fPreviewText;
	VD_String fFontName;
};
