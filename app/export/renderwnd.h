#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_guibase/shell/vd_wnd.h"

class KovoDoc;
class RenderLayer;
class RenderView;

// The render window: renders the document's current frame on its view's worker while it runs
// modally, then stays open as an ordinary window from which the frame is saved in six formats,
// copied, kept in the render cache or sampled into the document's GIF palette.
class RenderWnd : public VD_Wnd {
public:
	static constexpr int32_t kCompletionTimer = -1005;
	static constexpr int32_t kSaveAsFirst = 4850;
	static constexpr int32_t kSaveAsLast = 4855;
	static constexpr int32_t kMinimumHeight = 100;

	// render: full quality (Render) or quick (Preview); owner: the main window, or null.
	RenderWnd(KovoDoc* document, bool render, VD_Wnd* owner);
	~RenderWnd() override;

	const char* ClassName() const override;
	void HandleMessage(VD_Message* message) override;
	void Show() override;
	bool CanClose() override;
	// The main window forgets the window.
	void WindowDestroyed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;

	// The document's size plus the margins, within the owner's work area.
	void SizeToDocument();
	// The zoom shown in the slider and field and given to the view.
	void ShowZoom(float zoom);
	// Writes the frame (laid over the background for formats without alpha); 0 or the writer's
	// error.
	[[nodiscard]] int32_t SaveFrame(const char* path);
	// The palette text of the frame: "count|r|g|b|x|...".
	VD_String PaletteText();
	// Records and brings back the size, zoom and pan for the next window on the same document.
	void StoreViewState();
	void RestoreViewState();
	// The recorded state no longer applies (its document closed); HasViewState answers whether
	// one is recorded.
	static void ForgetViewState();
	static bool HasViewState();

	KovoDoc* Document() const { return fDocument; }
	RenderLayer* Layer() const { return fLayer; }
	RenderView* View() const;
	bool IsFinished() const { return fFinished; }
	const VD_Path& LastCacheFile() const { return fLastCacheFile; }
	int32_t CompletionTimer() const { return fTimer; }

private:
	void _Complete();
	void _SaveAs(VD_Message* message);
	void _RevealCache();
	void _SampleGifColors();
	void _Copy();

	KovoDoc* fDocument;
	bool fRender;
	bool fFinished = false;
	bool fShown = false;
	bool fHadLocation = false;
	RenderLayer* fLayer = nullptr;
	int32_t fTimer = 0;
	VD_Path fLastCacheFile;
	VD_Point fMinimumSize;
	VD_Wnd* fOwner;
};
