#include "lib_kovo/patch/patchlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr char kPatchSuffix[] = "/Layers/PatchLayer/Patch=-Patch";
constexpr char kUnlinkedName[] = "/Layers/PatchLayer/UnlinkedPatch=(Unlinked Patch)";
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/patchlayer";
// Files before this version name the target by its absolute layer id.
constexpr int32_t kFirstRelativeIDVersion = 30;
// Files from this version name the target by its uuid.
constexpr int32_t kFirstUUIDVersion = 47;
// The pixels kept around the disc's drawn area in a render.
constexpr int32_t kWorkMargin = 4;

enum : int32_t { kPatchCheckNoWord = 59, kCheckTargetLayer = 73, kCheckTargetUUID = 79 };

// The place of a layer among its siblings: its parent's children, or the document's top-level
// layers; -1 when it is not there.
int32_t SiblingIndex(const KovoLayer* layer, const KovoLayer* parent, const KovoDoc* document)
{
	if (layer == nullptr)
		return -1;
	if (parent != nullptr) {
		if (!parent->IsGroupType())
			return -1;
		return static_cast<const GroupLayer*>(parent)->IndexOfLayer(layer);
	}
	if (document == nullptr)
		return -1;
	for (int32_t i = 0; i < document->CountLayers(); i++) {
		if (document->Layer(i) == layer)
			return i;
	}
	return -1;
}

// The bone a patch borrows from its target while it draws, put back on leaving.
class BorrowedBone {
public:
	BorrowedBone(KovoLayer& patch, const KovoLayer* target)
	    : fPatch(patch)
	    , fSaved(patch.LayerParentBone())
	{
		if (fSaved == -1 && target != nullptr)
			patch.SetLayerParentBone(target->LayerParentBone());
	}
	~BorrowedBone() { fPatch.SetLayerParentBone(fSaved); }
	BorrowedBone(const BorrowedBone&) = delete;
	BorrowedBone& operator=(const BorrowedBone&) = delete;

private:
	KovoLayer& fPatch;
	int32_t fSaved;
};

} // namespace

PatchLayer::PatchLayer()
{
	fParentBone = -1;
}

PatchLayer::PatchLayer(const PatchLayer& other)
    : KovoLayer(other)
    , fWorkRect(other.fWorkRect)
    , fOffScreen(other.fOffScreen)
    , fAbsoluteID(other.fAbsoluteID)
{
	if (other.fTarget != nullptr) {
		fTargetUUID.Set(other.fTarget->UUID());
		fTargetIndex = SiblingIndex(other.fTarget, other.Parent(), other.Document());
	} else {
		fTargetUUID.Set(other.fTargetUUID);
		fTargetIndex = other.fTargetIndex;
	}
}

PatchLayer::~PatchLayer() = default;

const char* PatchLayer::ClassName() const
{
	return "PatchLayer";
}

bool PatchLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "PatchLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> PatchLayer::Clone() const
{
	return std::make_unique<PatchLayer>(*this);
}

int32_t PatchLayer::LayerType() const
{
	return LT_PATCH;
}

void PatchLayer::SetTargetLayer(KovoLayer* layer)
{
	if (layer == this || (layer != nullptr && layer->LayerType() != LT_VECTOR))
		return;
	fTarget = layer;
	fTargetIndex = -1;
	fTargetUUID.Set("");
	ResolveTarget();
}

KovoLayer* PatchLayer::TargetLayer()
{
	if (fDocument != nullptr && fDocument->IsPlaying())
		return fTarget;
	ResolveTarget();
	if (fDocument != nullptr && fTarget != nullptr && !fDocument->IsLayerValid(fTarget))
		fTarget = nullptr;
	return fTarget;
}

void PatchLayer::ResolveTarget()
{
	if (fDocument == nullptr || fDocument->IsRestoringSnapshot())
		return;
	if (fRememberedParent != nullptr && fRememberedParent != fParent)
		fTarget = nullptr;
	if (fTarget != nullptr && !fDocument->IsLayerValid(fTarget))
		fTarget = nullptr;
	if (fTarget == nullptr && (fTargetIndex >= 0 || !fTargetUUID.IsEmpty())) {
		if (!fTargetUUID.IsEmpty()) {
			fTarget = fDocument->LayerByUUID(fTargetUUID.Buffer());
		} else if (fAbsoluteID) {
			fTarget = fDocument->LayerByAbsoluteID(fTargetIndex);
		} else if (fParent != nullptr) {
			if (fParent->IsGroupType()) {
				const auto* group = static_cast<const GroupLayer*>(fParent);
				if (fTargetIndex < group->CountLayers())
					fTarget = group->Layer(fTargetIndex);
			}
		} else if (fTargetIndex < fDocument->CountLayers()) {
			fTarget = fDocument->Layer(fTargetIndex);
		}
	}
	if (fTarget == this)
		fTarget = nullptr;
	fRememberedParent = fParent;
}

void PatchLayer::ResolveLinks(KovoLayer* rootGroup)
{
	if (fDocument == nullptr)
		return;
	if (!fTargetUUID.IsEmpty()) {
		KovoLayer* found = nullptr;
		if (rootGroup != nullptr && rootGroup->IsGroupType())
			found
			    = static_cast<GroupLayer*>(rootGroup)->FindLayerByUUID(fTargetUUID.Buffer(), true);
		if (found == nullptr)
			found = fDocument->LayerByUUID(fTargetUUID.Buffer());
		fTarget = found != this ? found : nullptr;
		fTargetUUID.Set("");
		fTargetIndex = -1;
	}
	KovoLayer::ResolveLinks(rootGroup);
}

const char* PatchLayer::Name() const
{
	auto* self = const_cast<PatchLayer*>(this);
	KovoLayer* target = self->TargetLayer();
	if (target != nullptr) {
		VD_String name(target->Name());
		name.Append(Localize(kPatchSuffix));
		self->fName.Set(name);
	} else {
		self->fName.Set(Localize(kUnlinkedName));
	}
	return fName.Buffer();
}

void PatchLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	RunLayerScript(fDocument);
}

void PatchLayer::Bounds(VD_BBox& bounds) const
{
	bounds.fMin = VD_Vector3(-kDiscRadius, -kDiscRadius, 0.0f);
	bounds.fMax = VD_Vector3(kDiscRadius, kDiscRadius, 0.0f);
	bounds.fEmpty = true;
}

void PatchLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto node = [this](const char* type) {
		auto message = std::make_unique<VD_Message>();
		message->Set("NodeType", type);
		message->Set("LayerType", "10");
		message->Set("BranchName", Name());
		return message;
	};
	tree.push_back(node("LStart"));
	KovoLayer::AddToLayerTree(tree);
	tree.push_back(node("LEnd"));
}

bool PatchLayer::SupportsExportPass(int32_t) const
{
	return false;
}

void PatchLayer::ExportPass(VD_IoStream&, int32_t kind, VD_Message& options)
{
	if (kind == kExportFBX)
		ExportFBX(options);
}

KovoLayer* PatchLayer::_DrawableTarget()
{
	ResolveTarget();
	if (fTarget == nullptr || fDocument == nullptr || !fDocument->IsLayerValid(fTarget)
	    || fTarget->LayerType() != LT_VECTOR)
		return nullptr;
	return fTarget;
}

void PatchLayer::_ApplyTransform(KovoDoc* document, VD_Graphics& graphics)
{
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	VD_Matrix transform;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), transform, document);
	graphics.ApplyMatrix(transform);
}

int32_t PatchLayer::CountDrawPasses() const
{
	return 3;
}

void PatchLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings)
{
	if (document != nullptr && fDocument == nullptr)
		SetDocument(document);
	// A perspective shadow's image leaves patches out.
	if (IsDrawingPerspectiveShadow() || settings.excludePatchLayers || fDocument == nullptr
	    || target.data == nullptr || target.depth != 32 || pass < 0 || pass > 2)
		return;
	KovoLayer* patchTarget = _DrawableTarget();
	if (patchTarget == nullptr)
		return;
	const KovoRenderStyle* renderStyle = fDocument->GlobalRenderStyle();
	if (renderStyle != nullptr && renderStyle->fFillStyle == RS_FILL_BACKGROUND_SHOWTHROUGH)
		return;
	auto* targetLayer = static_cast<MeshLayer*>(patchTarget);
	const BorrowedBone bone(*this, targetLayer);
	(void)UpdateReferencedLayer(nullptr);
	UpdateToDocFrame(*fDocument);

	// The graphics draws into a buffer of its own; the target may be smaller by the padding.
	VD_PixelBuffer original = *graphics.TargetBuffer();
	const int32_t width = original.data != nullptr ? original.width : target.width;
	const int32_t height = original.data != nullptr ? original.height : target.height;
	const int32_t margin
	    = (width == target.width && height == target.height) ? 0 : settings.bufferPadding;

	if (pass == 0) {
		graphics.Push();
		_ApplyTransform(fDocument, graphics);
		graphics.SetBoundsTracking(true);
		graphics.ResetBounds();
		graphics.SetPenWidth(1);
		graphics.SetColor(0, 0, 0, 255);
		graphics.FrameCircle(VD_Vector2(0.0f, 0.0f), kDiscRadius);
		graphics.SetBoundsTracking(false);
		graphics.Pop();
		float minX = 0.0f, minY = 0.0f, maxX = -1.0f, maxY = -1.0f;
		graphics.GetBounds(minX, minY, maxX, maxY);
		fWorkRect.Set(int32_t(minX) - kWorkMargin, int32_t(minY) - kWorkMargin,
		    int32_t(maxX) + kWorkMargin, int32_t(maxY) + kWorkMargin);
		fOffScreen = fWorkRect.left > width - 1 || fWorkRect.top > height - 1 || fWorkRect.right < 0
		    || fWorkRect.bottom < 0;
		fWorkRect.Set(std::clamp(fWorkRect.left, 0, width - 1),
		    std::clamp(fWorkRect.top, 0, height - 1), std::clamp(fWorkRect.right, 0, width - 1),
		    std::clamp(fWorkRect.bottom, 0, height - 1));
		if (!fOffScreen) {
			if (fMaskWidth != width || fMaskHeight != height) {
				fMask.assign(size_t(width) * size_t(height), 0);
				fMaskWidth = width;
				fMaskHeight = height;
			}
			for (int32_t y = fWorkRect.top; y <= fWorkRect.bottom; y++)
				std::memset(&fMask[size_t(y) * size_t(width) + size_t(fWorkRect.left)], 0,
				    size_t(fWorkRect.right - fWorkRect.left + 1));
		}
	}
	if (fOffScreen || fMaskWidth != width || fMaskHeight != height)
		return;
	KovoLayer* drawn = pass == 0 ? static_cast<KovoLayer*>(this) : targetLayer;
	if (!drawn->IsShownAt(fDocument, true, false, -1, false))
		return;

	if (fLayerImage.Width() != width || fLayerImage.Height() != height
	    || fLayerImage.Buffer()->depth != 32) {
		if (fLayerImage.Allocate(width, height, 32) != 0)
			return;
	}
	VD_PixelBuffer& image = *fLayerImage.Buffer();
	image.EnsureRowBytes();
	VD_PixelBuffer work;
	if (image.SubBuffer(fWorkRect, work, true) != 0)
		return;
	for (int32_t y = 0; y < work.height; y++)
		std::memset(work.data + y * work.rowBytes, 0, size_t(work.width) * 4);

	// The layer's own effects are not repeated inside the patch.
	const bool shadow = drawn->fLayerShadow.CurValue();
	const bool perspective = drawn->fPerspectiveShadow.CurValue();
	const bool outline = drawn->fLayerOutline.CurValue();
	drawn->fLayerShadow.SetCurValue(false);
	drawn->fPerspectiveShadow.SetCurValue(false);
	drawn->fLayerOutline.SetCurValue(false);

	if (pass == 0) {
		// The disc into a buffer of our own, then into the layer image.
		VD_BaseImage disc;
		if (disc.Allocate(width, height, 32) == 0 && graphics.AttachBuffer(disc.Buffer()) == 0) {
			disc.Fill(rgb_color {0, 0, 0, 0});
			if (graphics.IsHighQuality())
				graphics.SetHighQuality(true);
			graphics.Push();
			_ApplyTransform(fDocument, graphics);
			graphics.SetColor(255, 255, 255, 255);
			graphics.FillCircle(VD_Vector2(0.0f, 0.0f), kDiscRadius);
			graphics.Pop();
			VD_PixelBuffer source;
			VD_PixelBuffer& discBuffer = *disc.Buffer();
			discBuffer.EnsureRowBytes();
			if (discBuffer.SubBuffer(fWorkRect, source, true) == 0) {
				for (int32_t y = 0; y < work.height; y++)
					std::memcpy(work.data + y * work.rowBytes, source.data + y * source.rowBytes,
					    size_t(work.width) * 4);
			}
		}
		if (original.data != nullptr) {
			(void)graphics.AttachBuffer(&original);
			if (graphics.IsHighQuality())
				graphics.SetHighQuality(true);
		}
	} else {
		targetLayer->SetPartsSelector(pass == 1 ? 1 : 0);
		const int32_t items = targetLayer->CountDrawPasses();
		for (int32_t i = 0; i < items; i++)
			targetLayer->DrawPass(fDocument, graphics, image, scratch, i, settings);
		targetLayer->SetPartsSelector(2);
	}
	work.UnpremultiplyAlpha();

	// The mask operation of the pass, pixel by pixel over the work rectangle.
	for (int32_t y = 0; y < work.height; y++) {
		uint8_t* row = work.data + y * work.rowBytes;
		uint8_t* mask = &fMask[size_t(y + fWorkRect.top) * size_t(width) + size_t(fWorkRect.left)];
		for (int32_t x = 0; x < work.width; x++) {
			uint8_t& alpha = row[x * 4 + 3];
			uint8_t& m = mask[x];
			if (pass == 0) {
				m = uint8_t(std::min(255, int32_t(m) + alpha));
			} else if (pass == 1) {
				m = uint8_t(std::max(0, int32_t(m) - alpha));
			} else if (m != 255 && alpha != 0) {
				const float a = float(alpha) / 255.0f * float(m) / 255.0f * 255.0f;
				alpha = uint8_t(std::clamp(int32_t(std::lround(a)), 0, 255));
			}
		}
	}
	if (pass == 2)
		work.CompositeOnto(target, fWorkRect.left - margin, fWorkRect.top - margin, false);

	drawn->fLayerShadow.SetCurValue(shadow);
	drawn->fPerspectiveShadow.SetCurValue(perspective);
	drawn->fLayerOutline.SetCurValue(outline);
}

void PatchLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	if (document != nullptr)
		SetDocument(document);
	KovoLayer* patchTarget = _DrawableTarget();
	if (patchTarget == nullptr)
		return;
	const BorrowedBone bone(*this, patchTarget);
	(void)UpdateReferencedLayer(nullptr);
	UpdateToDocFrame(*fDocument);
	if (mode == 8 || mode == 9)
		return;
	RunLayerScript(fDocument);
	const KovoModelState& state = KovoModelState::Instance();

	graphics.Push();
	_ApplyTransform(fDocument, graphics);
	if (mode == 2) {
		if (currentLayer == this && ConstructionCurvesOn(currentLayer)) {
			const bool smoothing = graphics.Smoothing();
			graphics.SetSmoothing(true);
			const uint8_t* element = state.elementColor;
			graphics.SetColor(element[0], element[1], element[2], element[3]);
			graphics.FrameCircle(VD_Vector2(0.0f, 0.0f), kDiscRadius);
			const uint8_t* inactive = state.inactiveColor;
			graphics.SetColor(inactive[0], inactive[1], inactive[2], inactive[3]);
			graphics.DrawAxisArrows(0.0f, 0.0f);
			graphics.SetSmoothing(smoothing);
		}
		graphics.Pop();
		return;
	}
	if ((state.DrawQualityFlags() & LDQ_MASKING) == 0) {
		graphics.Pop();
		return;
	}
	graphics.PushMask(false);
	(void)graphics.SetMaskMode(8);
	graphics.SetBoundsTracking(true);
	graphics.ResetBounds();
	graphics.SetColor(255, 255, 255, 255);
	graphics.FillCircle(VD_Vector2(0.0f, 0.0f), kDiscRadius);
	graphics.SetBoundsTracking(false);
	(void)graphics.SetMaskMode(1);
	graphics.Pop();

	float minX = 0.0f, minY = 0.0f, maxX = -1.0f, maxY = -1.0f;
	graphics.GetBounds(minX, minY, maxX, maxY);
	fOffScreen = minX > float(graphics.Width() - 1) || minY > float(graphics.Height() - 1)
	    || maxX < 0.0f || maxY < 0.0f;
	if (!fOffScreen) {
		auto* targetLayer = static_cast<MeshLayer*>(patchTarget);
		const int32_t masking = targetLayer->MaskingMode();
		int32_t targetMode = mode;
		targetLayer->SetPartsSelector(1);
		targetLayer->SetMaskingMode(MM_SUB_MASK_INVIS);
		targetLayer->DrawOverlay(
		    fDocument, graphics, buffer, targetMode, currentLayer, viewState, settings);
		targetMode = mode;
		targetLayer->SetPartsSelector(0);
		targetLayer->SetMaskingMode(MM_MASKED);
		targetLayer->DrawOverlay(
		    fDocument, graphics, buffer, targetMode, currentLayer, viewState, settings);
		targetLayer->SetPartsSelector(2);
		targetLayer->SetMaskingMode(masking);
		(void)graphics.SetMaskMode(1);
	}
	graphics.PopMask();
}

void PatchLayer::_StoreTargetPlace()
{
	if (fTarget == nullptr || fDocument == nullptr)
		return;
	fTargetIndex = SiblingIndex(fTarget, fParent, fDocument);
	fTargetUUID.Set(fTarget->UUID());
}

void PatchLayer::WriteJSON(KovoDocWriter& writer)
{
	_StoreTargetPlace();
	writer.WriteString("type", ClassName());
	writer.WriteString("target_layer_uuid", fTargetUUID.Buffer());
	writer.WriteInt("target_layer_id", fTargetIndex);
}

bool PatchLayer::ReadJSON(KovoDocReader& reader)
{
	fAbsoluteID = false;
	reader.GetString("target_layer_uuid", fTargetUUID);
	reader.GetInt("target_layer_id", fTargetIndex, false);
	return true;
}

void PatchLayer::WriteLegacy(VD_IoStream& stream)
{
	_StoreTargetPlace();
	stream.WriteIndent();
	stream.WriteText("{");
	stream.WriteNewline();
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteText("### patch layer values");
	stream.WriteNewline();
	stream.WriteIndent();
	if (stream.Version() < kFirstUUIDVersion) {
		stream.WriteText("target_layer ");
		stream.WriteInt(fTargetIndex);
	} else {
		stream.WriteText("target_layer_uuid ");
		stream.WriteQuotedString(fTargetUUID.Buffer());
	}
	stream.WriteNewline();
	stream.DecreaseIndent();
	stream.WriteIndent();
	stream.WriteText("}");
	stream.WriteNewline();
}

bool PatchLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	fAbsoluteID = stream.Version() < kFirstRelativeIDVersion;
	ClearActions();
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kSourcePath, kPatchCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			return true;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "target_layer") == 0) {
			if (!stream.ReadLong(fTargetIndex))
				return SetReadError(stream, kSourcePath, kCheckTargetLayer);
		} else if (std::strcmp(key, "target_layer_uuid") == 0) {
			if (!stream.ReadString(fTargetUUID))
				return SetReadError(stream, kSourcePath, kCheckTargetUUID);
		} else if (!ReadLegacyProperty(stream, word)) {
			return false;
		}
	}
}
