// A render runs as many small steps: every RenderNext call draws one render pass of one
// top-level layer, so a calling window stays responsive. A frame starts by stepping the document
// forward frame by frame (simulations see every frame), is drawn into a padded buffer pair, then
// finished (stereo, pixelation, alpha form, grain, broadcast-safe colours) and handed to the
// output.

#include "lib_kovo/render/kovorendermgr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/framefilewriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/mersennetwister.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_media/pictures/vd_psdwriter.h"
#include "vd_platform/memory/vdp_memory.h"
#include "vd_platform/memory/vdp_sharedblock.h"

namespace {

// Padding around the frame while rendering: room for effects that reach past the frame edge.
constexpr int32_t kPlainPadding = 2;
constexpr int32_t kEffectsPadding = 64;
constexpr int32_t kExtraQualityPadding = 256;
// The process-wide drawing flags while a layer draws in draw mode.
constexpr uint32_t kDrawModeFlags = 236;
constexpr uint32_t kDrawModeAntialiasFlag = 256;
constexpr uint32_t kDrawModeShapeEffectsFlag = 1024;
// The camera of a single nested layer: field of view, clipping planes.
constexpr float kCameraFieldOfView = 1.0471976f;
constexpr float kCameraNear = 0.1f;
constexpr float kCameraFar = 10000.0f;
constexpr float kMinFieldOfView = 0.0043633231f;
constexpr float kMaxFieldOfView = 2.7925268f;
constexpr float kDefaultFps = 24.0f;

// Photoshop blend keys of the layer blend modes 0 to 11.
constexpr std::array<const char*, 12> kPsdBlendKeys = {
    "norm", "mul ", "scrn", "over", "lddg", "diff", "hue ", "sat ", "colr", "lum ", "sLit", "div "};

const char* PsdBlendKey(int32_t mode)
{
	return mode >= 0 && mode < static_cast<int32_t>(kPsdBlendKeys.size()) ? kPsdBlendKeys[mode]
	                                                                      : kPsdBlendKeys[0];
}

// "%05d" of a number.
VD_String FrameText(int32_t frame)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%05d", frame);
	return VD_String(text);
}

// The path split at the last dot of its file name: the part before it and the extension
// (without the dot); hasDot tells whether there was one. A dot in a folder name does not count,
// so that frame numbers never move the files into another folder.
void SplitAtLastDot(const char* path, VD_String& base, VD_String& extension, bool& hasDot)
{
	const VD_String text(path != nullptr ? path : "");
	const int32_t dot = text.FindLastChar('.');
	const int32_t separator = std::max(
	    text.FindLastChar(VD_Path::kSeparator), text.FindLastChar(VD_Path::kForeignSeparator));
	hasDot = dot > separator;
	base = hasDot ? text.Left(dot) : text;
	extension = hasDot ? text.Substring(dot + 1, -1) : VD_String();
}

VD_Path JoinFrameName(const char* path, const VD_String& middle)
{
	VD_String base, extension;
	bool hasDot = false;
	SplitAtLastDot(path, base, extension, hasDot);
	base.AppendChar('_');
	base.Append(middle);
	if (hasDot) {
		base.AppendChar('.');
		base.Append(extension);
	}
	VD_Path result(base);
	result.ToSlashes();
	return result;
}

uint32_t* Row(VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes);
}

// A name beside the target, unique to this write, that keeps the target's extension so that
// the image writer still knows the format.
VD_Path KovorendermgrTempSibling(const VD_Path& target)
{
	VD_String base, extension;
	bool hasDot = false;
	SplitAtLastDot(target.Buffer(), base, extension, hasDot);
	base.Append(".");
	base.Append(NewUuidString());
	base.Append(".temp");
	if (hasDot) {
		base.AppendChar('.');
		base.Append(extension);
	}
	return VD_Path(base);
}

// Puts a completely written temporary file in place of the target (replacing it on purpose);
// the temporary file is removed when that fails.
bool PutInPlace(const VD_Path& temp, const VD_Path& target)
{
	if (std::rename(temp.Buffer(), target.Buffer()) == 0)
		return true;
	const int cause = errno;
	std::remove(temp.Buffer());
	errno = cause;
	return false;
}

// The broadcast-safe value of a colour byte: 0..255 onto 16..235.
constexpr std::array<uint8_t, 256> MakeNtscTable()
{
	std::array<uint8_t, 256> table {};
	for (int32_t v = 0; v < 256; v++) {
		// round(v / 255 x 219 + 16), halves up; all values are positive.
		table[size_t(v)] = uint8_t((v * 219 * 2 + 255 * 32 + 255) / (255 * 2));
	}
	return table;
}
constexpr std::array<uint8_t, 256> kNtscTable = MakeNtscTable();

// Layers and their channels ask the document whether muted channels play: while a step renders,
// the document answers with the render's setting; between steps it keeps its own, so a render
// stopped half-way leaves nothing behind.
class RenderMutedScope {
public:
	RenderMutedScope(KovoDoc* document, bool renderMuted)
	    : fDocument(document)
	    , fSaved(document != nullptr && document->RenderMutedChannels())
	{
		if (fDocument != nullptr)
			fDocument->SetRenderMutedChannels(renderMuted);
	}
	~RenderMutedScope()
	{
		if (fDocument != nullptr)
			fDocument->SetRenderMutedChannels(fSaved);
	}
	RenderMutedScope(const RenderMutedScope&) = delete;
	RenderMutedScope& operator=(const RenderMutedScope&) = delete;

private:
	KovoDoc* fDocument;
	bool fSaved;
};

} // namespace

// "what: path (the system's reason)", the reason left out when the system gave none.
std::string WriteFailureText(const char* what, const VD_Path& path, int cause)
{
	std::string text(what);
	text += ": ";
	text += path.Buffer();
	if (cause != 0) {
		text += " (";
		text += std::strerror(cause);
		text += ")";
	}
	return text;
}

VD_Path FrameFileName(const char* path, int32_t frame)
{
	return JoinFrameName(path, FrameText(frame));
}

VD_Path LayerFrameFileName(const char* path, int32_t counter, int32_t frame)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%03d_", counter);
	VD_String middle(text);
	middle.Append(FrameText(frame));
	return JoinFrameName(path, middle);
}

int32_t OutputFrameNumber(const ExportSettings& settings, int32_t frame)
{
	if (!settings.halfFps)
		return frame;
	return settings.masterStartFrame + (frame - settings.masterStartFrame) / 2;
}

bool LayerCompFileName(const char* compName, VD_String& fileName)
{
	fileName = VD_String(compName != nullptr ? compName : "");
	fileName.SafeFileName();
	if (fileName.IsEmpty() || fileName.Equals(".") || fileName.Equals("..")) {
		fileName = VD_String();
		return false;
	}
	return true;
}

KovoRenderMgr::KovoRenderMgr()
    : fRenderer(std::make_unique<XGraphics>())
{
	BuildBlendTables();
}

KovoRenderMgr::~KovoRenderMgr()
{
	_DestroyPsd();
}

int32_t KovoRenderMgr::Begin(ExportSettings* settings)
{
	fSettings = settings;
	if (settings == nullptr)
		return 0;
	PrepareFrameSteps(*settings);
	fCurrentFrame = settings->startFrame;
	fWrittenFrame = settings->startFrame;
	fFrameInitPending = true;
	return settings->startFrame;
}

float KovoRenderMgr::RenderedFraction(int32_t /*worker*/) const
{
	if (fSettings == nullptr)
		return 0.0f;
	const int32_t span = fSettings->endFrame - fSettings->startFrame + 1;
	return span > 0 ? static_cast<float>(fCurrentFrame - fSettings->startFrame) / span : 0.0f;
}

float KovoRenderMgr::WrittenFraction() const
{
	if (fSettings == nullptr)
		return 0.0f;
	const int32_t span = fSettings->endFrame - fSettings->startFrame + 1;
	return span > 0 ? static_cast<float>(fWrittenFrame - fSettings->startFrame) / span : 0.0f;
}

void KovoRenderMgr::SetFrameDoneFlags(uint8_t* flags, int32_t base)
{
	fFrameDoneFlags = flags;
	fFrameDoneBase = base;
}

KovoDoc* KovoRenderMgr::_Document() const
{
	return fSettings != nullptr ? fSettings->document : nullptr;
}

bool KovoRenderMgr::RenderNext()
{
	if (fSettings == nullptr || fFinished)
		return false;
	const RenderMutedScope renderMuted(_Document(), fSettings->renderMutedChannels);
	if (fFirstCall) {
		fFirstCall = false;
		fPictureHold = std::make_unique<VD_ImageCache::Hold>();
		if (fSettings->endFrame < fSettings->startFrame) {
			SetFailure(Failure::kEmptyRange,
			    EmptyRangeText(fSettings->startFrame, fSettings->endFrame));
			_EndRange();
			return false;
		}
		_FirstCall();
	}
	if (fFrameInitPending) {
		fFrameInitPending = false;
		// A frame file that cannot be created ends the render as well.
		if (!_StartFrame() || Failed()) {
			if (!Failed())
				SetFailure(Failure::kRender, "The frame buffers could not be allocated.");
			_EndRange();
			return false;
		}
	}

	// A frame file that could not be written ends the render as soon as that is known.
	_TakeFrameFileResult(false);
	if (Failed()) {
		_EndRange();
		return false;
	}

	fLayerDone = false;
	const bool individual = fSettings->exportLayersIndividually;
	const bool more = RenderStep();
	if (more && (!individual || !fLayerDone))
		return true;
	const bool frameComplete = !more;

	if (frameComplete && fStereoPass == 0) {
		fLeftEyeImage.CopyFrom(*fSettings->targetImage);
		fStereoPass = 1;
		fFrameInitPending = true;
		return true;
	}
	if (frameComplete && fStereoPass == 1)
		_CombineStereo();
	if (frameComplete && !fDirectDrawing) {
		VD_PixelBuffer& drawn = *fFrameBuffer.Buffer();
		drawn.EnsureRowBytes();
		fDrawnBytes = vdp::ResidentBytes(drawn.data, size_t(drawn.rowBytes) * size_t(drawn.height));
	}

	// In individual-layer mode the frame's end writes nothing: every layer has its file.
	if (!(individual && frameComplete)) {
		_FinishPixels();
		_WriteOutput(frameComplete);
		// A frame that could not be written ends the render: the output would have a gap.
		if (Failed()) {
			_EndRange();
			return false;
		}
	}
	if (individual && frameComplete && fFrameDoneFlags != nullptr)
		fFrameDoneFlags[fCurrentFrame - fFrameDoneBase] = 1;

	// The next layer of the frame starts on a clear target; the layer position stays.
	if (individual && !frameComplete) {
		_ClearTarget();
		_BeginDrawing();
		return true;
	}

	if (fFrameSource) {
		const int32_t next = fFrameSource();
		if (next > fCurrentFrame && next <= fSettings->endFrame) {
			fCurrentFrame = next;
			fFrameInitPending = true;
			return true;
		}
		// Past the end, as stepping leaves a range that is over.
		fCurrentFrame = std::max(fCurrentFrame, next);
	} else if (fSettings->startFrame < fSettings->endFrame && fCurrentFrame < fSettings->endFrame) {
		fCurrentFrame += fSettings->frameInc;
		if (fCurrentFrame <= fSettings->endFrame) {
			fFrameInitPending = true;
			return true;
		}
	}
	_EndRange();
	return false;
}

void KovoRenderMgr::_EndRange()
{
	// The range is over when its last file is: a failure to write it fails the render.
	_TakeFrameFileResult(true);
	fFinished = true;
	fRenderer->EndDraw();
	_DestroyPsd();
	delete fSettings->auxRenderer;
	fSettings->auxRenderer = nullptr;
	fPictureHold.reset();
}

void KovoRenderMgr::_FirstCall()
{
	ExportSettings& settings = *fSettings;
	if (settings.movieWriter != nullptr || settings.gifWriter != nullptr
	    || settings.outputFormat.Matches("Image|PSD"))
		settings.exportLayersIndividually = false;
	KovoDoc* document = _Document();
	if (document == nullptr)
		return;
	settings.renderStyle = document->GlobalRenderStyle();
	if (!document->Antialiasing())
		settings.antialiasing = false;
	// Per-layer files are written as each layer is done: no eye to wait for.
	fStereoPass = document->StereoMode() != 0 && document->StereoSeparation() > 0.0f
	        && !settings.exportLayersIndividually
	    ? 0
	    : -1;
}

void KovoRenderMgr::_ClearTarget()
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	rgb_color clear {0, 0, 0, 0};
	if (!settings.dontPremultiply && document != nullptr) {
		clear = document->BackCol();
		clear.a = 0;
	}
	settings.targetImage->Buffer()->Fill(clear);
	if (settings.raster != nullptr)
		settings.raster->ClearDepth();
}

bool AllocateInFreshPages(VD_BaseImage& image, int32_t width, int32_t height, size_t bytes, bool& fresh)
{
	fresh = false;
	image.Free();
	const int32_t rowBytes = width * 4;
	bytes = std::max(bytes, size_t(rowBytes) * size_t(std::max(height, 0)));
	void* mapping = width > 0 && height > 0 ? vdp::MapZeroPages(bytes) : nullptr;
	// Without a mapping an offer would leave the pixels uncleared: the heap's zeros serve then.
	if (mapping == nullptr)
		return image.Allocate(width, height, 32) == 0;
	bool allocated = false;
	{
		VD_MappedPixelsOffer offer(mapping, bytes, rowBytes);
		allocated = image.Allocate(width, height, 32) == 0;
		fresh = offer.Taken();
	}
	if (!fresh)
		vdp::SharedBlock::ReleaseMapping(mapping, bytes);
	return allocated;
}

bool KovoRenderMgr::_AllocateFrameBuffer(int32_t width, int32_t height)
{
	if (fFrameBuffer.HasPixels() && fFrameBuffer.Width() == width
	    && fFrameBuffer.Height() == height && fFrameBuffer.Depth() == 32) {
		_ClearPadded(*fFrameBuffer.Buffer());
		return true;
	}
	// Pages of their own, which hold memory only once drawn: most of the padding never is.
	bool fresh = false;
	return AllocateInFreshPages(fFrameBuffer, width, height, 0, fresh);
}

void KovoRenderMgr::_ClearPadded(VD_PixelBuffer& buffer)
{
	if (buffer.data == nullptr)
		return;
	buffer.EnsureRowBytes();
	// A frame draws a small part of the padding, if any: only what was drawn is cleared, and
	// pages never drawn are never touched. The pages drawn are kept: giving them back faulted
	// them in anew every frame.
	vdp::ZeroWrittenPages(buffer.data, size_t(buffer.rowBytes) * size_t(buffer.height));
}

void KovoRenderMgr::_BeginDrawing()
{
	KovoDoc* document = _Document();
	// Random effects repeat exactly for the same frame.
	fRenderer->SeedRandom(static_cast<uint32_t>(document != nullptr ? document->CurFrame() : 0));
	fRenderer->BeginDraw();
}

bool KovoRenderMgr::_StartFrame()
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	VD_BaseImage* target = settings.targetImage;
	if (target == nullptr || !target->HasPixels() || target->Depth() != 32)
		return false;
	fLayerFileCounter = 0;

	if (settings.outputFormat.Matches("Image") && !settings.renderingForParentMovie) {
		const VD_String extension = settings.outputFormat.FileExtension();
		if (extension.Equals("psd")) {
			settings.dontPremultiply = true;
			if (document != nullptr) {
				document->SetStereoMode(0);
				document->SetStereoSeparation(-1.0f);
			}
		} else {
			VD_String probe("frame.");
			probe.Append(extension);
			settings.dontPremultiply = ImageFormatKeepsAlpha(probe.Buffer());
		}
	}
	_ClearTarget();

	if (document != nullptr) {
		const bool force = settings.renderMutedChannels;
		if (document->CurFrame() < fCurrentFrame) {
			for (int32_t frame = document->CurFrame() + 1; frame <= fCurrentFrame; frame++)
				document->Refresh(frame, true, force);
		} else {
			// A document standing past the frame cannot be stepped back: it goes there at once
			// rather than render the frame it shows.
			document->Refresh(fCurrentFrame, true, force);
		}
	}

	VD_PixelBuffer& targetBuffer = *target->Buffer();
	fDirectDrawing = settings.useDrawMode && !settings.shapeEffects && !settings.layerEffects;
	if (fDirectDrawing) {
		settings.bufferPadding = 0;
		if (fRenderer->AttachBuffer(&targetBuffer) != 0)
			return false;
		fRenderer->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		fRenderer->SetViewZoom(1.0f);
	} else {
		int32_t padding = kPlainPadding;
		if (settings.shapeEffects || settings.layerEffects)
			padding = settings.extraImageQuality ? kExtraQualityPadding : kEffectsPadding;
		settings.bufferPadding = padding;
		const int32_t width = targetBuffer.width + 2 * padding;
		const int32_t height = targetBuffer.height + 2 * padding;
		// The scratch image is allocated by the layer effects that use it, at their image's
		// size: most frames have none, and its pages cost as much as the frame buffer's.
		if (!_AllocateFrameBuffer(width, height))
			return false;
		if (fRenderer->AttachBuffer(fFrameBuffer.Buffer()) != 0)
			return false;
		fRenderer->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		fRenderer->SetViewZoom(static_cast<float>(targetBuffer.height) / height);
	}
	if (settings.auxRenderer != nullptr) {
		settings.auxRenderer->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		settings.auxRenderer->BeginDraw();
	}

	fRenderer->SetSmoothing(settings.antialiasing);
	fRenderer->SetHighQuality(settings.antialiasing && !settings.useDrawMode);
	fRenderer->SetBezierTolerance(settings.useDrawMode ? 5.0f : 2.0f);

	fLayerIndex = 0;
	fPassIndex = 0;
	fLayerComposites = false;
	fStepLayer = nullptr;

	if (fStereoPass >= 2)
		fStereoPass = 0;
	if (fStereoPass >= 0 && document != nullptr)
		document->SetStereoEye(fStereoPass == 0 ? 1 : 2);

	if (settings.movieWriter != nullptr
	    && (settings.outputFormat.Matches("Movie|AVI Movie")
	        || settings.outputFormat.kind == ExportFormat::kPreset))
		fFlipForMovie = true;

	if (settings.outputFormat.Matches("Image|PSD"))
		_StartPsdFile();
	else
		_DestroyPsd();

	_BeginDrawing();
	return true;
}

void KovoRenderMgr::_StartPsdFile()
{
	_DestroyPsd();
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	if (document == nullptr || settings.savePath.IsEmpty())
		return;
	fPsdPath
	    = FrameFileName(settings.savePath.Buffer(), OutputFrameNumber(settings, fCurrentFrame));
	fPsdTempPath = KovorendermgrTempSibling(fPsdPath);
	auto writer = std::make_unique<VD_PsdWriter>();
	errno = 0;
	if (writer->Open(fPsdTempPath.Buffer()) != 0) {
		SetFailure(Failure::kWrite, WriteFailureText("Unable to create the frame file", fPsdPath, errno));
		return;
	}
	// Every layer's channel data covers the rendered frame, so the canvas is the frame's size.
	const VD_PixelBuffer& target = *settings.targetImage->Buffer();
	writer->Begin(target.width, target.height);
	for (int32_t i = 0; i < document->CountLayers(); i++) {
		KovoLayer* layer = document->Layer(i);
		if (layer->LayerType() == LT_AUDIO || layer->CountDrawPasses() < 1
		    || !layer->IsShownAt(document, true, false, -1, false))
			continue;
		const int32_t opacity = std::clamp(
		    static_cast<int32_t>(std::lround(layer->fAlpha.CurValue() * 255.0f)), 0, 255);
		writer->WriteLayerRecord(layer->Name(), PsdBlendKey(layer->BlendingMode()), opacity, i);
	}
	fPsdWriter = std::move(writer);
	settings.psdWriter = fPsdWriter.get();
}

void KovoRenderMgr::_DestroyPsd()
{
	if (fPsdWriter == nullptr)
		return;
	if (fSettings != nullptr && fSettings->psdWriter == fPsdWriter.get())
		fSettings->psdWriter = nullptr;
	(void)fPsdWriter->CloseFile();
	fPsdWriter.reset();
	std::remove(fPsdTempPath.Buffer());
}

KovoLayer* KovoRenderMgr::_NextRenderableLayer(bool needPasses)
{
	KovoDoc* document = _Document();
	const int32_t count = document->CountLayersByDepth();
	while (fLayerIndex < count) {
		KovoLayer* layer = document->LayerByDepth(fLayerIndex++);
		if (layer == nullptr || layer->LayerType() == LT_AUDIO)
			continue;
		if (needPasses && layer->CountDrawPasses() < 1)
			continue;
		if (!layer->IsShownAt(document, true, false, -1, false))
			continue;
		return layer;
	}
	return nullptr;
}

bool KovoRenderMgr::RenderStep()
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	if (document == nullptr)
		return false;
	const bool single = settings.layer != nullptr;

	if (settings.outputFormat.Matches("Movie|SVG")) {
		// The scene export writes the whole frame at once.
		if (!single)
			fLayerIndex = document->CountLayersByDepth();
		return false;
	}

	if (settings.useDrawMode) {
		KovoLayer* layer = nullptr;
		if (single) {
			layer = fLayerIndex == 0 ? settings.layer : nullptr;
			fLayerIndex = 1;
		} else {
			layer = _NextRenderableLayer(false);
		}
		if (layer == nullptr)
			return false;
		return _DrawModeStep(layer, single);
	}

	if (fStepLayer == nullptr || fPassIndex >= fStepLayer->CountDrawPasses()) {
		KovoLayer* next = nullptr;
		if (single) {
			next = fLayerIndex == 0 ? settings.layer : nullptr;
			fLayerIndex = 1;
			if (next != nullptr && next->CountDrawPasses() < 1)
				next = nullptr;
		} else {
			next = _NextRenderableLayer(true);
		}
		if (next == nullptr)
			return false;
		fStepLayer = next;
		fPassIndex = 0;
	}
	return _FullRenderStep(fStepLayer, single);
}

bool KovoRenderMgr::_DrawModeStep(KovoLayer* layer, bool single)
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	uint32_t& flags = KovoModelState::Instance().displayQualityFlags;
	const uint32_t savedFlags = flags;
	flags = kDrawModeFlags | (settings.antialiasing ? kDrawModeAntialiasFlag : 0)
	    | (settings.shapeEffects ? kDrawModeShapeEffectsFlag : 0);
	VD_PixelBuffer& target = *settings.targetImage->Buffer();
	const int32_t passes = layer->CountDrawPasses();
	for (int32_t pass = 0; pass < passes; pass++)
		layer->DrawPass(document, *fRenderer, target, fAuxBuffer, pass, settings);
	flags = savedFlags;
	fLayerDone = true;
	return !single;
}

bool KovoRenderMgr::_FullRenderStep(KovoLayer* layer, bool single)
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	VD_PixelBuffer& target = *settings.targetImage->Buffer();
	const int32_t frame = document->CurFrame();

	// A nested layer rendered alone misses the camera its parents would apply; top-level
	// layers (children of the root group) apply it themselves.
	const KovoLayer* parent = layer->Parent();
	const bool camera
	    = single && parent != nullptr && parent != static_cast<const KovoLayer*>(document->Root());
	if (camera) {
		fRenderer->Push();
		const float zoom = document->fCameraZoom.GetValue(frame);
		float fieldOfView = kCameraFieldOfView / zoom;
		if (std::isnan(fieldOfView))
			fieldOfView = kCameraFieldOfView;
		VD_Matrix projection;
		projection.Identity();
		projection.Perspective(std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView),
		    kCameraNear, kCameraFar, 1.0f);
		const VD_Vector3 eye = document->fCameraTrack.GetValue(frame);
		projection.Translate(-eye.x, -eye.y, -eye.z);
		fRenderer->ApplyMatrix(projection);
	}

	if (fPassIndex == 0) {
		fForcedComposite = false;
		fLayerComposites
		    = layer->BeginRender(document, *fRenderer, target, fAuxBuffer, fLayerBuffer, settings);
		if (!fLayerComposites && fPsdWriter != nullptr) {
			// Every layer of a layered file needs its own pixels, effects or not.
			if (fLayerBuffer.Allocate(fRenderer->Width(), fRenderer->Height(), 32) == 0) {
				fLayerBuffer.Fill(rgb_color {0, 0, 0, 0});
				fLayerComposites = true;
				fForcedComposite = true;
			}
		}
	}

	const bool blurredBySubframes = settings.layerEffects && layer->fMotionBlur.CurValue()
	    && layer->fMotionBlurSubframes.CurValue();
	if (!blurredBySubframes) {
		if (fLayerComposites) {
			VD_Graphics* const second = settings.auxRenderer;
			settings.auxRenderer = nullptr;
			layer->DrawPass(
			    document, *fRenderer, *fLayerBuffer.Buffer(), fAuxBuffer, fPassIndex, settings);
			settings.auxRenderer = second;
		} else {
			layer->DrawPass(document, *fRenderer, target, fAuxBuffer, fPassIndex, settings);
		}
	}
	fPassIndex++;
	if (camera)
		fRenderer->Pop();

	const int32_t passes = layer->CountDrawPasses();
	if (fPassIndex < passes)
		return true;
	if (!fLayerComposites) {
		fLayerDone = true;
		return true;
	}

	VD_PixelBuffer& layerImage = *fLayerBuffer.Buffer();
	if (fForcedComposite)
		layerImage.UnpremultiplyAlpha();
	else
		layer->FinishRender(document, *fRenderer, target, fLayerBuffer, fAuxBuffer, settings);
	const int32_t padding = settings.bufferPadding;
	if (fPsdWriter != nullptr) {
		VD_PixelBuffer inside;
		const VD_Rect rect(
		    padding, padding, padding + target.width - 1, padding + target.height - 1);
		if (layerImage.SubBuffer(rect, inside, false) == 0)
			fPsdWriter->WriteLayerPixels(inside);
	}
	layerImage.CompositeBlendMode(layer->BlendingMode(), target, -padding, -padding, true);
	_ClearPadded(layerImage);
	fLayerComposites = false;
	fLayerDone = true;
	return true;
}

void KovoRenderMgr::_CombineStereo()
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	VD_PixelBuffer& target = *settings.targetImage->Buffer();
	target.EnsureRowBytes();
	const int32_t mode = document != nullptr ? document->StereoMode() : 0;
	if (fLeftEyeImage.HasPixels() && fLeftEyeImage.Width() == target.width
	    && fLeftEyeImage.Height() == target.height) {
		VD_PixelBuffer& left = *fLeftEyeImage.Buffer();
		left.EnsureRowBytes();
		if (mode == 1) {
			for (int32_t y = 0; y < target.height; y++) {
				const uint32_t* l = Row(left, y);
				uint32_t* r = Row(target, y);
				for (int32_t x = 0; x < target.width; x++)
					r[x] = 0xFF000000u | (l[x] & 0x00FF0000u) | (r[x] & 0x0000FFFFu);
			}
		} else if (mode == 2 || mode == 3) {
			VD_BaseImage stereo;
			if (stereo.Allocate(target.width, target.height, 32) == 0) {
				const rgb_color background
				    = document != nullptr ? document->BackCol() : rgb_color {255, 255, 255, 255};
				const int32_t half = target.width / 2;
				if (settings.dontPremultiply) {
					target.UnpremultiplyAlpha();
					left.UnpremultiplyAlpha();
				}
				// The right eye goes into the spare image, the left eye onto the target.
				VD_PixelBuffer& spare = *stereo.Buffer();
				spare.Fill(background);
				target.CompositeScaledOnto(spare, 0, 0, half, target.height, true, true);
				target.Fill(background);
				VD_PixelBuffer spareHalf;
				if (half > 0
				    && spare.SubBuffer(VD_Rect(0, 0, half - 1, target.height - 1), spareHalf, true)
				        == 0)
					spareHalf.Blit(target, mode == 2 ? target.width - half : 0, 0);
				left.CompositeScaledOnto(target, mode == 2 ? 0 : target.width - half, 0, half,
				    target.height, true, true);
				if (settings.dontPremultiply)
					target.PremultiplyAlpha();
			}
		}
	}
	fStereoPass = 2;
	if (document != nullptr)
		document->SetStereoEye(0);
}

void KovoRenderMgr::_FinishPixels()
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	VD_PixelBuffer& target = *settings.targetImage->Buffer();
	target.EnsureRowBytes();
	const int32_t pixelation = document != nullptr ? document->Pixelation() : 0;
	if (pixelation > 1 && target.width / pixelation > 1 && target.height / pixelation > 1) {
		const int32_t w = target.width / pixelation, h = target.height / pixelation;
		if (fPixelationImage.Allocate(w, h, 32) == 0) {
			target.BlitScaled(*fPixelationImage.Buffer(), 0, 0, w, h, false);
			fPixelationImage.Buffer()->BlitScaled(target, 0, 0, target.width, target.height, false);
		}
	}
	if (settings.dontPremultiply)
		target.UnpremultiplyAlpha();
	const int32_t grain = document != nullptr ? document->NoiseGrain() : 0;
	if (grain > 0) {
		// The grain of a frame is the same in every render of it.
		MersenneTwister generator;
		generator.Seed(static_cast<uint32_t>(fCurrentFrame));
		target.AddNoise(grain, &generator);
	}
	if (settings.useNTSCColors) {
		for (int32_t y = 0; y < target.height; y++) {
			uint32_t* row = Row(target, y);
			for (int32_t x = 0; x < target.width; x++) {
				const uint32_t p = row[x];
				row[x] = (p & 0xFF000000u) | (uint32_t(kNtscTable[(p >> 16) & 0xFF]) << 16)
				    | (uint32_t(kNtscTable[(p >> 8) & 0xFF]) << 8) | kNtscTable[p & 0xFF];
			}
		}
	}
}

void KovoRenderMgr::_WriteOutput(bool frameComplete)
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = _Document();
	VD_PixelBuffer& target = *settings.targetImage->Buffer();
	const bool individual = settings.exportLayersIndividually;

	if (fFrameSink) {
		std::string why;
		if (!fFrameSink(*settings.targetImage, fCurrentFrame, why)) {
			SetFailure(Failure::kRender,
			    why.empty() ? "Frame " + std::to_string(fCurrentFrame) + " could not be handed on."
			                : why);
			return;
		}
		if (fFrameDoneFlags != nullptr)
			fFrameDoneFlags[fCurrentFrame - fFrameDoneBase] = 1;
		fWrittenFrame++;
		return;
	}
	if (settings.movieWriter != nullptr) {
		if (fFlipForMovie)
			target.FlipVertical();
		const bool written = settings.movieWriter->WriteFrame(target);
		if (fFlipForMovie)
			target.FlipVertical();
		// A writer that was never opened takes nothing and fails nothing.
		if (!written && settings.movieWriter->BackEnd() != nullptr) {
			SetFailure(Failure::kWrite,
			    "Unable to write frame " + std::to_string(fCurrentFrame) + " to the movie.");
			return;
		}
		fWrittenFrame++;
		return;
	}
	if (settings.outputFormat.Matches("Image|PSD")) {
		if (fPsdWriter != nullptr) {
			errno = 0;
			fPsdWriter->Finish();
			bool written = fPsdWriter->CloseFile() == 0;
			int cause = errno;
			settings.psdWriter = nullptr;
			fPsdWriter.reset();
			if (written) {
				written = PutInPlace(fPsdTempPath, fPsdPath);
				cause = errno;
			} else {
				std::remove(fPsdTempPath.Buffer());
			}
			if (!written) {
				SetFailure(Failure::kWrite,
				    WriteFailureText("Unable to write the frame file", fPsdPath, cause));
				return;
			}
			if (fFrameDoneFlags != nullptr)
				fFrameDoneFlags[fCurrentFrame - fFrameDoneBase] = 1;
		}
		return;
	}
	if (settings.gifWriter != nullptr) {
		float fps = document != nullptr ? document->Fps() : kDefaultFps;
		if (settings.halfFps)
			fps /= 2.0f;
		settings.gifWriter->AddFrame(target, fps > 0.0f ? 1.0f / fps : 1.0f / kDefaultFps);
		fWrittenFrame++;
		return;
	}
	if (settings.savePath.IsEmpty() || (individual && frameComplete))
		return;

	const int32_t number = OutputFrameNumber(settings, fCurrentFrame);
	VD_Path path;
	if (individual) {
		fLayerFileCounter++;
		path = LayerFrameFileName(settings.savePath.Buffer(), fLayerFileCounter, number);
	} else {
		path = FrameFileName(settings.savePath.Buffer(), number);
	}
	if (!settings.outputFormat.Matches("Movie|SVG")) {
		_StartFrameFile(path, individual ? -1 : fCurrentFrame);
		return;
	}
	if (!_WriteFrameFile(path))
		return;
	if (fFrameDoneFlags != nullptr && !individual)
		fFrameDoneFlags[fCurrentFrame - fFrameDoneBase] = 1;
}

void KovoRenderMgr::_StartFrameFile(const VD_Path& path, int32_t doneFrame)
{
	// One file in flight: the one before is finished and its outcome taken first.
	_TakeFrameFileResult(true);
	if (Failed())
		return;
	if (fBackgroundWrites) {
		if (fFileWriter == nullptr)
			fFileWriter = std::make_unique<FrameFileWriter>();
		if (fFileWriter->Start(*fSettings->targetImage, path, doneFrame))
			return;
	} else {
		// Writes turned off in the range: the writer's copy of a frame is let go.
		fFileWriter.reset();
	}
	// Without memory for the copy or a thread the frame is written here and now.
	if (!_WriteFrameFile(path))
		return;
	if (fFrameDoneFlags != nullptr && doneFrame >= 0)
		fFrameDoneFlags[doneFrame - fFrameDoneBase] = 1;
}

void KovoRenderMgr::_TakeFrameFileResult(bool wait)
{
	if (fFileWriter == nullptr || !fFileWriter->Busy() || (!wait && !fFileWriter->Done()))
		return;
	const FrameFileWriter::Result result = fFileWriter->Wait();
	if (!result.written) {
		SetFailure(Failure::kWrite,
		    WriteFailureText("Unable to write the frame file", result.path, result.cause));
		return;
	}
	if (fFrameDoneFlags != nullptr && result.tag >= 0)
		fFrameDoneFlags[result.tag - fFrameDoneBase] = 1;
}

bool KovoRenderMgr::_WriteFrameFile(const VD_Path& path)
{
	ExportSettings& settings = *fSettings;
	errno = 0;
	if (settings.outputFormat.Matches("Movie|SVG")) {
		KovoDoc* document = _Document();
		if (document == nullptr)
			return true;
		// The stream writes beside the file and puts it in place only when complete. A failure
		// stops the render with its own error; the stream's alert would only repeat it, once
		// per worker.
		VD_FileStream stream;
		stream.SuppressSaveAlert();
		if (stream.Open(path.Buffer(), "w+") != 0) {
			SetFailure(Failure::kWrite,
			    WriteFailureText("Unable to create the frame file", path, errno));
			return false;
		}
		document->ExportScene(stream, KovoDoc::kExportSVG, nullptr);
		if (!stream.Close()) {
			SetFailure(Failure::kWrite,
			    WriteFailureText("Unable to write the frame file", path, errno));
			return false;
		}
		return true;
	}
	const bool written = fTargetScratchBytes > 0
	    ? FrameFileWriter::WriteWholeInPlace(*settings.targetImage, fTargetScratchBytes, path)
	    : FrameFileWriter::WriteWhole(*settings.targetImage, path);
	if (!written)
		SetFailure(Failure::kWrite, WriteFailureText("Unable to write the frame file", path, errno));
	return written;
}
