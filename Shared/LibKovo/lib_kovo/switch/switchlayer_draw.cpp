// Drawing of the switch layer: the shown child, or a transition between two children.
#include "lib_kovo/switch/switchlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

enum : int32_t {
	kDissolve = 100,
	kFadeDark = 101,
	kFadeBright = 102,
	kWipeHorizontal = 103,
	kWipeVertical = 104,
	kIris = 105,
	kLumaDissolve = 106
};

// Signed: the editing window's target runs bottom-up, with a negative rowBytes.
uint32_t* Row(VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

bool Allocate32(VD_BaseImage& image, int32_t width, int32_t height)
{
	if (image.Allocate(width, height, 32) != 0 || !image.HasPixels())
		return false;
	image.Buffer()->EnsureRowBytes();
	return true;
}

void FillWith(VD_PixelBuffer& buffer, uint32_t pixel)
{
	for (int32_t y = 0; y < buffer.height; y++)
		std::fill_n(Row(buffer, y), buffer.width, pixel);
}

uint32_t PackedColour(const rgb_color& colour)
{
	return (uint32_t(colour.a) << 24) | (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8)
	    | uint32_t(colour.b);
}

// Copies the overlapping rows of one 32-bit buffer into another.
void CopyRows(VD_PixelBuffer& from, VD_PixelBuffer& to)
{
	const int32_t width = std::min(from.width, to.width);
	const int32_t height = std::min(from.height, to.height);
	for (int32_t y = 0; y < height; y++)
		std::memcpy(Row(to, y), Row(from, y), size_t(width) * 4);
}

int32_t RoundHalfAway(float value)
{
	return int32_t(std::lround(value));
}

// Lowers (darken) or raises the HSV value of every pixel that has some alpha.
void ShiftValue(VD_PixelBuffer& target, int32_t amount, bool darken)
{
	for (int32_t y = 0; y < target.height; y++) {
		uint32_t* row = Row(target, y);
		for (int32_t x = 0; x < target.width; x++) {
			const uint32_t p = row[x];
			if ((p >> 24) == 0)
				continue;
			const rgb_color rgb = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
			hsv_color hsv = VD_ColorOps::Rgb2Hsv(rgb);
			hsv.v = uint8_t(darken ? std::max(0, hsv.v - amount) : std::min(255, hsv.v + amount));
			const rgb_color back = VD_ColorOps::Hsv2Rgb(hsv);
			row[x] = (p & 0xFF000000u) | (uint32_t(back.r) << 16) | (uint32_t(back.g) << 8)
			    | uint32_t(back.b);
		}
	}
}

// Blackens everything outside a centred circle of radius r, in view units (the half-height is 1):
// a frame-sized rectangle with the circle cut out of it by the even-odd rule, anti-aliased. The
// quarter arcs' handles are 9/16 of r, so the circle bulges slightly, as the iris always has.
void IrisMask(VD_PixelBuffer& target, float r)
{
	if (target.width <= 0 || target.height <= 0)
		return;
	VD_Graphics graphics(&target);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	graphics.SetSmoothing(true);
	graphics.SetBezierTolerance(2.0f);
	graphics.SetColor(0, 0, 0, 255);
	const float x = 2.0f * float(target.width) / float(target.height);
	const float h = r * 9.0f * 2.0f * 0.03125f;
	graphics.BeginShape();
	graphics.AddLine(-x, -2.0f, x, -2.0f);
	graphics.AddLine(x, -2.0f, x, 2.0f);
	graphics.AddLine(x, 2.0f, -x, 2.0f);
	graphics.AddLine(-x, 2.0f, -x, -2.0f);
	const VD_Vector2 arcs[4][4] = {
	    {{-r, 0.0f}, {-r, -h}, {-h, -r}, {0.0f, -r}},
	    {{0.0f, -r}, {h, -r}, {r, -h}, {r, 0.0f}},
	    {{-r, 0.0f}, {-r, h}, {-h, r}, {0.0f, r}},
	    {{0.0f, r}, {h, r}, {r, h}, {r, 0.0f}},
	};
	for (const auto& arc : arcs)
		graphics.AddCurve(arc);
	(void)graphics.EndShape();
}

struct TransitionMix {
	int32_t mode;
	float t;
	uint32_t background;
};

// Mixes the outgoing picture (the transition buffer) and the incoming child into the target.
void MixTransition(const TransitionMix& mix, VD_PixelBuffer& outgoing, VD_PixelBuffer& incoming,
    VD_PixelBuffer& target)
{
	const float t = mix.t;
	const float u = t < 0.5f ? 2.0f * t : 2.0f * (1.0f - t);
	const bool firstHalf = t < 0.5f;
	// The incoming child over the background, in the transition buffer.
	auto incomingOverBackground = [&]() {
		FillWith(outgoing, mix.background);
		incoming.CompositeOnto(outgoing, 0, 0, true);
	};
	switch (mix.mode) {
	case kDissolve: {
		CopyRows(outgoing, target);
		incomingOverBackground();
		const uint32_t alpha = uint32_t(RoundHalfAway(t * 255.0f));
		for (int32_t y = 0; y < outgoing.height; y++) {
			uint32_t* row = Row(outgoing, y);
			for (int32_t x = 0; x < outgoing.width; x++)
				row[x] = (row[x] & 0x00FFFFFFu) | (alpha << 24);
		}
		outgoing.CompositeOnto(target, 0, 0, true);
		break;
	}
	case kFadeDark:
	case kFadeBright:
		if (firstHalf)
			CopyRows(outgoing, target);
		else
			incoming.Blit(target, 0, 0);
		if (target.depth == 32)
			ShiftValue(target, RoundHalfAway(u * u * 255.0f), mix.mode == kFadeDark);
		break;
	case kWipeHorizontal:
	case kWipeVertical: {
		CopyRows(outgoing, target);
		incomingOverBackground();
		const bool across = mix.mode == kWipeHorizontal;
		const int32_t extent = across ? outgoing.width : outgoing.height;
		const int32_t first = RoundHalfAway(float(extent - 1) * (1.0f - t));
		VD_Rect rect = across ? VD_Rect(first, 0, outgoing.width - 1, outgoing.height - 1)
		                      : VD_Rect(0, first, outgoing.width - 1, outgoing.height - 1);
		VD_PixelBuffer part;
		if (first <= extent - 1 && outgoing.SubBuffer(rect, part, true) == 0) {
			const int32_t x = across ? first + target.width - outgoing.width : 0;
			const int32_t y = across ? 0 : first + target.height - outgoing.height;
			part.CompositeOnto(target, x, y, true);
		}
		break;
	}
	case kIris:
		if (firstHalf)
			CopyRows(outgoing, target);
		else
			incoming.Blit(target, 0, 0);
		IrisMask(target, 1.0f - u);
		break;
	case kLumaDissolve: {
		CopyRows(outgoing, target);
		incomingOverBackground();
		if (outgoing.depth != 32 && outgoing.depth == target.depth)
			break;
		const int32_t low = RoundHalfAway(128.0f - 128.0f * t);
		const int32_t high = RoundHalfAway(128.0f + 127.0f * t);
		const int32_t width = std::min(outgoing.width, target.width);
		const int32_t height = std::min(outgoing.height, target.height);
		for (int32_t y = 0; y < height; y++) {
			uint32_t* row = Row(target, y);
			const uint32_t* in = Row(outgoing, y);
			for (int32_t x = 0; x < width; x++) {
				const uint32_t p = row[x];
				const int32_t grey
				    = int32_t(((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu)) / 3;
				if (grey > low && grey < high)
					row[x] = in[x];
			}
		}
		break;
	}
	default:
		CopyRows(outgoing, target);
		break;
	}
}

} // namespace

int32_t SwitchLayer::CountDrawPasses() const
{
	return 1;
}

void SwitchLayer::_DrawChild(KovoDoc* document, KovoLayer* child, VD_Graphics& graphics,
    VD_PixelBuffer& target, VD_BaseImage& scratch, VD_BaseImage* childImage,
    ExportSettings& settings)
{
	const bool transition = childImage != nullptr;
	VD_BaseImage ownImage;
	VD_BaseImage& image = transition ? *childImage : ownImage;
	const bool ownBuffer = child->BeginRender(document, graphics, target, scratch, image, settings);
	if (transition && !ownBuffer && Allocate32(image, target.width, target.height))
		FillWith(*image.Buffer(), 0);
	const bool hasBuffer = image.HasPixels();
	VD_PixelBuffer& into = hasBuffer ? *image.Buffer() : target;

	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	graphics.ApplyMatrix(own);
	VD_Graphics* direct = settings.auxRenderer;
	const bool directPrepared = direct != nullptr && !hasBuffer && !transition;
	if (hasBuffer || transition) {
		settings.auxRenderer = nullptr;
	} else if (directPrepared) {
		direct->Push();
		if (IsImmuneToCamera())
			ApplyParentTransforms(docFrame, *direct);
		direct->ApplyMatrix(own);
	}

	const int32_t items = child->CountDrawPasses();
	for (int32_t i = 0; i < items; i++)
		child->DrawPass(document, graphics, into, scratch, i, settings);

	settings.auxRenderer = direct;
	if (directPrepared)
		direct->Pop();
	if (hasBuffer) {
		if (ownBuffer)
			child->FinishRender(document, graphics, target, image, scratch, settings);
		else
			image.Buffer()->UnpremultiplyAlpha();
		if (!transition) {
			const int32_t offset = (target.width == into.width && target.height == into.height)
			    ? 0
			    : -settings.bufferPadding;
			into.CompositeBlendMode(child->BlendingMode(), target, offset, offset, true);
		}
	}
	graphics.Pop();
}

void SwitchLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t /*pass*/, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (fLayers.empty())
		return;
	target.EnsureRowBytes();

	// A transition runs over the hold frames before the next key.
	const int32_t frame = fCurFrame;
	const int32_t keys = fSwitchValues.CountKeys();
	int32_t mode = 0, next = 0, hold = 0;
	const int32_t id = keys > 0 ? fSwitchValues.FindKeyIndex(frame) : -1;
	if (id >= 0 && id < keys - 1 && fSwitchValues.GetKeyWhen(id) <= frame) {
		InterpSetting interp;
		fSwitchValues.GetKeyInterpByID(id, interp);
		mode = interp.interpMode;
		hold = interp.hold;
		next = fSwitchValues.GetKeyWhen(id + 1);
	}
	KovoLayer* outgoing = ChildNamedOrLast(fSwitchValues.CurValue().Buffer());
	const bool transition = document != nullptr && mode >= kFirstTransitionMode && hold > 0
	    && frame >= next - hold;
	if (!transition) {
		if (outgoing->IsShownAt(document, true, false, -1, false))
			_DrawChild(document, outgoing, graphics, target, scratch, nullptr, settings);
		return;
	}

	const float t = 1.0f - float(next - frame) / float(hold);
	const int32_t rememberedFrame = document->CurFrame();
	const uint32_t background = PackedColour(document->BackCol());
	VD_BaseImage transitionImage;
	if (!Allocate32(transitionImage, target.width, target.height))
		return;
	VD_PixelBuffer& outgoingPicture = *transitionImage.Buffer();
	FillWith(outgoingPicture, background);
	{
		VD_BaseImage childImage;
		_DrawChild(document, outgoing, graphics, target, scratch, &childImage, settings);
		if (childImage.HasPixels())
			childImage.Buffer()->CompositeOnto(outgoingPicture, 0, 0, true);
		for (int32_t y = 0; y < outgoingPicture.height; y++) {
			uint32_t* row = Row(outgoingPicture, y);
			for (int32_t x = 0; x < outgoingPicture.width; x++)
				row[x] |= 0xFF000000u;
		}
	}

	// The incoming child as it is posed at the next key, shown or not.
	const VD_String nextName = fSwitchValues.GetValueByID(id + 1);
	KovoLayer* incoming = ChildNamedOrLast(nextName.Buffer());
	document->Refresh(next - TotalTimingOffset(), false, false);
	VD_BaseImage incomingImage;
	_DrawChild(document, incoming, graphics, target, scratch, &incomingImage, settings);
	if (incomingImage.HasPixels()) {
		const TransitionMix mix = {mode, t, background};
		MixTransition(mix, outgoingPicture, *incomingImage.Buffer(), target);
	} else {
		CopyRows(outgoingPicture, target);
	}
	document->Refresh(rememberedFrame, false, false);
}

void SwitchLayer::Bounds(VD_BBox& bounds) const
{
	bounds.Clear();
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	KovoLayer* child = ActiveChildAt(docFrame);
	if (child == nullptr)
		return;
	VD_BBox box;
	child->Bounds(box);
	if (box.IsEmpty())
		return;
	VD_Matrix matrix;
	child->GetLayerTransform(docFrame, matrix, nullptr);
	matrix.Transform(box);
	bounds.AccumulateBBox(box);
	bounds.fEmpty = false;
}

void SwitchLayer::BoundsAt(int32_t frame, VD_BBox& bounds) const
{
	bounds.Clear();
	const int32_t docFrame = frame;
	KovoLayer* child = ActiveChildAt(docFrame);
	if (child == nullptr)
		return;
	VD_BBox box;
	child->BoundsAt(frame, box);
	if (box.IsEmpty())
		return;
	VD_Matrix matrix;
	child->GetLayerTransform(docFrame, matrix, nullptr);
	matrix.Transform(box);
	bounds.AccumulateBBox(box);
	bounds.fEmpty = false;
}

void SwitchLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	const bool ownOnionSkin = mode == 9 && currentLayer == this;
	if (ownOnionSkin)
		mode = 8;
	if (mode == 8 && currentLayer != nullptr && currentLayer != this && IsMyChild(currentLayer)) {
		DrawOverlay(document, graphics, buffer, mode, this, viewState, settings);
		if (ownOnionSkin)
			mode = 9;
		return;
	}

	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	if (document != nullptr && docFrame == 0) {
		const char* tool = document->CurrentTool();
		if (std::strcmp(tool, "VD_ManipulateBones") != 0
		    && std::strcmp(tool, "VD_BoneStrength") != 0) {
			for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
				K_Bone* bone = fSkeleton->Bone(i);
				bone->fPos = bone->fAnimPos.GetValue(fCurFrame);
				bone->fAngle = bone->fAnimAngle.GetValue(fCurFrame);
				bone->fScale = bone->fAnimScale.GetValue(fCurFrame);
			}
			fSwitchValues.UpdateCurValue(TotalTimingOffset());
		}
	}
	fSkeleton->UpdateBoneMatrix(-1);
	RunLayerScript(document);

	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	graphics.ApplyMatrix(own);

	KovoLayer* holder = nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child.get() == currentLayer || child->IsMyChild(currentLayer)) {
			holder = child.get();
			break;
		}
	}
	const char* shownName = fSwitchValues.CurValue().Buffer();
	if (mode == 2) {
		if (currentLayer != this) {
			KovoLayer* child = holder != nullptr ? holder : ChildNamedOrLast(shownName);
			if (child != nullptr && (child == currentLayer || child->IsGroupType()))
				child->DrawOverlay(
				    document, graphics, buffer, mode, currentLayer, viewState, settings);
			if (child != nullptr && child == currentLayer)
				_DrawBonesForChild(document, graphics, *child, mode, viewState);
		} else if (ConstructionCurvesOn(currentLayer)) {
			const char* tool = document != nullptr ? document->CurrentTool() : "";
			const bool strengthTool = std::strcmp(tool, "VD_BoneStrength") == 0
			    || std::strcmp(tool, "VD_ManipulateBones") == 0
			    || std::strcmp(tool, "VD_OffsetBone") == 0;
			if (strengthTool && docFrame == 0)
				DrawBoneStrengthRegions(document, graphics, true);
			else if (IsPhysicsInEffect(docFrame))
				DrawBonePhysicsRegions(document, graphics, mode);
			DrawBones(document, graphics, mode, viewState, true);
			const bool smoothing = graphics.Smoothing();
			const uint8_t* colour = KovoModelState::Instance().inactiveColor;
			graphics.SetSmoothing(true);
			graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
			graphics.DrawAxisArrows(fOrigin.x, fOrigin.y);
			graphics.SetSmoothing(smoothing);
		}
	} else if (!fLayers.empty() && document != nullptr) {
		KovoLayer* child = holder;
		if (child == nullptr || KovoModelState::Instance().activeSwitchLayerOnly) {
			// The last child of the shown name, the last child when none has it.
			child = fLayers.back().get();
			for (const std::unique_ptr<KovoLayer>& candidate : fLayers) {
				if (std::strcmp(candidate->Name(), shownName) == 0)
					child = candidate.get();
			}
		}
		const bool isCurrent = child == currentLayer;
		if ((isCurrent || child == document->GetDrawingLayer()) && mode != 8 && mode != 9
		    && !child->IsGroupType() && mode != 4)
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
	graphics.Pop();
	if (ownOnionSkin)
		mode = 9;
}

void SwitchLayer::_DrawBonesForChild(
    KovoDoc* document, VD_Graphics& graphics, KovoLayer& child, int32_t mode, int32_t viewState)
{
	const char* tool = document != nullptr ? document->CurrentTool() : "";
	bool selectable = false;
	if (std::strcmp(tool, "VD_BindLayer") == 0) {
		// Exactly the bone the child is bound to is selected.
		const int32_t bound = child.LayerParentBone();
		for (int32_t i = 0; i < fSkeleton->CountBones(); i++)
			fSkeleton->Bone(i)->fSelected = i == bound;
		selectable = bound >= 0 && bound < fSkeleton->CountBones();
	}
	if (child.LayerType() == 1 || std::strcmp(tool, "VD_ManipulateBones") == 0
	    || std::strcmp(tool, "VD_OffsetBone") == 0)
		selectable = true;
	const uint32_t quality = fQualityFlags & KovoModelState::Instance().DrawQualityFlags();
	if ((quality & LDQ_WIREFRAME) == 0)
		return;
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	if (docFrame == 0
	    && (std::strcmp(tool, "VD_ManipulateBones") == 0 || std::strcmp(tool, "VD_OffsetBone") == 0))
		DrawBoneStrengthRegions(document, graphics, selectable);
	DrawBones(document, graphics, mode, viewState, selectable);
}
