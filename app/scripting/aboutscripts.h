#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class ScriptManager;
class VD_Font;
class VD_ScrollingView;
class VD_Wnd;

// The list of the loaded tool and menu scripts: for each its name, version, creator and
// description, under the heading of its group or category. It draws everything itself from the
// manager's lists each time it draws; its height is fixed when it is made.
class AboutScriptsView : public VD_View {
public:
	AboutScriptsView(ScriptManager& manager, int32_t width);
	~AboutScriptsView() override;

	void Draw() override;

	// Three text lines for each script, spacer and 16 more, and two headings.
	static int32_t ListHeight(int32_t menuScripts, int32_t toolEntries);

	// The fonts the list uses, from the interface's fonts.
	static VD_Font* HeadingFont();
	static VD_Font* TextFont();
	static VD_Font* LabelFont();

private:
	ScriptManager& fManager;
};

// The modal "Installed Scripts" dialog: the list in a scrolling view and an OK button that
// Return and Escape both press.
class AboutScripts : public VD_Dialog {
public:
	AboutScripts(VD_Wnd* parent, ScriptManager& manager);
	~AboutScripts() override;

	VD_ScrollingView* ScrollingView() const { return fScrollingView; }

private:
	VD_ScrollingView* fScrollingView = nullptr;
};
