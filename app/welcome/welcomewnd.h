#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

class VD_Graphics;
struct VD_PixelBuffer;

// The welcome window's only layer: the welcome picture, which carries all the artwork and the
// labels, with the version line drawn over it, and the fixed areas a click tests. The four link
// areas open the tutorial manual or a product web page and leave the window open; the strip below
// them switches the welcome window off for later starts and closes; anything else closes.
class WelcomeLayer : public VD_Layer {
public:
	enum class Action { kManual, kForum, kSocial, kContent, kDoNotShow, kClose };
	static constexpr int32_t kClosedResult = -1007;

	WelcomeLayer();
	~WelcomeLayer() override;

	const char* ClassName() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseDownOutside(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawViews() override;

	// Ends the window's modal run with kClosedResult unless it has ended already.
	void CloseWindow();

	// What a click at the point (layer coordinates) does.
	static Action ActionAt(VD_Point point);
	// The picture's name for the interface locale: "welcome/vantor/welcome.EN" in English.
	static VD_String PictureName();
	// The line drawn over the picture.
	static const char* VersionLine();
	// Draws the text in black, centred on x = 102 of the layer of the bounds given.
	static void DrawVersionLine(VD_Graphics* graphics, const VD_Rect& bounds, const char* text);
	// The tutorial manual below the "Vantor" folder of the support folder: in the language's
	// folder of "Manuals", else in "English".
	static VD_Path TutorialManualPath(const VD_Path& supportFolder, const char* languageName);

private:
	VD_PixelBuffer* fPicture = nullptr;
};

// A borderless pop-up over its owner, sized to the welcome picture and centred on the owner's
// screen.
class WelcomeWnd : public VD_Wnd {
public:
	explicit WelcomeWnd(VD_Wnd* owner);
	~WelcomeWnd() override;

	WelcomeLayer* Layer() const { return fLayer; }

private:
	WelcomeLayer* fLayer = nullptr;
};

// Builds the welcome window over the owner and runs it modally; the window is gone when it
// answers (-1007, or -1 when no window could be made).
int32_t ShowWelcomeWindow(VD_Wnd* owner);
