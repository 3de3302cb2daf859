#include "lib_kovo/render/kovorenderoutput.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr int32_t kMaxVariants = 10000;
// Grows the bounds of a layer preview by this much on each side, in document units.
constexpr float kBoundsMargin = 1.0f / 15.0f;
constexpr float kBoundsScale = 1.25f;
constexpr int32_t kEmptyPreviewSize = 8;
// tan(30 degrees): half the camera's field of view.
constexpr float kTanHalfView = 0.57735027f;

int32_t RoundHalfAway(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

// The frames a per-frame render writes, as its own stepping would.
template <typename F> void ForEachOutputFrame(const ExportSettings& settings, F&& visit)
{
	const int32_t step = settings.halfFps ? 2 : std::max(settings.frameInc, 1);
	ExportSettings numbering;
	numbering.halfFps = settings.halfFps;
	numbering.masterStartFrame = settings.startFrame;
	for (int32_t frame = settings.startFrame; frame <= settings.endFrame; frame += step) {
		if (!visit(FrameFileName(settings.savePath.Buffer(), OutputFrameNumber(numbering, frame))))
			return;
	}
}

// Sets the process-wide view mode for a preview render and puts it back.
class ViewModeScope {
public:
	ViewModeScope()
	    : fSaved(KovoModelState::Instance().brvxViewMode)
	{
		KovoModelState::Instance().brvxViewMode = 0;
	}
	~ViewModeScope() { KovoModelState::Instance().brvxViewMode = fSaved; }
	ViewModeScope(const ViewModeScope&) = delete;
	ViewModeScope& operator=(const ViewModeScope&) = delete;

private:
	int32_t fSaved;
};

void RenderRange(ExportSettings& settings)
{
	KovoRenderMgr manager;
	(void)manager.Begin(&settings);
	while (manager.RenderNext()) { }
}

} // namespace

bool FrameWithinRenderBudget(int32_t width, int32_t height)
{
	return width >= 1 && height >= 1 && int64_t(width) * height <= kMaxRenderPixels;
}

VD_String FrameTooLargeMessage(const char* document, int32_t width, int32_t height)
{
	return VD_String("%s cannot be rendered: its frame of %d x %d pixels is larger than the "
	                 "largest frame the program renders (%lld pixels, 9000 x 9000).",
	    document != nullptr ? document : "", width, height,
	    static_cast<long long>(kMaxRenderPixels));
}

VD_Path UniqueOutputPath(const ExportSettings& settings)
{
	if (!IsPerFrameKind(settings.outputFormat.kind))
		return settings.savePath.MakeUnique("_");
	VD_Path variant;
	for (int32_t number = 1; number <= kMaxVariants; number++) {
		variant = settings.savePath.NumberedVariant(number, "_");
		if (!FrameFileName(variant.Buffer(), 1).Exists())
			return variant;
	}
	return variant;
}

bool DeleteOutputFiles(const ExportSettings& settings)
{
	if (!IsPerFrameKind(settings.outputFormat.kind)) {
		bool isFolder = false;
		if (!settings.savePath.Exists(&isFolder))
			return true;
		return !isFolder && settings.savePath.Delete();
	}
	bool any = false;
	ForEachOutputFrame(settings, [&any](const VD_Path& path) {
		bool isFolder = false;
		if (!path.Exists(&isFolder))
			any = true;
		else if (!isFolder && path.Delete())
			any = true;
		return true;
	});
	return any;
}

bool OutputFilesExist(const ExportSettings& settings)
{
	if (!IsPerFrameKind(settings.outputFormat.kind))
		return settings.savePath.IsFile();
	bool found = false;
	ForEachOutputFrame(settings, [&found](const VD_Path& path) {
		found = path.IsFile();
		return !found;
	});
	return found;
}

int32_t RenderDocumentImage(KovoDoc* document, int32_t frame, VD_BaseImage* image, int32_t maxSize)
{
	if (document == nullptr || image == nullptr || document->Height() <= 0)
		return -3;
	const float ratio = static_cast<float>(document->Width()) / document->Height();
	const float side = static_cast<float>(maxSize);
	const int32_t width = ratio > 1.0f ? maxSize : RoundHalfAway(ratio * side);
	const int32_t height = ratio > 1.0f ? RoundHalfAway(side / ratio) : maxSize;
	const int32_t status = image->Allocate(width, height, 32);
	if (status != 0)
		return status;

	const ViewModeScope viewMode;
	VD_BaseImage scratch;
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	settings.document = document;
	settings.targetImage = image;
	settings.extraImageQuality = true;
	settings.workImage = &scratch;
	settings.startFrame = frame;
	settings.endFrame = frame;
	settings.masterStartFrame = frame;
	RenderRange(settings);
	return 0;
}

int32_t RenderLayerToImage(KovoLayer* layer, int32_t frame, VD_BaseImage* image, int32_t maxSize,
    float aspect, bool fastDraw, int32_t minSize)
{
	if (layer == nullptr || image == nullptr)
		return -3;
	const ViewModeScope viewMode;
	// The picture comes from a document of its own, built and drawn here.
	const DocumentCopyScope copying;
	KovoDoc* source = layer->Document();
	const bool muted = source != nullptr && source->RenderMutedChannels();
	const int32_t shownFrame = layer->CurFrame() - layer->TotalTimingOffset();

	KovoDoc document;
	if (source != nullptr)
		document.CopyFrom(source, false);
	// The copy plays muted channels exactly when the source does.
	document.SetRenderMutedChannels(muted);
	if (!fastDraw)
		document.SetBackCol(rgb_color {0, 0, 0, 0});

	std::unique_ptr<KovoLayer> owned = layer->Duplicate();
	if (owned == nullptr)
		return -3;
	KovoLayer* copy = owned.get();
	copy->fTranslation.Clear(0);
	copy->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	copy->fScale.Clear(0);
	copy->fScale.SetValue(0, VD_Vector3(1.0f, 1.0f, 1.0f));
	for (AnimVal* rotation : {&copy->fRotationX, &copy->fRotationY, &copy->fRotationZ}) {
		rotation->Clear(0);
		rotation->SetValue(0, 0.0f);
	}
	copy->fShear.Clear(0);
	copy->fShear.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	// The picture is framed by the camera; a camera-immune layer would ignore it.
	copy->SetImmuneToCamera(false);
	copy->fAlpha.Clear(0);
	copy->fAlpha.SetValue(0, 1.0f);
	if (copy->fBlur.CountKeys() > 1)
		copy->fBlur.Clear(0);
	document.AddLayer(std::move(owned));
	copy->SetCurFrame(frame, false, muted);

	VD_BBox bounds;
	copy->Bounds(bounds);
	int32_t status = 0;
	if (bounds.IsEmpty()) {
		status = image->Allocate(kEmptyPreviewSize, kEmptyPreviewSize, 32);
		if (status == 0)
			image->Fill(rgb_color {0, 0, 0, 0});
	} else {
		bounds.fMin.x -= kBoundsMargin;
		bounds.fMin.y -= kBoundsMargin;
		bounds.fMax.x += kBoundsMargin;
		bounds.fMax.y += kBoundsMargin;
		const VD_Vector3 centre((bounds.fMin.x + bounds.fMax.x) / 2.0f,
		    (bounds.fMin.y + bounds.fMax.y) / 2.0f, (bounds.fMin.z + bounds.fMax.z) / 2.0f);
		const float boxWidth = (bounds.fMax.x - bounds.fMin.x) * kBoundsScale;
		const float boxHeight = (bounds.fMax.y - bounds.fMin.y) * kBoundsScale;

		// The camera sees exactly the box's height from in front of its centre.
		const float distance = boxHeight > 0.0f ? boxHeight / 2.0f / kTanHalfView : 1.0f;
		const VD_Vector3 eye(centre.x, centre.y, centre.z + distance);
		const int32_t keyFrame = document.CurrentDocAction()[0] != '\0' ? 0 : frame;
		for (int32_t at : {keyFrame, document.CurFrame()}) {
			document.fCameraTrack.SetValue(at, eye);
			document.fCameraZoom.SetValue(at, 1.0f);
			document.fCameraRoll.SetValue(at, 0.0f);
			document.fCameraPanTilt.SetValue(at, VD_Vector2(0.0f, 0.0f));
		}

		float shape = aspect;
		if (shape < 0.0f)
			shape = boxHeight > 0.0f ? boxWidth / boxHeight : 1.0f;
		const float side = static_cast<float>(maxSize);
		float width = shape > 1.0f ? side : shape * side;
		float height = shape > 1.0f ? side / shape : side;
		const float least = static_cast<float>(minSize);
		if (least > width || least > height) {
			const float scale = least / std::min(width, height);
			width *= scale;
			height *= scale;
		}
		status = image->Allocate(RoundHalfAway(width), RoundHalfAway(height), 32);
		if (status == 0) {
			VD_BaseImage scratch;
			ExportSettings settings;
			settings.Reset();
			settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
			settings.document = &document;
			settings.layer = copy;
			settings.targetImage = image;
			settings.startFrame = frame;
			settings.endFrame = frame;
			settings.masterStartFrame = frame;
			if (fastDraw) {
				settings.useDrawMode = true;
				settings.antialiasing = true;
				settings.shapeEffects = false;
				settings.layerEffects = false;
				settings.extraImageQuality = false;
				settings.dontPremultiply = false;
			} else {
				settings.extraImageQuality = true;
				settings.workImage = &scratch;
			}
			RenderRange(settings);
			if (!fastDraw)
				image->Buffer()->UnpremultiplyAlpha();
		}
	}

	std::unique_ptr<KovoLayer> removed = document.RemoveLayer(copy);
	removed.reset();
	if (layer->CurFrame() - layer->TotalTimingOffset() != shownFrame)
		layer->SetCurFrame(shownFrame, false, muted);
	return status;
}
