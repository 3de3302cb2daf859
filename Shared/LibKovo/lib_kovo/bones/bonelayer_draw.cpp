// The bone layer in the editing view: its children's overlays, its bones as coloured diamonds or
// circles with their marks, and the bone tools' regions of influence and physics radii.
#include "lib_kovo/bones/bonelayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_guibase/views/vd_labelcolors.h"

namespace {

constexpr float kZeroLength = 1e-5f;
// Alphas of the bone fills and regions.
constexpr uint8_t kFillAlpha = 128;
constexpr uint8_t kRegionAlpha = 32;
constexpr uint8_t kElbowAlpha = 64;
const rgb_color kSelectedParentColour = {102, 152, 203, 255};
constexpr float kDegrees = 57.29578f;

bool IsTool(const KovoDoc* document, const char* tool)
{
	return document != nullptr && std::strcmp(document->CurrentTool(), tool) == 0;
}

bool IsBoneTool(const KovoDoc* document)
{
	return IsTool(document, "VD_ManipulateBones") || IsTool(document, "VD_OffsetBone")
	    || IsTool(document, "VD_BoneStrength");
}

rgb_color ColourOf(const uint8_t colour[4])
{
	return rgb_color {colour[0], colour[1], colour[2], colour[3]};
}

rgb_color WithAlpha(rgb_color colour, uint8_t alpha)
{
	colour.a = alpha;
	return colour;
}

void UseColour(VD_Graphics& graphics, const rgb_color& colour)
{
	graphics.SetColor(colour.r, colour.g, colour.b, colour.a);
}

VD_Vector2 Mapped(const VD_Matrix& matrix, VD_Vector2 point)
{
	matrix.Transform(point);
	return point;
}

// The fill of a colour tag at half opacity; false for an untagged bone.
bool TagFill(int32_t tag, rgb_color& colour)
{
	static const rgb_color kTags[] = {{220, 64, 64, 255}, {240, 160, 0, 255},
	    {240, 240, 0, 255}, {64, 220, 64, 255}, {64, 64, 220, 255}, {192, 96, 240, 255}};
	if (tag >= 1 && tag <= 6)
		colour = kTags[tag - 1];
	else if (tag >= 7 && tag <= 11)
		colour = LabelColors::Get().ColorOf(tag);
	else
		return false;
	colour.a = kFillAlpha;
	return true;
}

// Bones moved by other bones or by dynamics, which the Bone menu can hide past frame 0.
bool HiddenAsControlled(const K_Bone& bone, int32_t layerFrame)
{
	return KovoModelState::Instance().hideControlledBones && layerFrame >= 1
	    && (bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0
	        || bone.fBoneDynamics.CurValue());
}

bool BoneShown(const K_Bone& bone)
{
	return !bone.fHidden && bone.IsGroupVisible(false);
}

// The rounded capsule around a bone of length L, half-width c, in bone coordinates mapped by
// the matrix, added to the shape under construction.
void AddCapsule(VD_Graphics& graphics, const VD_Matrix& matrix, float length, float c)
{
	const float h = c * 9.0f * 2.0f * 0.03125f;
	const float l = length;
	auto curve = [&](VD_Vector2 a, VD_Vector2 b, VD_Vector2 d, VD_Vector2 e) {
		VD_Vector2 cp[4] = {Mapped(matrix, a), Mapped(matrix, b), Mapped(matrix, d),
		    Mapped(matrix, e)};
		graphics.AddCurve(cp);
	};
	curve({-c, 0.0f}, {-c, -h}, {-h, -c}, {0.0f, -c});
	curve({-c, 0.0f}, {-c, h}, {-h, c}, {0.0f, c});
	curve({l, -c}, {l + h, -c}, {l + c, -h}, {l + c, 0.0f});
	curve({l, c}, {l + h, c}, {l + c, h}, {l + c, 0.0f});
	if (std::fabs(l) >= kZeroLength) {
		curve({0.0f, -c}, {0.25f * l, -c}, {0.75f * l, -c}, {l, -c});
		curve({0.0f, c}, {0.25f * l, c}, {0.75f * l, c}, {l, c});
	}
}

// The regions are drawn without smoothing, with pen width 1, and in an OpenGL view in the
// renderer's overlay state, so that the translucent fills blend; all is put back afterwards.
class RegionDrawingScope {
public:
	explicit RegionDrawingScope(VD_Graphics& graphics)
	    : fGraphics(graphics)
	    , fSmoothing(graphics.Smoothing())
	    , fPen(graphics.PenWidth())
	{
		auto* gl = dynamic_cast<VD_Graphics_OpenGL_Fixed*>(&graphics);
		if (gl != nullptr && gl->IsOpenGL() && !gl->OverlayState()) {
			fOverlay = gl;
			gl->SetOverlayState(true);
		}
		graphics.SetSmoothing(false);
		graphics.SetPenWidth(1);
	}
	~RegionDrawingScope()
	{
		fGraphics.SetSmoothing(fSmoothing);
		fGraphics.SetPenWidth(fPen);
		if (fOverlay != nullptr)
			fOverlay->SetOverlayState(false);
	}
	RegionDrawingScope(const RegionDrawingScope&) = delete;
	RegionDrawingScope& operator=(const RegionDrawingScope&) = delete;

private:
	VD_Graphics& fGraphics;
	bool fSmoothing;
	int32_t fPen;
	VD_Graphics_OpenGL_Fixed* fOverlay = nullptr;
};

} // namespace

bool BoneLayer::_BonesAtRest(const KovoDoc* document) const
{
	return document != nullptr && document->CurFrame() == 0 && !IsBoneTool(document);
}

bool BoneLayer::HasSmartBoneAction(const K_Bone* bone) const
{
	if (bone == nullptr || bone->fName.IsEmpty())
		return false;
	const std::string name = bone->Name();
	for (const std::string& candidate : {name, name + " 2"}) {
		if (HasAction(candidate.c_str()) && bone->fAnimAngle.ActionByName(candidate.c_str()))
			return true;
	}
	return false;
}

void BoneLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	const bool ownOnionSkin = mode == 9 && currentLayer == this;
	if (ownOnionSkin)
		mode = 8;

	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	if (document != nullptr && docFrame == 0)
		_PoseForRestTools(document);

	const uint32_t quality = fQualityFlags & KovoModelState::Instance().DrawQualityFlags();
	const bool maskLevel = (quality & LDQ_MASKING) != 0
	    && (fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL);
	if (maskLevel)
		graphics.PushMask(fGroupMask == GROUP_MASK_SHOW_ALL);

	RunLayerScript(document);
	fSkeleton->UpdateFixedAngles();
	fSkeleton->UpdateBoneMatrix(-1);

	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	graphics.ApplyMatrix(own);

	if (mode == 2) {
		const uint32_t wireframe = quality & LDQ_WIREFRAME;
		if (currentLayer != this) {
			for (const auto& child : fLayers) {
				if (child.get() == currentLayer || child->IsGroupType())
					child->DrawOverlay(
					    document, graphics, buffer, mode, currentLayer, viewState, settings);
			}
			if (currentLayer != nullptr && currentLayer->ControllingBoneLayer() == this) {
				bool highlight = false;
				if (IsTool(document, "VD_BindLayer")) {
					const int32_t bound = currentLayer->LayerParentBone();
					for (int32_t i = 0; i < fSkeleton->CountBones(); i++)
						fSkeleton->Bone(i)->fSelected = i == bound;
					highlight = bound >= 0 && bound < fSkeleton->CountBones();
				}
				const int32_t type = currentLayer->LayerType();
				if (type == 1 || type == 2 || type == 8 || IsTool(document, "VD_SelectBone")
				    || IsTool(document, "VD_ManipulateBones") || IsTool(document, "VD_OffsetBone"))
					highlight = true;
				if (wireframe != 0) {
					if (docFrame == 0
					    && (IsTool(document, "VD_ManipulateBones")
					        || IsTool(document, "VD_OffsetBone")))
						DrawBoneStrengthRegions(document, graphics, highlight);
					DrawBones(document, graphics, mode, viewState, highlight);
				}
			}
		} else if (ConstructionCurvesOn(currentLayer)) {
			if (!(IsTool(document, "VD_SketchBones") && docFrame != 0)) {
				if (docFrame == 0
				    && (IsTool(document, "VD_BoneStrength")
				        || IsTool(document, "VD_ManipulateBones")
				        || IsTool(document, "VD_OffsetBone")))
					DrawBoneStrengthRegions(document, graphics, true);
				else if (IsPhysicsInEffect(docFrame))
					DrawBonePhysicsRegions(document, graphics, mode);
				DrawBones(document, graphics, mode, viewState, true);
			}
			graphics.SetSmoothing(true);
			UseColour(graphics, ColourOf(KovoModelState::Instance().inactiveColor));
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

void BoneLayer::_PoseForRestTools(KovoDoc* document)
{
	const bool poseTool
	    = IsTool(document, "VD_ManipulateBones") || IsTool(document, "VD_BoneStrength");
	if (!poseTool) {
		for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
			K_Bone* bone = fSkeleton->Bone(i);
			bone->fPos = bone->fAnimPos.GetValue(fCurFrame);
			bone->fAngle = bone->fAnimAngle.GetValue(fCurFrame);
			bone->fScale = bone->fAnimScale.GetValue(fCurFrame);
			bone->MarkGroupVisibilityUnknown();
		}
		for (int32_t g = 0; g < fSkeleton->CountGroups(); g++)
			fSkeleton->Group(g)->fActiveBone.UpdateCurValue(fCurFrame);
		if (fLayerOrdering) {
			fLayerOrder.UpdateCurValue(TotalTimingOffset());
			if (fLayerOrder.CountKeys() > 1)
				DepthSort(nullptr);
		}
		return;
	}
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		K_Bone* bone = fSkeleton->Bone(i);
		bone->fScale = bone->fAnimScale.GetValue(fCurFrame);
	}
	fSkeleton->UpdateBoneMatrix(-1);
	const int32_t iterations = fIKIterations;
	fIKIterations = kFullIKIterations;
	bool changed = _ApplyTargetBones(fCurFrame);
	fIKIterations = iterations;
	changed = ApplySmartBoneActions(0, 3) == 1 || changed;
	if (KovoLayer* controller = ControllingBoneLayer(); controller != nullptr && controller != this)
		changed = controller->ApplySmartBoneActions(0, 3) == 1 || changed;
	if (changed) {
		fSkeleton->UpdateFixedAngles();
		fSkeleton->UpdateBoneMatrix(-1);
	}
}

void BoneLayer::DrawBoneStrengthRegions(KovoDoc* document, VD_Graphics& graphics, bool highlight)
{
	const KovoModelState& state = KovoModelState::Instance();
	const bool atRest = _BonesAtRest(document);
	const int32_t layerFrame = fCurFrame;
	RegionDrawingScope scope(graphics);
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		const K_Bone& bone = *fSkeleton->Bone(i);
		if (!BoneShown(bone) || HiddenAsControlled(bone, layerFrame))
			continue;
		float c = 0.0f;
		const bool zero = std::fabs(bone.fLength) < kZeroLength;
		if (fSkeleton->fBindingMode == REGION_BINDING)
			c = zero ? 0.5f * 0.05f * bone.fStrength : 0.5f * bone.fLength * bone.fStrength;
		else
			c = std::pow(zero ? 0.0002f : 0.004f * bone.fLength, 0.25f) * bone.fStrength;
		rgb_color colour = ColourOf(state.inactiveColor);
		if (highlight && bone.fSelected)
			colour = ColourOf(state.selectionColor);
		else if (highlight && !bone.fIKLock.CurValue())
			colour = ColourOf(state.elementColor);
		UseColour(graphics, WithAlpha(colour, kRegionAlpha));
		graphics.BeginShape();
		AddCapsule(graphics, atRest ? bone.fRestMatrix : bone.fMovedMatrix, bone.fLength, c);
		(void)graphics.EndShape();
	}
}

void BoneLayer::DrawBonePhysicsRegions(KovoDoc* document, VD_Graphics& graphics, int32_t /*mode*/)
{
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	bool physics = false;
	for (KovoLayer* layer = Parent(); layer != nullptr && !physics; layer = layer->Parent()) {
		if (auto* group = dynamic_cast<GroupLayer*>(layer))
			physics = group->IsPhysicsEnabled(docFrame);
	}
	if (!physics)
		return;
	const KovoModelState& state = KovoModelState::Instance();
	const bool atRest = _BonesAtRest(document);
	RegionDrawingScope scope(graphics);
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		const K_Bone& bone = *fSkeleton->Bone(i);
		if (!BoneShown(bone))
			continue;
		const float radius = bone.fPhysicsRadius > -1e-6f ? bone.fPhysicsRadius : bone.fStrength;
		rgb_color colour = ColourOf(state.elementColor);
		if (bone.fSelected)
			colour = ColourOf(state.selectionColor);
		else if (bone.fIKLock.CurValue())
			colour = ColourOf(state.inactiveColor);
		UseColour(graphics, WithAlpha(colour, kRegionAlpha));
		graphics.BeginShape();
		AddCapsule(graphics, atRest ? bone.fRestMatrix : bone.fMovedMatrix, bone.fLength, radius);
		(void)graphics.EndShape();
	}
}

void BoneLayer::DrawBones(
    KovoDoc* document, VD_Graphics& graphics, int32_t /*mode*/, int32_t viewState, bool active)
{
	const KovoModelState& state = KovoModelState::Instance();
	const rgb_color element = ColourOf(state.elementColor);
	const rgb_color selection = ColourOf(state.selectionColor);
	const rgb_color inactive = ColourOf(state.inactiveColor);
	const int32_t layerFrame = fCurFrame;
	const bool atRest = _BonesAtRest(document);
	const bool bindTool = IsTool(document, "VD_BindPoints");

	// Smart-bone editing: the action's bone is named like the action, without a " 2".
	std::string actionBone;
	const bool smartEditing = CurrentAction()[0] != '\0' && IsSmartBoneAction(CurrentAction());
	if (smartEditing) {
		actionBone = CurrentAction();
		if (actionBone.size() > 2 && actionBone.compare(actionBone.size() - 2, 2, " 2") == 0)
			actionBone.resize(actionBone.size() - 2);
	}

	const bool smoothing = graphics.Smoothing();
	const float tolerance = graphics.BezierTolerance();
	graphics.SetSmoothing(true);
	graphics.SetBezierTolerance(2.0f);
	graphics.SetPenWidth(1);
	UseColour(graphics, element);

	int32_t selectedCount = 0;
	int32_t selectedParent = -1;
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		const K_Bone& bone = *fSkeleton->Bone(i);
		if (BoneShown(bone) && bone.fSelected) {
			selectedCount++;
			selectedParent = bone.fParent;
		}
	}
	if (selectedCount != 1)
		selectedParent = -1;

	KovoLayer* current = document != nullptr ? document->CurrentLayer() : nullptr;
	const bool otherCurrent = current != nullptr && current != this;
	const float pixelsPerUnit
	    = float(graphics.Height()) * graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f));
	const float viewScale = pixelsPerUnit > 1e-6f ? pixelsPerUnit : 1.0f;

	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		const K_Bone& bone = *fSkeleton->Bone(i);
		if (!BoneShown(bone) || HiddenAsControlled(bone, layerFrame))
			continue;
		const bool actionsBone = smartEditing && actionBone == bone.Name();

		// a. Colour and pen.
		int32_t pen = actionsBone ? 4 : 1;
		rgb_color colour = element;
		bool elbow = false;
		if (!active) {
			colour = inactive;
		} else if (bone.fSelected) {
			colour = selection;
		} else if (smartEditing) {
			const bool still = bone.fAnimAngle.CountKeys() <= 1 && bone.fAnimScale.CountKeys() <= 1
			    && bone.fAnimPos.CountKeys() <= 1;
			if (still) {
				colour = inactive;
			} else if (actionsBone) {
				pen = 4;
				colour = selection;
			} else {
				pen = 2;
				colour = element;
			}
		} else if (i == selectedParent) {
			colour = kSelectedParentColour;
		} else if (bone.fIKLock.CurValue() || bone.fAngleControlParent >= 0
		    || bone.fPosControlParent >= 0 || bone.fScaleControlParent >= 0
		    || bone.fBoneDynamics.CurValue()) {
			colour = inactive;
		}
		if (!smartEditing && otherCurrent && active) {
			if (current->LayerParentBone() < 0 && current->HasFlexiBoneSubset()) {
				if (current->IsIncludedInFlexiBoneSubset(i)) {
					pen = 2;
					elbow = current->IsFlexiBoneSubsetElbow() && bone.fParent >= 0
					    && current->IsIncludedInFlexiBoneSubset(bone.fParent);
				} else if (!bone.fSelected) {
					colour = inactive;
				}
			} else if (current->LayerParentBone() >= 0) {
				if (current->LayerParentBone() == i)
					pen = 6;
				else if (!bone.fSelected)
					colour = inactive;
			}
		}
		graphics.SetPenWidth(pen);
		UseColour(graphics, colour);

		// b. Shape.
		const VD_Matrix& outline = atRest ? bone.fRestMatrix : bone.fMovedMatrix;
		const VD_Matrix& marks = atRest ? bone.fRestMatrix : bone.fUnscaledMovedMatrix;
		const float w = bone.DisplayWidth(viewScale);
		const bool circle = bone.fLength < kZeroLength;
		const float length = bone.fLength;
		const VD_Vector2 base = Mapped(outline, VD_Vector2(0.0f, 0.0f));
		const VD_Vector2 tip = Mapped(outline, circle ? VD_Vector2(-w, 0.0f) : VD_Vector2(length, 0.0f));
		const VD_Vector2 side1 = Mapped(outline, circle ? VD_Vector2(0.0f, w) : VD_Vector2(w, w));
		const VD_Vector2 side2 = Mapped(outline, VD_Vector2(w, -w));
		const float markLength = circle ? w : length / 2.0f;
		const float restAngle = bone.fAnimAngle.GetValue(0);
		const VD_Vector2 markBase = Mapped(marks, VD_Vector2(0.0f, 0.0f));
		auto markEnd = [&](float offset) {
			// The marks stand at the rest angle from the parent's direction.
			const float angle = offset + restAngle - bone.fAngle;
			return Mapped(marks, VD_Vector2(markLength * std::cos(angle), markLength * std::sin(angle)));
		};
		const float radius = (tip - base).Mag();

		// c. Fill.
		rgb_color fill;
		bool filled = TagFill(bone.Tags(), fill);
		if (!filled && bone.Tags() == 0 && bindTool) {
			fill = WithAlpha(fSkeleton->BindingColor(i), kFillAlpha);
			filled = true;
		}
		if (filled) {
			UseColour(graphics, fill);
			if (circle) {
				graphics.FillCircle(base, radius);
			} else {
				graphics.BeginShape();
				graphics.AddLine(base.x, base.y, side1.x, side1.y);
				graphics.AddLine(side1.x, side1.y, tip.x, tip.y);
				graphics.AddLine(tip.x, tip.y, side2.x, side2.y);
				graphics.AddLine(side2.x, side2.y, base.x, base.y);
				(void)graphics.EndShape();
			}
			UseColour(graphics, colour);
		}

		// d. Outline.
		auto drawOutline = [&]() {
			if (circle) {
				graphics.FrameCircle(base, radius);
				if (bone.fConstraints) {
					const VD_Vector2 from = base + (base - tip) * 2.0f;
					graphics.DrawLine(from.x, from.y, base.x, base.y);
				} else {
					const VD_Vector2 a = base + (base - side1);
					const VD_Vector2 b = base + (base - tip);
					graphics.DrawLine(a.x, a.y, base.x, base.y);
					graphics.DrawLine(b.x, b.y, base.x, base.y);
				}
				return;
			}
			graphics.DrawLine(base.x, base.y, side1.x, side1.y);
			graphics.DrawLine(side1.x, side1.y, tip.x, tip.y);
			graphics.DrawLine(base.x, base.y, side2.x, side2.y);
			graphics.DrawLine(side2.x, side2.y, tip.x, tip.y);
			if (fSkeleton->GroupForBone(i, false) == nullptr)
				return;
			const VD_Vector2 middle = (side1 + side2) * 0.5f;
			const VD_Vector2 e = base + (middle - base) * 2.0f;
			VD_Vector2 direction = tip - base;
			if (direction.Mag() > 0.0f)
				direction = direction * (1.0f / direction.Mag());
			for (const bool first : {true, false}) {
				const VD_Vector2 s = first ? side1 : side2;
				const VD_Vector2 other = first ? side2 : side1;
				const float chord = (e - s).Mag() / 3.0f;
				VD_Vector2 across = s - other;
				if (across.Mag() > 0.0f)
					across = across * (1.0f / across.Mag());
				VD_Vector2 cp[4] = {s, s + direction * chord, e + across * chord, e};
				graphics.DrawBezier(cp);
			}
			const VD_Vector2 toE = e - base;
			const float reach = 0.92f * toE.Mag();
			const float angle = std::atan2(toE.y, toE.x);
			for (const float turn : {0.34906584f, -0.34906584f}) {
				const VD_Vector2 end(base.x + reach * std::cos(angle + turn),
				    base.y + reach * std::sin(angle + turn));
				graphics.DrawLine(base.x, base.y, end.x, end.y);
			}
		};
		drawOutline();

		// e. Flip marks.
		const float g = 0.075f * length;
		const float hh = 3.0f * w;
		auto line = [&](VD_Vector2 a, VD_Vector2 b) {
			a = Mapped(outline, a);
			b = Mapped(outline, b);
			graphics.DrawLine(a.x, a.y, b.x, b.y);
		};
		if (bone.fFlipV.CurValue()) {
			line({g, hh}, {g + w, hh - w});
			line({g, hh}, {g - w, hh - w});
			line({g, -hh}, {g + w, w - hh});
			line({g, -hh}, {g - w, w - hh});
		}
		if (bone.fFlipH.CurValue()) {
			line({hh + g, 0.0f}, {hh + g - 2.0f * w, 2.0f * w});
			line({hh + g, 0.0f}, {hh + g - 2.0f * w, -2.0f * w});
			line({g - hh, 0.0f}, {g - hh + 2.0f * w, 2.0f * w});
			line({g - hh, 0.0f}, {g - hh + 2.0f * w, -2.0f * w});
		}

		// f. The action's bone outlined again while another bone is edited.
		if (smartEditing && actionsBone && !bone.fSelected) {
			graphics.SetPenWidth(3);
			UseColour(graphics, element);
			drawOutline();
			UseColour(graphics, colour);
		}

		// g. Constraint marks.
		graphics.SetPenWidth(1);
		if (active && bone.fConstraints && (bone.fSelected || circle)) {
			const VD_Vector2 low = markEnd(bone.fMinConstraint);
			const VD_Vector2 high = markEnd(bone.fMaxConstraint);
			graphics.DrawLine(markBase.x, markBase.y, low.x, low.y);
			graphics.DrawLine(markBase.x, markBase.y, high.x, high.y);
		}

		// h. Elbow circle.
		if (elbow) {
			UseColour(graphics, WithAlpha(colour, kElbowAlpha));
			graphics.FillCircle(base, 0.3f * bone.fLength);
			UseColour(graphics, colour);
			graphics.SetPenWidth(4);
			graphics.FrameCircle(base, 0.3f * bone.fLength);
			graphics.SetPenWidth(1);
		}

		// i. Target mark.
		bool target = false;
		VD_Vector2 targetAt;
		if (bone.fIKLock.CurValue()) {
			target = true;
			targetAt = bone.fIKParentTarget.CurValue();
		} else if (fSkeleton->IsBoneATarget(i, layerFrame)) {
			target = true;
			targetAt = Mapped(bone.fMovedMatrix, VD_Vector2(0.0f, 0.0f));
		}
		if (target) {
			graphics.SetPenWidth(1);
			graphics.SetBezierTolerance(2.0f);
			for (const float r : {2.0f, 4.0f, 6.0f})
				graphics.FrameCirclePixelRadius(targetAt, r);
		}

		// j. Animated parent mark.
		if (bone.fAnimParent.CountKeys() > 1) {
			graphics.SetPenWidth(2);
			const VD_Vector2 at = Mapped(bone.fMovedMatrix, VD_Vector2(0.0f, 0.0f));
			graphics.FrameCirclePixelRadius(at, 3.0f);
			graphics.FrameCirclePixelRadius(VD_Vector2(at.x - 5.0f, at.y), 4.0f);
			graphics.FrameCirclePixelRadius(VD_Vector2(at.x + 5.0f, at.y), 4.0f);
			graphics.SetPenWidth(1);
		}

		// k. Label, in the second label font for a bone that drives a smart-bone action.
		if ((fQualityFlags & state.DrawQualityFlags() & LDQ_LABELS) != 0 && viewState != 2
		    && !bone.fName.IsEmpty() && bone.IsLabelShowing()) {
			VD_Font* font = graphics.LabelFont(HasSmartBoneAction(&bone) ? 1 : 0);
			if (font != nullptr) {
				VD_Font* previous = graphics.Font();
				graphics.SetFont(font);
				_DrawBoneLabel(graphics, bone, base, tip, atRest);
				graphics.SetFont(previous);
			}
		}
	}
	graphics.SetSmoothing(smoothing);
	graphics.SetBezierTolerance(tolerance);
	graphics.SetPenWidth(1);
}

void BoneLayer::_DrawBoneLabel(VD_Graphics& graphics, const K_Bone& bone, const VD_Vector2& base,
    const VD_Vector2& tip, bool /*atRest*/)
{
	VD_Point screenBase, screenTip;
	if (!graphics.WorldToScreen(base, screenBase) || !graphics.WorldToScreen(tip, screenTip))
		return;
	const K_Bone* parent = fSkeleton->Bone(bone.fParent);
	const bool rootLike = parent == nullptr
	    || (parent->fParent < 0
	        && std::fabs(parent->fAngle - parent->fAnimAngle.GetValue(0)) < 0.17453294f);
	const VD_Vector2 restBase = Mapped(bone.fRestMatrix, VD_Vector2(0.0f, 0.0f));
	const VD_Vector2 restTip = Mapped(bone.fRestMatrix, VD_Vector2(bone.fLength, 0.0f));
	float direction = std::atan2(restTip.y - restBase.y, restTip.x - restBase.x) * kDegrees;
	if (direction < 0.0f)
		direction += 360.0f;
	const float rounded = std::round(direction);
	const bool axial = (rounded >= 0.0f && rounded <= 9.0f)
	    || (direction > 80.0f && direction < 100.0f) || (direction > 170.0f && direction < 190.0f)
	    || (direction > 260.0f && direction < 280.0f) || (direction > 350.0f && direction < 370.0f);
	const bool narrow = bone.fConstraints && bone.fMinConstraint > -1.7453293f
	    && bone.fMaxConstraint < 1.7453293f;
	int32_t horizontal = 0, vertical = 2;
	// The text operation places the text at the current point, which projects to the pixel.
	VD_Vector2 place = base;
	if (rootLike && axial && narrow) {
		const float j = 0.075f * bone.fLength;
		const VD_Vector2 d = tip - base;
		if (std::fabs(d.x) >= std::fabs(d.y)) {
			place.x += d.x >= 0.0f ? -j : j;
			horizontal = d.x >= 0.0f ? 0 : 1;
			vertical = 4;
		} else {
			place.y += d.y >= 0.0f ? -j : j;
			horizontal = 4;
			vertical = d.y >= 0.0f ? 3 : 2;
		}
		VD_Point at;
		if (!graphics.WorldToScreen(place, at))
			return;
	} else {
		horizontal = screenBase.x >= screenTip.x ? 1 : 0;
		vertical = screenBase.y >= screenTip.y ? 3 : 2;
		const float rest = bone.fAnimAngle.GetValue(0);
		if (bone.fParent < 0 && std::fabs(std::sin(rest)) > std::fabs(std::cos(rest)))
			horizontal = 4;
		else
			vertical = 4;
	}
	graphics.MoveTo(place.x, place.y);
	graphics.DrawText(bone.Name(), horizontal, vertical);
}
