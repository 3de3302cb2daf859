#include "lib_kovo/group/grouplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The tools that pose bones at frame 0 keep the layer order where it was.
bool IsBonePoseTool(const KovoDoc* document)
{
	if (document == nullptr)
		return false;
	const char* tool = document->CurrentTool();
	return std::strcmp(tool, "VD_ManipulateBones") == 0
	    || std::strcmp(tool, "VD_BoneStrength") == 0;
}

bool AddsToMask(int32_t mode)
{
	return mode == MM_ADD_MASK || mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK
	    || mode == MM_CLEAR_ADD_MASK_INVIS;
}

bool SubtractsFromMask(int32_t mode)
{
	return mode == MM_SUB_MASK || mode == MM_SUB_MASK_INVIS;
}

// The vector child's setting that keeps its outlines out of the group mask.
bool ExcludesLinesFromMask(const KovoLayer* layer)
{
	if (layer == nullptr || layer->LayerType() != LT_VECTOR)
		return false;
	const auto* mesh = dynamic_cast<const MeshLayer*>(layer);
	return mesh != nullptr && mesh->fExcludeLinesFromMask;
}

uint32_t& Pixel32(VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + y * buffer.rowBytes)[x];
}

uint8_t& Pixel8(VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	return buffer.data[y * buffer.rowBytes + x];
}

uint32_t AlphaOf(uint32_t pixel)
{
	return pixel >> 24;
}

uint32_t WithAlpha(uint32_t pixel, uint32_t alpha)
{
	return (pixel & 0x00FFFFFFu) | (alpha << 24);
}

// The part of the child image of the mask's size, centred in it; false when it is smaller.
bool CentredPart(VD_PixelBuffer& image, const VD_PixelBuffer& mask, VD_PixelBuffer& part)
{
	if (image.width == mask.width && image.height == mask.height) {
		part = image;
		return true;
	}
	if (image.width < mask.width || image.height < mask.height)
		return false;
	const int32_t left = (image.width - mask.width) / 2;
	const int32_t top = (image.height - mask.height) / 2;
	const VD_Rect rect(left, top, left + mask.width - 1, top + mask.height - 1);
	return image.SubBuffer(rect, part, false) == 0;
}

// The largest alpha of the 3 x 3 neighbourhood.
uint32_t NeighbourhoodAlpha(VD_PixelBuffer& image, int32_t x, int32_t y)
{
	uint32_t best = 0;
	for (int32_t dy = -1; dy <= 1; dy++) {
		for (int32_t dx = -1; dx <= 1; dx++) {
			const int32_t nx = x + dx, ny = y + dy;
			if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height)
				best = std::max(best, AlphaOf(Pixel32(image, nx, ny)));
		}
	}
	return best;
}

} // namespace

bool GroupLayer::IsSimpleMask() const
{
	if (fOrdered.empty())
		return true;
	if (fGroupMask == GROUP_MASK_HIDE_ALL) {
		bool sawNotMasked = false;
		for (size_t i = 0; i < fOrdered.size(); i++) {
			const KovoLayer* child = fOrdered[i];
			const int32_t mode = child->MaskingMode();
			if (ExcludesLinesFromMask(child)) {
				if (i != 0)
					return false;
				for (size_t j = 1; j < fOrdered.size(); j++) {
					if (fOrdered[j]->MaskingMode() != MM_MASKED)
						return false;
				}
			}
			const bool allowed = mode == MM_MASKED || mode == MM_ADD_MASK
			    || (i == 0 && mode == MM_CLEAR_ADD_MASK) || mode == MM_NOTMASKED;
			if (!allowed)
				return false;
			if (sawNotMasked && mode != MM_NOTMASKED)
				return false;
			if (mode == MM_NOTMASKED)
				sawNotMasked = true;
		}
		return true;
	}
	if (fGroupMask == GROUP_MASK_SHOW_ALL) {
		bool sawSubtract = false;
		bool sawMaskedAfterSubtract = false;
		for (size_t i = 0; i < fOrdered.size(); i++) {
			const int32_t mode = fOrdered[i]->MaskingMode();
			if (i == 0 && AddsToMask(mode))
				continue;
			if (mode != MM_MASKED && !SubtractsFromMask(mode))
				return false;
			if (SubtractsFromMask(mode)) {
				if (sawMaskedAfterSubtract)
					return false;
				sawSubtract = true;
			} else if (sawSubtract) {
				sawMaskedAfterSubtract = true;
			}
		}
		return true;
	}
	return false;
}

int32_t GroupLayer::CountDrawPasses() const
{
	if (fLayers.empty())
		return 0;
	const int32_t count = CountLayers();
	if (!fOrdered.empty() && IsSimpleMask() && ExcludesLinesFromMask(fOrdered[0]))
		return count + 1;
	return count;
}

void GroupLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	const int32_t count = CountLayers();
	const bool lastItem = pass >= CountDrawPasses() - 1;
	const bool masked = fGroupMask != GROUP_MASK_NONE;
	target.EnsureRowBytes();
	if (masked && pass == 0) {
		if (fGroupMaskImage.Allocate(target.width, target.height, 8) == 0) {
			VD_PixelBuffer& mask = *fGroupMaskImage.Buffer();
			mask.EnsureRowBytes();
			const uint8_t fill = fGroupMask == GROUP_MASK_SHOW_ALL ? 255 : 0;
			for (int32_t y = 0; y < mask.height; y++)
				std::memset(mask.data + y * mask.rowBytes, fill, size_t(mask.width));
		}
	}
	auto finishItem = [&]() {
		if (lastItem)
			fGroupMaskImage.Free();
	};

	const bool extraItem = pass == count;
	KovoLayer* child = nullptr;
	if (extraItem && count > 0)
		child = fLayers[0].get();
	else if (pass >= 0 && pass < static_cast<int32_t>(fOrdered.size()))
		child = fOrdered[size_t(pass)];
	if (child == nullptr || !child->IsShownAt(document, true, false, -1, false)) {
		finishItem();
		return;
	}

	const bool simple = IsSimpleMask();
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	graphics.ApplyMatrix(own);

	VD_BaseImage childImage;
	const bool ownBuffer
	    = child->BeginRender(document, graphics, target, scratch, childImage, settings);
	if (!ownBuffer && masked) {
		if (childImage.Allocate(target.width, target.height, 32) == 0) {
			VD_PixelBuffer& buffer = *childImage.Buffer();
			buffer.EnsureRowBytes();
			for (int32_t y = 0; y < buffer.height; y++)
				std::memset(buffer.data + y * buffer.rowBytes, 0, size_t(buffer.width) * 4);
		}
	}
	const bool hasBuffer = childImage.HasPixels();
	VD_PixelBuffer& into = hasBuffer ? *childImage.Buffer() : target;

	VD_Graphics* direct = settings.auxRenderer;
	if (hasBuffer || masked) {
		settings.auxRenderer = nullptr;
	} else if (direct != nullptr) {
		direct->Push();
		if (IsImmuneToCamera())
			ApplyParentTransforms(docFrame, *direct);
		direct->ApplyMatrix(own);
	}

	const int32_t mode = child->MaskingMode();
	const bool vectorChild = child->LayerType() == LT_VECTOR;
	bool secondDrawing = false;
	if (masked && vectorChild) {
		if (extraItem) {
			settings.excludeFills = true;
		} else if (ExcludesLinesFromMask(child) && AddsToMask(mode)) {
			settings.excludeLines = true;
			secondDrawing = true;
		}
	}

	auto drawChild = [&]() {
		if (settings.layerEffects && child->fMotionBlur.CurValue())
			return;
		const int32_t items = child->CountDrawPasses();
		for (int32_t i = 0; i < items; i++)
			child->DrawPass(document, graphics, into, scratch, i, settings);
	};
	auto finishChild = [&]() {
		if (ownBuffer)
			child->FinishRender(document, graphics, target, childImage, scratch, settings);
		else
			childImage.Buffer()->UnpremultiplyAlpha();
	};
	drawChild();

	auto endItem = [&]() {
		if (direct != nullptr && !(hasBuffer || masked))
			direct->Pop();
		settings.auxRenderer = direct;
		graphics.Pop();
		settings.excludeFills = false;
		settings.excludeLines = false;
		finishItem();
	};

	if (!hasBuffer) {
		endItem();
		return;
	}
	const int32_t offset = (target.width == into.width && target.height == into.height)
	    ? 0
	    : -settings.bufferPadding;
	finishChild();

	VD_PixelBuffer* mask = fGroupMaskImage.HasPixels() ? fGroupMaskImage.Buffer() : nullptr;
	VD_PixelBuffer part;
	if (mask != nullptr && CentredPart(into, *mask, part)) {
		mask->EnsureRowBytes();
		if (AddsToMask(mode)) {
			if (extraItem) {
				for (int32_t y = 0; y < mask->height; y++) {
					for (int32_t x = 0; x < mask->width; x++) {
						const uint32_t m = Pixel8(*mask, x, y);
						uint32_t& p = Pixel32(part, x, y);
						if (m > 250)
							p = WithAlpha(p, AlphaOf(p) > m ? AlphaOf(p) - m : 0);
					}
				}
			}
			if (mode == MM_CLEAR_ADD_MASK || mode == MM_CLEAR_ADD_MASK_INVIS) {
				for (int32_t y = 0; y < mask->height; y++)
					std::memset(mask->data + y * mask->rowBytes, 0, size_t(mask->width));
			}
			bool expand = false;
			if (child->MaskExpansion() && (mode == MM_ADD_MASK || mode == MM_CLEAR_ADD_MASK)) {
				for (size_t j = size_t(std::max(pass, 0)) + 1; j < fOrdered.size(); j++) {
					if (fOrdered[j]->MaskingMode() == MM_MASKED && fOrdered[j]->BlendingMode() == 0)
						expand = true;
				}
			}
			for (int32_t y = 0; y < mask->height; y++) {
				for (int32_t x = 0; x < mask->width; x++) {
					const uint32_t a
					    = expand ? NeighbourhoodAlpha(part, x, y) : AlphaOf(Pixel32(part, x, y));
					uint8_t& m = Pixel8(*mask, x, y);
					m = uint8_t(std::min<uint32_t>(255, m + a));
				}
			}
			if ((mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK_INVIS) && !secondDrawing) {
				endItem();
				return;
			}
		} else if (SubtractsFromMask(mode)) {
			for (int32_t y = 0; y < mask->height; y++) {
				for (int32_t x = 0; x < mask->width; x++) {
					const uint32_t a = AlphaOf(Pixel32(part, x, y));
					uint8_t& m = Pixel8(*mask, x, y);
					m = uint8_t(m > a ? m - a : 0);
				}
			}
			if (mode == MM_SUB_MASK_INVIS) {
				endItem();
				return;
			}
		} else if (mode == MM_MASKED) {
			for (int32_t y = 0; y < mask->height; y++) {
				for (int32_t x = 0; x < mask->width; x++) {
					const uint32_t m = Pixel8(*mask, x, y);
					if (m == 255)
						continue;
					uint32_t& p = Pixel32(part, x, y);
					if (simple) {
						const uint32_t r = ((p >> 16) & 0xFFu) * m / 255;
						const uint32_t g = ((p >> 8) & 0xFFu) * m / 255;
						const uint32_t b = (p & 0xFFu) * m / 255;
						p = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
					} else {
						const uint32_t a = uint32_t(
						    std::lround(float(AlphaOf(p)) / 255.0f * float(m) / 255.0f * 255.0f));
						p = WithAlpha(p, a);
					}
				}
			}
		}
	}

	if (secondDrawing) {
		settings.excludeLines = false;
		for (int32_t y = 0; y < into.height; y++)
			std::memset(into.data + y * into.rowBytes, 0, size_t(into.width) * 4);
		settings.excludeFills = mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK_INVIS;
		drawChild();
		finishChild();
		settings.excludeFills = false;
	}

	const int32_t blend = child->BlendingMode();
	const bool straightTarget = blend != 0 && masked && mode == MM_MASKED;
	if (straightTarget)
		target.UnpremultiplyAlpha();
	into.CompositeBlendMode(blend, target, offset, offset, !straightTarget);
	if (straightTarget)
		target.PremultiplyAlpha();

	if (simple && mode != MM_NOTMASKED && pass < count && mask != nullptr
	    && mask->width == target.width && mask->height == target.height) {
		for (int32_t y = 0; y < target.height; y++) {
			for (int32_t x = 0; x < target.width; x++) {
				uint32_t& p = Pixel32(target, x, y);
				const uint32_t m = Pixel8(*mask, x, y);
				p = WithAlpha(p, fGroupMask == GROUP_MASK_HIDE_ALL ? m : std::min(AlphaOf(p), m));
			}
		}
	}
	endItem();
}

void GroupLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	// This group's own onion skin is drawn like the others'.
	const bool ownOnionSkin = mode == 9 && currentLayer == this;
	if (ownOnionSkin)
		mode = 8;

	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	if (docFrame == 0 && fLayerOrdering) {
		if (!IsBonePoseTool(document))
			fLayerOrder.UpdateCurValue(TotalTimingOffset());
		DepthSort(nullptr);
	}
	const uint32_t quality = fQualityFlags & KovoModelState::Instance().DrawQualityFlags();
	const bool maskLevel = (quality & LDQ_MASKING) != 0
	    && (fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL);
	if (maskLevel)
		graphics.PushMask(fGroupMask == GROUP_MASK_SHOW_ALL);

	RunLayerScript(document);
	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	graphics.ApplyMatrix(own);

	if (mode == 2) {
		if (currentLayer != this) {
			for (const auto& child : fLayers) {
				if (child.get() == currentLayer || child->IsGroupType()) {
					child->DrawOverlay(
					    document, graphics, buffer, mode, currentLayer, viewState, settings);
				}
			}
		} else if (ConstructionCurvesOn(currentLayer)) {
			const uint8_t* colour = KovoModelState::Instance().inactiveColor;
			graphics.SetSmoothing(true);
			graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
			graphics.DrawAxisArrows(fOrigin.x, fOrigin.y);
		}
	} else {
		_DrawChildOverlays(document, graphics, buffer, mode, currentLayer, viewState, settings);
	}

	graphics.Pop();
	if (maskLevel)
		graphics.PopMask();
	if (ownOnionSkin)
		mode = 9;
}

void GroupLayer::_DrawChildOverlays(KovoDoc* document, VD_Graphics& graphics,
    VD_PixelBuffer& buffer, int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
    const ExportSettings* settings)
{
	// A child may reorder the group while it draws; walk a copy.
	const std::vector<KovoLayer*> ordered = fOrdered;
	for (KovoLayer* child : ordered) {
		const bool isCurrent = child == currentLayer;
		if (isCurrent && mode != 8 && mode != 9 && !child->IsGroupType() && mode != 4)
			mode = 1;
		(void)child->UpdateReferencedLayer(nullptr);
		bool draw = child->IsShownAt(document, mode == 5, false, -1, false);
		if (child->IsRenderOnly() && !isCurrent && mode != 4 && mode != 5)
			draw = false;
		if (child->IsEditOnly() && (mode == 4 || mode == 5))
			draw = false;
		if (draw)
			child->DrawOverlay(document, graphics, buffer, mode, currentLayer, viewState, settings);
		if (isCurrent && mode != 4 && mode != 8 && mode != 9)
			mode = 3;
	}
}
