// The render window: opening, completion, saving, copying, the cache and the GIF palette.
#include "export/renderwnd.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "export/rendercache.h"
#include "export/renderlayer.h"
#include "export/renderview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_media/pictures/vd_imageconversion.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_dialog.h"

namespace {

constexpr int32_t kRenderWndMaxSize = 8192;
constexpr float kRenderWndTimerSeconds = 0.1f;

// The size, zoom and pan the last render window had, for the next one on the same document.
struct RenderWndState {
	bool valid = false;
	int32_t contentWidth = 0;
	int32_t contentHeight = 0;
	float zoom = 1.0f;
	VD_Point pan;
	const KovoDoc* document = nullptr;
	int32_t documentWidth = 0;
	int32_t documentHeight = 0;
};

RenderWndState& RenderWndMemory()
{
	static RenderWndState state;
	return state;
}

// The frame laid over the background, for formats and uses without alpha; false without memory.
bool RenderWndFlatten(RenderView& view, rgb_color background, VD_BaseImage& flat)
{
	std::lock_guard lock(view.FrameLock());
	VD_BaseImage& frame = view.FrameImage();
	if (!frame.HasPixels() || flat.Allocate(frame.Width(), frame.Height(), frame.Depth()) != 0)
		return false;
	flat.Fill(background);
	frame.Buffer()->CompositeOnto(*flat.Buffer(), 0, 0, true);
	return true;
}

} // namespace

RenderWnd::RenderWnd(KovoDoc* document, bool render, VD_Wnd* owner)
    : VD_Wnd(Localize("/Windows/Render/Render=Render..."), VD_Rect(32, 32, 287, 159), true, 0, owner)
    , fDocument(document)
    , fRender(render)
    , fOwner(owner)
{
	SetLocationName("RenderWnd");
	SetShapeName("RenderWnd");
	if (VD_App* app = VD_App::Instance())
		fHadLocation = app->GetPrefs().HasKey("RenderWnd_location");
	if (!fRender)
		SetTitle(Localize("/Windows/Render/Preview=Preview..."));
	SizeToDocument();
	const VD_Rect client = GetClientFrame();
	int32_t minimumWidth = 0;
	fLayer = new RenderLayer(document, render, client.Width(), client.Height(), minimumWidth);
	fMinimumSize = VD_Point(minimumWidth, kMinimumHeight);
	SetContentSize(fLayer->Bounds().Width(), fLayer->Bounds().Height());
	AddLayer(fLayer, false, false, false);
	if (!fHadLocation)
		CenterOnScreen(false);
}

RenderWnd::~RenderWnd()
{
	if (RenderView* view = View())
		view->StopRender();
}

const char* RenderWnd::ClassName() const
{
	return "RenderWnd";
}

RenderView* RenderWnd::View() const
{
	return fLayer != nullptr ? fLayer->View() : nullptr;
}

// #pragma mark - Geometry

void RenderWnd::SizeToDocument()
{
	if (fDocument == nullptr)
		return;
	const int32_t wantedWidth = fDocument->Width() + 16;
	const int32_t wantedHeight = std::max(fDocument->Height() + 48, 100);
	VD_Rect area = ScreenWorkArea();
	MonitorInfo monitor;
	if (GetMonitorWorkArea(fOwner, monitor))
		area = monitor.workArea;
	area.left += 16;
	area.right -= 16;
	area.top += 32;
	area.bottom -= 32;
	const int32_t width = wantedWidth < 200 ? 200 : std::min(wantedWidth, area.Width());
	const int32_t height = wantedHeight < 128 ? 128 : std::min(wantedHeight, area.Height());
	SetContentSize(width, height);
}

void RenderWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum = fMinimumSize;
	maximum = VD_Point(kRenderWndMaxSize, kRenderWndMaxSize);
}

void RenderWnd::Resized(VD_Point oldSize, VD_Point newSize)
{
	if (fLayer != nullptr)
		oldSize = VD_Point(fLayer->Bounds().Width(), fLayer->Bounds().Height());
	VD_Wnd::Resized(oldSize, newSize);
	if (fShown)
		StoreViewState();
}

void RenderWnd::Show()
{
	if (!fShown) {
		fShown = true;
		RestoreShape();
		if (auto* main = dynamic_cast<KovoWnd*>(fOwner))
			main->PlaceNewWindow();
		RestoreViewState();
	}
	VD_Wnd::Show();
}

void RenderWnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	// Keys wait for the render.
	if (IsModalLoopRunning() && IsModal())
		return;
	VD_Wnd::KeyDown(key, modifiers, extra);
}

void RenderWnd::ShowZoom(float zoom)
{
	if (fLayer == nullptr)
		return;
	fLayer->ShowZoomValue(int32_t(zoom * 100.0f));
	fLayer->View()->SetZoom(zoom);
	fLayer->View()->UpdateScreen();
	StoreViewState();
}

void RenderWnd::StoreViewState()
{
	if (fDocument == nullptr || fLayer == nullptr)
		return;
	RenderWndState& state = RenderWndMemory();
	const VD_Rect client = GetClientFrame();
	state.contentWidth = client.Width();
	state.contentHeight = client.Height();
	state.pan = fLayer->View()->PanOffset();
	state.zoom = fLayer->View()->Zoom();
	state.document = fDocument;
	state.documentWidth = fDocument->Width();
	state.documentHeight = fDocument->Height();
	state.valid = true;
}

void RenderWnd::ForgetViewState()
{
	RenderWndMemory().valid = false;
}

bool RenderWnd::HasViewState()
{
	return RenderWndMemory().valid;
}

void RenderWnd::RestoreViewState()
{
	const RenderWndState state = RenderWndMemory();
	if (!state.valid || state.document != fDocument || fDocument == nullptr
	    || state.documentWidth != fDocument->Width() || state.documentHeight != fDocument->Height())
		return;
	const VD_Point position = GetPosition();
	if (state.contentWidth > 0 && state.contentHeight > 0)
		SetContentSize(state.contentWidth, state.contentHeight);
	fLayer->View()->SetPanOffset(state.pan);
	fLayer->ShowZoomValue(int32_t(state.zoom * 100.0f));
	fLayer->View()->SetZoom(state.zoom);
	fLayer->View()->UpdateScreen();
	MoveTo(position.x, position.y);
	StoreViewState();
}

// #pragma mark - Messages

void RenderWnd::HandleMessage(VD_Message* message)
{
	const int32_t code = message->fWhat;
	switch (code) {
	case RenderView::kFrameStep:
		if (RenderView* view = View())
			view->UpdateScreen();
		return;
	case RenderView::kFrameDone:
		_Complete();
		return;
	case kCompletionTimer:
		StopTimer(fTimer);
		fTimer = 0;
		if (IsModalLoopRunning())
			EndModalLoop(VD_Dialog::MSG_OK, false);
		if (fLayer != nullptr)
			fLayer->DrawViews();
		Invalidate();
		return;
	case RenderLayer::kCopy:
		_Copy();
		return;
	case RenderLayer::kZoomSlider:
		fLayer->ApplyZoom();
		StoreViewState();
		return;
	case RenderLayer::kZoomField:
		fLayer->ApplyZoomField();
		StoreViewState();
		return;
	case RenderLayer::kRestoreDefaults:
		fLayer->ShowZoomValue(100);
		fLayer->ApplyZoom();
		fLayer->View()->SetPanOffset(VD_Point(0, 0));
		SizeToDocument();
		CenterOnScreen(false);
		return;
	case RenderLayer::kRenderCache:
		_RevealCache();
		return;
	case RenderLayer::kSampleGifColors:
		_SampleGifColors();
		return;
	default:
		break;
	}
	if (code >= kSaveAsFirst && code <= kSaveAsLast) {
		_SaveAs(message);
		return;
	}
	VD_Wnd::HandleMessage(message);
}

void RenderWnd::_Complete()
{
	if (fFinished)
		return;
	RenderView* view = View();
	// On the interface thread: the worker has posted this and ended its render.
	if (view != nullptr && fDocument != nullptr) {
		std::lock_guard lock(view->FrameLock());
		fLastCacheFile = SaveFrameToRenderCache(*fDocument, view->FrameImage());
	}
	fFinished = true;
	if (!KovoModelState::Instance().disableAudioFeedback.Get())
		Beep(0);
	if (IsModalLoopRunning())
		EndModalLoop(VD_Dialog::MSG_OK, false);
	if (view != nullptr)
		view->UpdateScreen();
	fLayer->EnableActions();
	if (!fRender)
		SetTitle(Localize("/Windows/Render/PreviewDone=Preview...done!"));
	else if (!fLastCacheFile.IsEmpty())
		SetTitle(VD_String("%s%s", Localize("/Windows/Render/Rendered=Rendered: "),
		    fLastCacheFile.NameWithoutExtension().Buffer())
		             .Buffer());
	else
		SetTitle(Localize("/Windows/Render/RenderDone=Render...done!"));
	fTimer = StartTimer(kRenderWndTimerSeconds, this, kCompletionTimer, nullptr);
}

bool RenderWnd::CanClose()
{
	RenderView* view = View();
	const bool ended = fFinished || (view != nullptr && view->IsDone());
	if (!IsModalLoopRunning() || !IsModal()) {
		if (!ended && view != nullptr)
			view->StopRender();
		return true;
	}
	if (view != nullptr)
		view->StopRender();
	EndModalLoop(VD_Dialog::MSG_OK, true);
	return false;
}

void RenderWnd::WindowDestroyed()
{
	if (RenderView* view = View())
		view->StopRender();
	// However the window goes, the main window drops it from its list.
	if (auto* main = dynamic_cast<KovoWnd*>(fOwner))
		main->ForgetWindow(this);
	fOwner = nullptr;
	VD_Wnd::WindowDestroyed();
}

// #pragma mark - Saving and the rest

int32_t RenderWnd::SaveFrame(const char* path)
{
	RenderView* view = View();
	if (view == nullptr || fDocument == nullptr || path == nullptr)
		return -1;
	if (!ImageFormatKeepsAlpha(path)) {
		VD_BaseImage flat;
		if (RenderWndFlatten(*view, fDocument->BackCol(), flat))
			return SaveImageFile(path, &flat);
	}
	std::lock_guard lock(view->FrameLock());
	return SaveImageFile(path, &view->FrameImage());
}

void RenderWnd::_SaveAs(VD_Message* message)
{
	const int32_t code = message->fWhat;
	VD_String path;
	if (message->FindString("path", path)) {
		if (SaveFrame(path.Buffer()) != 0) {
			(void)VD_QuickAlert(this,
			    Localize("/Windows/Render/ImageNotSaved=The image could not be saved."),
			    VD_ALERT_WARNING, path.Buffer());
		}
		return;
	}
	if (fDocument == nullptr)
		return;
	const VD_String base = RenderCacheBaseName(*fDocument);
	VD_String name(Localize("/Windows/Render/SaveBaseName=%s - Frame %d"), base.Buffer(),
	    fDocument->CurFrame());
	name.Append(".");
	name.Append(RenderLayer::SaveExtension(code - kSaveAsFirst));
	VD_String folder;
	if (fDocument->HasFilePath())
		folder = VD_Path(fDocument->FilePath()).ParentFolder();
	SaveFile(this, Localize("/Windows/Render/SaveAs=Save As"), this, code, name.Buffer(),
	    folder.Buffer());
}

void RenderWnd::_Copy()
{
	RenderView* view = View();
	if (view == nullptr || fDocument == nullptr)
		return;
	VD_PlatformImage image;
	{
		std::lock_guard lock(view->FrameLock());
		VD_BaseImage& frame = view->FrameImage();
		if (!frame.HasPixels() || image.Allocate(frame.Width(), frame.Height(), frame.Depth()) != 0)
			return;
		image.Fill(fDocument->BackCol());
		frame.Buffer()->CompositeOnto(*image.Buffer(), 0, 0, true);
	}
	CopyImageToClipboard(image);
}

void RenderWnd::_RevealCache()
{
	auto contentFolder = [] {
		const VD_Path folder = KovoModelState::Instance().editableFilesDir;
		return !folder.IsEmpty() && folder.IsFolder();
	};
	if (!contentFolder()) {
		VD_AlertInfo info;
		info.fKind = VD_ALERT_QUESTION;
		info.fMessage = Localize("/Windows/Render/UserContentFolderRequiredForRenderCache=The user "
		                         "content folder is required to use the render cache.");
		info.fInformativeText = Localize(
		    "/Windows/Render/CreateRenderCacheFolder=Would you like to create the render cache folder?");
		info.fButton1 = Localize("/Strings/Yes=Yes");
		info.fButton2 = Localize("/Strings/No=No");
		if (VD_DoAlert(this, info) != 0)
			return;
		if (VD_App* app = VD_App::Instance()) {
			VD_Message ask(Kovo::kContentFolderMessage);
			ask.Set("ask", "");
			app->HandleMessage(&ask);
		}
		if (!contentFolder())
			return;
	}
	const VD_Path folder = RenderCacheFolder();
	if (fLastCacheFile.IsEmpty() || !fLastCacheFile.IsFile())
		(void)RevealInExplorer(folder.Buffer());
	else
		(void)RevealInExplorer(fLastCacheFile.Buffer());
}

VD_String RenderWnd::PaletteText()
{
	RenderView* view = View();
	if (view == nullptr || fDocument == nullptr)
		return VD_String();
	VD_BaseImage flat;
	if (!RenderWndFlatten(*view, fDocument->BackCol(), flat))
		return VD_String();
	// The colours the frame uses, up to one more than a palette holds.
	std::vector<uint32_t> used;
	const VD_PixelBuffer& pixels = *flat.Buffer();
	const size_t row = size_t(pixels.rowBytes != 0 ? pixels.rowBytes : pixels.width * 4);
	for (int32_t y = 0; y < pixels.height && used.size() <= size_t(VD_Palette::kMaxColors); y++) {
		const auto* line = reinterpret_cast<const uint32_t*>(pixels.data + size_t(y) * row);
		for (int32_t x = 0; x < pixels.width; x++) {
			const uint32_t rgb = line[x] & 0xFFFFFFu;
			if (std::find(used.begin(), used.end(), rgb) == used.end()) {
				used.push_back(rgb);
				if (used.size() > size_t(VD_Palette::kMaxColors))
					break;
			}
		}
	}
	VD_Palette palette;
	QuantizeToPalette(*flat.Buffer(), palette);
	const uint32_t* all = palette.Colors();
	if (all == nullptr || palette.Count() < 1)
		return VD_String();
	// The quantiser fills its table up to 256 entries; a frame of fewer colours keeps only the
	// entries it uses, each once, in the quantiser's order.
	std::vector<uint32_t> entries;
	for (int32_t i = 0; i < palette.Count(); i++) {
		const uint32_t rgb = all[i] & 0xFFFFFFu;
		const bool fewColours = used.size() <= size_t(VD_Palette::kMaxColors);
		if (fewColours
		    && (std::find(used.begin(), used.end(), rgb) == used.end()
		        || std::any_of(entries.begin(), entries.end(),
		            [rgb](uint32_t e) { return (e & 0xFFFFFFu) == rgb; })))
			continue;
		entries.push_back(all[i]);
	}
	const uint32_t* colors = entries.data();
	const int32_t count = int32_t(entries.size());
	if (count < 1)
		return VD_String();
	std::string text = std::to_string(count) + "|";
	for (int32_t i = 0; i < count; i++) {
		const uint32_t c = colors[i];
		for (uint32_t part : {(c >> 16) & 255u, (c >> 8) & 255u, c & 255u, (c >> 24) & 255u})
			text += std::to_string(part) + "|";
	}
	return VD_String(text.c_str());
}

void RenderWnd::_SampleGifColors()
{
	auto* main = dynamic_cast<KovoWnd*>(fOwner);
	if (main == nullptr || main->CurrentDocument() != fDocument || fDocument == nullptr)
		return;
	const VD_String text = PaletteText();
	if (text.IsEmpty())
		return;
	fDocument->Metadata().Set("gifPalette", text.Buffer());
	// The palette is part of the document: it is saved with it.
	fDocument->MarkModified();
}
