#pragma once

#include <cstdint>

#include "lib_kovo/styles/styledlog.h"

class VD_Button;
class VD_Path;
class VD_RadioButton;

// The base of the image textures' settings: a button that chooses the picture file and shows its
// name, and the two fill modes, Tile and another; the derived dialogs add their own controls.
class TextureDlog : public StyleDlog {
public:
	// The controls' messages.
	static constexpr int32_t kSelectImage = -454;
	static constexpr int32_t kTile = -455;
	static constexpr int32_t kOtherMode = -456;

	// The localisation keys of the dialog's title and controls.
	struct Labels {
		const char* title;
		const char* select;
		const char* fillMode;
		const char* tile;
		const char* otherMode;
	};

	void BuildWidgets(VD_LayoutView* layout) override;
	bool OnValidate() override { return true; }
	void HandleMessage(VD_Message* message) override;

	// Null before BuildWidgets.
	VD_Button* SelectButton() const { return fSelect; }
	VD_RadioButton* TileButton() const { return fTileButton; }
	VD_RadioButton* OtherModeButton() const { return fOtherButton; }

protected:
	TextureDlog(const Labels& labels, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth, K_ShapeStyle* workingCopy);

	// The file's name on the select button, once there is a file.
	void _ShowFileName(const VD_Path& path);
	void _ShowFillMode(bool tile);
	// The fill mode the buttons choose; fillMode stays before they are built.
	void _StoreFillMode(int32_t& fillMode, int32_t tile, int32_t other) const;

	// The derived dialog's controls below the fill modes.
	virtual void _AddOptions(VD_LayoutView*) { }
	// The file patterns the chooser offers.
	virtual VD_String _FilePatterns() const;
	// The chosen file becomes the working copy's; its old picture goes.
	virtual void _SetFile(const char* path) = 0;

private:
	Labels fLabels;
	VD_Button* fSelect = nullptr;
	VD_RadioButton* fTileButton = nullptr;
	VD_RadioButton* fOtherButton = nullptr;
};
