// The Render window's view: the worker that renders one frame, and the zoomed, panned drawing.
#include "export/renderview.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "application/appprefs.h"
#include "export/renderwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

constexpr int32_t kRenderViewFollow = 15;
constexpr int32_t kRenderViewCheckerCell = 8;
constexpr rgb_color kRenderViewCheckerLight = {255, 255, 255, 255};
constexpr rgb_color kRenderViewCheckerDark = {204, 204, 204, 255};
constexpr float kRenderViewWheelStep = 0.2f;

RenderView::RenderManagerFactory& RenderViewFactory()
{
	static RenderView::RenderManagerFactory factory;
	return factory;
}

} // namespace

RenderView::RenderView(const VD_Rect& frame, KovoDoc* document, bool render)
    : VD_View(kRenderViewFollow)
    , fDocument(document)
    , fRender(render)
{
	MoveTo(frame.left, frame.top);
	SetSize(frame.Width(), frame.Height());
	if (fDocument != nullptr && fFrame.Allocate(fDocument->Width(), fDocument->Height(), 32) == 0)
		fFrame.Fill(fDocument->BackCol());
}

RenderView::~RenderView()
{
	StopRender();
}

void RenderView::SetRenderManagerFactory(RenderManagerFactory factory)
{
	RenderViewFactory() = std::move(factory);
}

float RenderView::WheelZoom(float zoom, float distance, bool invert)
{
	if (invert)
		distance = -distance;
	return std::clamp(zoom * (1.0f - distance * kRenderViewWheelStep), kMinZoom, kMaxZoom);
}

void RenderView::SetZoom(float zoom)
{
	fZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void RenderView::SetPanOffset(VD_Point offset)
{
	fOffset = offset;
	UpdateScreen();
}

// #pragma mark - The worker

void RenderView::LayerRefreshed()
{
	UpdateScreen();
	if (fWorker.joinable() || fDone.load() || !fFrame.HasPixels() || fDocument == nullptr)
		return;
	fStop = false;
	fWorkerEnded = false;
	try {
		fWorker = std::thread([this] {
			_RenderThread();
			fWorkerEnded = true;
			vdp::MessagePump::Shared().Wake();
		});
	} catch (const std::system_error&) {
		fWorkerEnded = true;
		fDone = true;
	}
}

void RenderView::_RenderThread()
{
	// Counted, so that two renders at once turn the reporting back on only when both ended.
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	if (watcher != nullptr)
		watcher->Suspend();
	KovoDoc& document = *fDocument;
	VD_BaseImage target;
	VD_BaseImage work;
	const bool allocated = target.Allocate(fFrame.Width(), fFrame.Height(), 32) == 0;
	if (allocated) {
		target.Fill(rgb_color {0, 0, 0, 0});
		ExportSettings settings;
		settings.Reset();
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.savePath = VD_Path();
		settings.document = &document;
		settings.renderStyle = document.GlobalRenderStyle();
		settings.targetImage = &target;
		settings.workImage = &work;
		settings.movieWriter = nullptr;
		settings.gifWriter = nullptr;
		settings.dontPremultiply = true;
		if (!fRender)
			settings.antialiasing = false;
		settings.startFrame = document.CurFrame();
		settings.endFrame = document.CurFrame();
		settings.masterStartFrame = document.CurFrame();
		std::unique_ptr<KovoRenderMgrBase> manager
		    = RenderViewFactory() ? RenderViewFactory()() : std::make_unique<KovoRenderMgr>();
		(void)manager->Begin(&settings);
		bool more = true;
		while (more && !fStop.load()) {
			more = manager->RenderNext();
			{
				std::lock_guard lock(fFrameLock);
				const VD_PixelBuffer& from = *target.Buffer();
				const size_t row
				    = size_t(from.rowBytes != 0 ? from.rowBytes : from.width * 4);
				std::memcpy(fFrame.Buffer()->data, from.data, row * size_t(from.height));
			}
			// Workers never draw: the interface thread redraws on one coalesced message.
			if (!fRedrawPosted.exchange(true)) {
				if (VD_Wnd* window = GetWnd())
					(void)VD_Wnd::PostUserMessage(
					    window, std::make_unique<VD_Message>(kFrameStep), false);
			}
		}
		settings.targetImage = nullptr;
		settings.workImage = nullptr;
		settings.document = nullptr;
	}
	fDone = true;
	fHasDocument = false;
	if (!fStop.load()) {
		if (VD_Wnd* window = GetWnd())
			(void)VD_Wnd::PostUserMessage(window, std::make_unique<VD_Message>(kFrameDone), false);
	}
	if (watcher != nullptr)
		watcher->Resume();
}

void RenderView::StopRender()
{
	if (!fWorker.joinable())
		return;
	fStop = true;
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	const bool onPump = pump.IsPumpThread();
	// The render's synchronous sends to the interface thread are answered meanwhile.
	while (!fWorkerEnded.load()) {
		if (!(onPump && pump.DeliverQueued()))
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	fWorker.join();
}

void RenderView::DetachedFromWindow()
{
	StopRender();
	VD_View::DetachedFromWindow();
}

// #pragma mark - Drawing

void RenderView::UpdateScreen()
{
	fRedrawPosted = false;
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr) {
		VD_View::UpdateScreen();
		return;
	}
	_DrawInto(*graphics);
	graphics->EndDraw();
	VD_View::UpdateScreen();
}

void RenderView::Draw()
{
	UpdateScreen();
}

void RenderView::_DrawInto(VD_Graphics& graphics)
{
	const int32_t width = Width();
	const int32_t height = Height();
	if (fHasDocument.load() && fDocument != nullptr)
		fBackground = fDocument->BackCol();
	auto checker = [&] {
		if (fChecker.Width() != width || fChecker.Height() != height) {
			if (fChecker.Allocate(width, height, 32) != 0)
				return;
			for (int32_t y = 0; y < height; y += kRenderViewCheckerCell) {
				for (int32_t x = 0; x < width; x += kRenderViewCheckerCell) {
					const bool dark = ((x + y) / kRenderViewCheckerCell) % 2 == 1;
					fChecker.Buffer()->FillRect(VD_Rect(x, y, x + kRenderViewCheckerCell - 1,
					                                y + kRenderViewCheckerCell - 1),
					    dark ? kRenderViewCheckerDark : kRenderViewCheckerLight);
				}
			}
		}
		graphics.DrawImage(fChecker.Buffer(), 0.0f, 0.0f);
	};
	std::lock_guard lock(fFrameLock);
	if (!fFrame.HasPixels()) {
		checker();
		return;
	}
	const int32_t iw = fFrame.Width();
	const int32_t ih = fFrame.Height();
	const int32_t sw = int32_t(float(iw) * fZoom);
	const int32_t sh = int32_t(float(ih) * fZoom);
	int32_t x0 = 0;
	int32_t y0 = 0;
	if (sw <= width && sh <= height) {
		x0 = (width - sw) / 2;
		y0 = (height - sh) / 2;
		fOffset = VD_Point(0, 0);
		if (x0 > 0 || y0 > 0)
			checker();
	} else {
		if (sw < width - 1 || sh < height - 1)
			checker();
		// Each axis larger than the view pans within its overhang; one that fits stays centred.
		auto axis = [&](int32_t scaled, int32_t extent, int32_t& offset) {
			if (scaled <= extent) {
				offset = 0;
				return (extent - scaled) / 2;
			}
			const int32_t margin = int32_t(float(scaled - extent) * 0.5f);
			const int32_t pan = int32_t(float(offset) * fZoom);
			const int32_t clamped = std::clamp(pan, -margin, margin);
			offset += int32_t(float(clamped - pan) / fZoom);
			return clamped - (scaled - extent) / 2;
		};
		x0 = axis(sw, width, fOffset.x);
		y0 = axis(sh, height, fOffset.y);
	}
	graphics.SetColor(fBackground);
	graphics.FillRect(VD_Rect(x0, y0, x0 + sw - 1, y0 + sh - 1));
	if (sw == iw && sh == ih)
		graphics.CompositeImage(fFrame.Buffer(), float(x0), float(y0), false);
	else
		graphics.CompositeImageInRect(
		    fFrame.Buffer(), float(x0), float(y0), float(sw), float(sh), true, false);
	fDrawn = VD_Rect(x0, y0, x0 + sw - 1, y0 + sh - 1);
}

// #pragma mark - Mouse

void RenderView::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	fDragging = true;
	fLast = point;
}

void RenderView::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	if (!fDragging)
		return;
	fOffset.x += int32_t(float(point.x - fLast.x) / fZoom);
	fOffset.y += int32_t(float(point.y - fLast.y) / fZoom);
	fLast = point;
	if (auto* window = dynamic_cast<RenderWnd*>(GetWnd()))
		window->StoreViewState();
	UpdateScreen();
}

void RenderView::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	fDragging = false;
}

void RenderView::MouseWheel(float distance, VD_Point, int32_t, VD_Message*)
{
	const float zoom = WheelZoom(fZoom, distance, AppPrefs().invertWheelZoom);
	if (auto* window = dynamic_cast<RenderWnd*>(GetWnd()))
		window->ShowZoom(zoom);
	else
		fZoom = zoom;
	UpdateScreen();
}
