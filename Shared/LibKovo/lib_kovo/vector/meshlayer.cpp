#include "lib_kovo/vector/meshlayer.h"

#include <cmath>
#include <cstring>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_fileref.h"

namespace {

// Two outline ends closer than this meet.
constexpr float kClosedTolerance = 1e-6f;

void SetDefault3DOptions(Mesh3DOptions& options)
{
	options.fShadingMode = SHADING_TOON;
	options.fShadingDensity = 50;
	options.fShadingColor = {64, 64, 64, 255};
	options.fSilhouetteEdges = true;
	options.fMaterialEdges = true;
	options.fCreaseEdges = true;
	options.fCreaseAngle = 1.0471976f;
	options.fEdgeExtension = 0.0f;
	options.fBackfaceRemoval = false;
	options.fResetZ = false;
}

} // namespace

MeshLayer::MeshLayer()
    : fMesh(std::make_unique<K_Mesh>())
{
	fMesh->SetLayer(this);
	SetDefault3DOptions(f3DOptions);
	const KovoModelState& state = KovoModelState::Instance();
	fGapFilling = state.gapFilling;
	fMesh->fCurveInterpretation = state.curveInterpretation;
	fParentBone = -1;
	if (!state.constructionCurves)
		ShowConstructionCurves(false);
}

MeshLayer::MeshLayer(const MeshLayer& other)
    : KovoLayer(other)
    , fMesh(std::make_unique<K_Mesh>())
{
	fMesh->SetLayer(this);
	fParentBone = other.fParentBone;
	f3DStaticCache = other.f3DStaticCache;
	fStaticFlat = other.fStaticFlat;

	fNoisyShapes = other.fNoisyShapes;
	fNoisyLines = other.fNoisyLines;
	fAnimatedNoise = other.fAnimatedNoise;
	fExtraSketchy = other.fExtraSketchy;
	fNoiseAmp = other.fNoiseAmp;
	fNoiseScale = other.fNoiseScale;
	fNoiseInterval = other.fNoiseInterval;
	fExtraLines = other.fExtraLines;
	fGapFilling = other.fGapFilling;
	fExcludeLinesFromMask = other.fExcludeLinesFromMask;
	fAntialiasing = other.fAntialiasing;
	f3DMode = other.f3DMode;
	fContinuousTriangulation = other.fContinuousTriangulation;
	fWarpUpdateNeeded = other.fWarpUpdateNeeded;
	fTriangulatedPoints = other.fTriangulatedPoints;
	fTriangulatedCurves = other.fTriangulatedCurves;
	fTriangulatedShapes = other.fTriangulatedShapes;
	fDistortionMesh = other.fDistortionMesh;

	fFillTexturePath = other.fFillTexturePath;
	fLineTexturePath = other.fLineTexturePath;
	fMesh->CopyFrom(*other.fMesh);
	f3DOptions = other.f3DOptions;

	// Copies of their own: a copy may live on another thread than its source.
	fFillTextureRef = CopyFileRef(other.fFillTextureRef.get());
	fLineTextureRef = CopyFileRef(other.fLineTextureRef.get());

	UpdateWarpMesh(false);
}

MeshLayer::~MeshLayer() = default;

const char* MeshLayer::ClassName() const
{
	return "MeshLayer";
}

bool MeshLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (std::strcmp(name, "MeshLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> MeshLayer::Clone() const
{
	return std::make_unique<MeshLayer>(*this);
}

int32_t MeshLayer::LayerType() const
{
	return LT_VECTOR;
}

bool MeshLayer::SupportsExportPass(int32_t passKind) const
{
	switch (passKind) {
	case kPassOBJ:
	case kPassPOVRay:
	case kPassWebAnimation:
	case kPassFBX:
	case kPassSVG:
		return true;
	default:
		return false;
	}
}

void MeshLayer::ResolveLinks(KovoLayer* rootGroup)
{
	if (fDocument == nullptr)
		return;
	GroupLayer* root = (rootGroup != nullptr && rootGroup->IsGroupType())
	    ? static_cast<GroupLayer*>(rootGroup)
	    : nullptr;
	const int32_t curveCount = fMesh->CountCurves();
	if (root != nullptr) {
		for (int32_t i = 0; i < curveCount; i++) {
			K_Curve* curve = fMesh->Curve(i);
			if (curve->fProfileCurveID < 0 || curve->fProfileLayerUUID.IsEmpty())
				continue;
			KovoLayer* layer = root->FindLayerByUUID(curve->fProfileLayerUUID.Buffer(), true);
			if (layer == nullptr || layer->LayerType() != LT_VECTOR)
				continue;
			auto* vector = static_cast<MeshLayer*>(layer);
			curve->fProfileLayerUUID.Set("");
			if (curve->fProfileCurveID < vector->Mesh()->CountCurves())
				curve->SetProfileCurve(vector, vector->Mesh()->Curve(curve->fProfileCurveID));
		}
	}
	for (int32_t i = 0; i < curveCount; i++)
		(void)fMesh->Curve(i)->ProfileCurve(fDocument);
	KovoLayer::ResolveLinks(rootGroup);
}

void MeshLayer::ReleaseCachedTexture()
{
	KovoLayer::ReleaseCachedTexture();
	if (f3DVersion != nullptr)
		f3DVersion->FreeCachedImage();
}

bool MeshLayer::IsReferenceOutdated() const
{
	if (!IsReferencedLayer())
		return false;
	if (!fLayerRef.fSameDoc)
		return KovoLayer::IsReferenceOutdated();
	KovoLayer* source = fLayerRef.layer;
	if (source == nullptr || fDocument == nullptr || !fDocument->IsLayerValid(source))
		source = fDocument != nullptr ? fDocument->LayerByUUID(fLayerRef.fLayerUUID.Buffer())
		                              : nullptr;
	if (source == nullptr || source->LayerType() != LT_VECTOR)
		return false;
	const K_Mesh* theirs = static_cast<const MeshLayer*>(source)->Mesh();
	return theirs->CountPoints() != fMesh->CountPoints()
	    || theirs->CountCurves() != fMesh->CountCurves()
	    || theirs->CountShapes() != fMesh->CountShapes()
	    || theirs->fNextShapeID != fMesh->fNextShapeID;
}

void MeshLayer::ClearBoneBinding()
{
	KovoLayer::ClearBoneBinding();
	for (int32_t i = 0; i < fMesh->CountPoints(); i++)
		fMesh->Point(i)->fParent = -2;
}

const VD_Path& MeshLayer::FillTexture(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fFillTextureRef;
	return fFillTexturePath;
}

const VD_Path& MeshLayer::LineTexture(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fLineTextureRef;
	return fLineTexturePath;
}

namespace {

void SetTexture(
    VD_Path& path, std::shared_ptr<VD_FileRef>& fileRef, VD_BaseImage* image, const char* newPath)
{
	fileRef.reset();
	path.Set(newPath != nullptr ? newPath : "");
	if (image != nullptr)
		image->Free();
}

} // namespace

MeshLayer::TextureImages& MeshLayer::_TextureImages()
{
	if (fTextureImages == nullptr)
		fTextureImages = std::make_unique<TextureImages>();
	return *fTextureImages;
}

VD_BaseImage& MeshLayer::FillTextureImage()
{
	return _TextureImages().fill;
}

VD_BaseImage& MeshLayer::LineTextureImage()
{
	return _TextureImages().line;
}

void MeshLayer::SetFillTexture(const char* path)
{
	SetTexture(fFillTexturePath, fFillTextureRef,
	    fTextureImages != nullptr ? &fTextureImages->fill : nullptr, path);
}

void MeshLayer::SetLineTexture(const char* path)
{
	SetTexture(fLineTexturePath, fLineTextureRef,
	    fTextureImages != nullptr ? &fTextureImages->line : nullptr, path);
}

void MeshLayer::TriangulateMesh()
{
	if (fMesh != nullptr)
		fMesh->Triangulate();
}

void MeshLayer::SetContinuousTriangulation(bool on)
{
	const bool wasOn = fContinuousTriangulation;
	fContinuousTriangulation = on;
	fMesh->fContinuousTriangulation = on;
	if (!on)
		return;
	SetScaleCompensation(false);
	fWarpUpdateNeeded = true;
	if (wasOn) {
		fTriangulatedPoints = fMesh->CountPoints();
		fTriangulatedCurves = fMesh->CountCurves();
		fTriangulatedShapes = fMesh->CountShapes();
	} else {
		fTriangulatedPoints = 0;
		fTriangulatedCurves = 0;
		fTriangulatedShapes = 0;
	}
	UpdateWarpMesh(true);
}

void MeshLayer::TriangulatedCounts(int32_t& points, int32_t& curves, int32_t& shapes) const
{
	points = fTriangulatedPoints;
	curves = fTriangulatedCurves;
	shapes = fTriangulatedShapes;
}

void MeshLayer::Purge3DLayer()
{
	std::lock_guard<std::mutex> lock(f3DMutex);
	f3DVersion.reset();
	f3DMesh = nullptr;
}

bool MeshLayer::IsShapeClosed(K_Shape* shape) const
{
	if (shape == nullptr)
		return true;
	// Outline segments, leaving out those that touch a curve end; a segment whose start point
	// is not the previous segment's end starts a new loop.
	bool haveLoop = false;
	VD_Vector2 loopStart;
	VD_Vector2 lastEnd;
	int32_t lastEndIndex = -1;
	const auto loopOpen = [&]() {
		return haveLoop
		    && std::hypot(lastEnd.x - loopStart.x, lastEnd.y - loopStart.y) > kClosedTolerance;
	};
	for (int32_t i = 0; i < shape->CountEdges(); i++) {
		int32_t curveID = -1;
		int32_t segment = -1;
		shape->GetEdge(i, curveID, segment, -1, -1);
		K_Curve* curve
		    = curveID >= 0 && curveID < fMesh->CountCurves() ? fMesh->Curve(curveID) : nullptr;
		if (curve == nullptr || segment < 0 || segment >= curve->CountSegments())
			continue;
		const int32_t startIndex = curve->PointIndex(segment);
		const int32_t endIndex = curve->PointIndex((segment + 1) % curve->CountPoints());
		K_Point* start = fMesh->Point(startIndex);
		K_Point* end = fMesh->Point(endIndex);
		if (start == nullptr || end == nullptr || start->fCurveEnd || end->fCurveEnd)
			continue;
		if (!haveLoop || startIndex != lastEndIndex) {
			if (loopOpen())
				return false;
			haveLoop = true;
			loopStart = start->fPos;
		}
		lastEnd = end->fPos;
		lastEndIndex = endIndex;
	}
	return !loopOpen();
}

void MeshLayer::AddDistortedLayer(KovoLayer* layer)
{
	fDistortionMesh = true;
	if (layer == nullptr)
		return;
	for (KovoLayer* known : fDistortedLayers) {
		if (known == layer)
			return;
	}
	fDistortedLayers.push_back(layer);
}

bool MeshLayer::FilledShapesAreQuadsOrTriangles() const
{
	bool anyFilled = false;
	for (int32_t i = fMesh->CountShapes() - 1; i >= 0; i--) {
		K_Shape* shape = fMesh->Shape(i);
		if (!shape->fHasFill)
			continue;
		anyFilled = true;
		const int32_t points = shape->CountPoints();
		if (points != 3 && points != 4)
			return false;
	}
	return anyFilled;
}
