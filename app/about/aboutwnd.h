#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

class VD_Graphics;
struct VD_PixelBuffer;

// The About window's content: the splash picture with the version line and, over a part of it,
// the credits scrolling upwards endlessly. A click or a key closes the window; the splash form
// also closes by itself once its time is up, so a start never waits on a person.
class AboutLayer : public VD_Layer {
public:
	// The timer's message to the layer, every 0.04 s.
	static constexpr int32_t kCreditsTick = -1004;
	static constexpr float kCreditsTickSeconds = 0.04f;
	// How long the splash form stays before it closes itself.
	static constexpr float kSplashSeconds = 1.5f;
	static constexpr int32_t kClosedResult = -1007;
	static constexpr uint32_t kTextColour = 0xFFDCDCDC;
	static constexpr uint32_t kShadowColour = 0xFF000000;

	// The credits are read from the file given; a missing file leaves them empty.
	AboutLayer(bool splash, const VD_Path& creditsFile);
	~AboutLayer() override;

	const char* ClassName() const override;
	void HandleMessage(VD_Message* message) override;
	void AttachToWindow() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseDownOutside(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawViews() override;

	// One tick of the scrolling: the credits drawn, the layer copied to the screen, the scroll
	// moved on by one and started again once every line has left the top.
	void CreditsTick();
	// Draws the credits at the present scroll into the credits image and onto the graphics.
	void RenderCredits(VD_Graphics* graphics);
	// Places the credits area in a layer of the size given and makes the credits image its size.
	void SetUpCreditsArea(int32_t width, int32_t height);
	// Stops the timers and ends the window's modal run with kClosedResult.
	void CloseWindow();

	const std::vector<VD_String>& Credits() const { return fCredits; }
	int32_t Scroll() const { return fScroll; }
	void SetScroll(int32_t scroll) { fScroll = scroll; }
	VD_Rect CreditsArea() const { return fCreditsArea; }
	VD_BaseImage& CreditsImage() { return fCreditsImage; }
	bool IsSplash() const { return fSplash; }
	bool TimerRunning() const { return fTimer != 0; }

	// The version line drawn over the picture.
	static const char* VersionLine();
	// "thisapp_credits.txt" in the folder "Text" of the program's resources.
	static VD_Path DefaultCreditsFile();
	// The lines of the file, white space trimmed at both ends (ASCII only: a byte with the high
	// bit set ends the trimming on its side), empty lines kept; none for a missing file.
	static std::vector<VD_String> ReadCredits(const VD_Path& file);
	// Where each line starts below the first one's top, for a line height: an empty line right
	// after a non-empty one takes no room.
	static std::vector<int32_t> CreditLineOffsets(
	    const std::vector<VD_String>& lines, int32_t lineHeight);
	// Whether the line is a title (it begins with "."; the dot is not shown).
	static bool IsCreditTitle(const VD_String& line);
	// The part of a layer of the size given where the credits scroll.
	static VD_Rect CreditsAreaFor(int32_t width, int32_t height);

private:
	void _StopTimers();

	bool fSplash;
	int32_t fTimer = 0;
	int32_t fSplashTimer = 0;
	VD_PixelBuffer* fPicture = nullptr;
	std::vector<VD_String> fCredits;
	int32_t fScroll = 0;
	VD_Rect fCreditsArea;
	VD_BaseImage fCreditsImage;
};

// The borderless window around the layer, sized to the splash picture and centred on the screen.
class AboutWnd : public VD_Wnd {
public:
	AboutWnd(VD_Wnd* owner, bool splash, const VD_Path& creditsFile);
	~AboutWnd() override;

	AboutLayer* Layer() const { return fLayer; }

	// The splash picture's name.
	static const char* PictureName();

private:
	AboutLayer* fLayer = nullptr;
};

// Runs the About window modally over the owner until a click or a key; answers the result (-1007),
// -1 when no window could be made.
int32_t OpenAboutWindow(VD_Wnd* owner);
// Runs the start's splash: the same window, closing by itself after kSplashSeconds of the window
// timers' clock, sooner on a click or a key.
int32_t RunStartupSplash(VD_Wnd* owner);
// Either form with the credits file given; the window is gone when it answers.
int32_t RunAboutWindow(VD_Wnd* owner, bool splash, const VD_Path& creditsFile);
