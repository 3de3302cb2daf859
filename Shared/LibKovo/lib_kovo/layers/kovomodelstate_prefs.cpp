// The program-wide settings scripts see as KovoGlobals: their start-up defaults, the project
// settings of new documents and the new-shape properties.
#include "lib_kovo/layers/kovomodelstate.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/render/kovorenderstyle.h"

namespace {

void SetBytes(uint8_t (&bytes)[4], const rgb_color& color)
{
	bytes[0] = color.r;
	bytes[1] = color.g;
	bytes[2] = color.b;
	bytes[3] = color.a;
}

// The shape the new-shape properties point at once a script or the style panel chose them; it
// belongs to no document and lives for the whole run.
std::unique_ptr<K_Shape>& OwnedNewShapeProperties()
{
	static std::unique_ptr<K_Shape> sShape;
	return sShape;
}

} // namespace

void KovoModelState::ApplyPreferenceDefaults()
{
	viewBackColor = {241, 242, 228, 255};
	SetBytes(elementColor, {35, 199, 187, 255});
	SetBytes(selectionColor, {255, 0, 0, 255});
	SetBytes(inactiveColor, {203, 152, 152, 255});
	fillCol = {255, 255, 255, 255};
	lineCol = {0, 0, 0, 255};
	gridColor = {132, 155, 174, 255};
	cameraShadeColor = {107, 45, 45, 255};
	cameraBoundsColor = {137, 31, 31, 255};
	guideColor = {200, 200, 200, 255};
	cameraTargetColor = {128, 255, 128, 255};
	// Wireframe, fills, outlines, high-quality images, masking, brushes, shape effects, labels.
	displayQualityFlags = 3694;
	preferredFormat = 0;
	zoomBox = false;
	useMasterAnimChannel = false;
	scaleCompensation = true;
	gapFilling = false;
	curveInterpretation = 1;
	imageSamplingMode = 1;
	constructionCurves = false;
	insertText.SetPreferenceDefaults();
	useSMPTE = false;
	useDegreesInTimeline = false;
	autoLockKeys = true;
	K_Mesh::SetAutoNaming(true);
	inlineLayerNaming = true;
	markZero = true;
	disableDrawingToolsNonZero = true;
	disableAudioFeedback = false;
	InterpSetting::SetDefaultInterp(INTERP_SMOOTH);
	showDocumentTabs = true;
	showPlayControlsAndViewSettings = true;
	gridOn = false;
	gridSnapping = true;
	gridSize = 20;
	frameSkipping = true;
	enableBoneDynamics = true;
	brvxViewMode = 1;
	brvxSplitWidth = 32.0f;
	fbxPreviewMode = false;
	playStart = -1;
	playEnd = -1;
	projWidth = 1280;
	projHeight = 720;
	projFps = 24.0f;
	projStart = 1;
	projEnd = 240;
	projBackColor = {234, 234, 234, 255};
	projDofEnabled = false;
	projDofDistance = 2.0f;
	projDofRange = 1.0f;
	projDofBlur = 12.0f / 720.0f;
	projEnable3D = true;
	projDepthSort = false;
	projDistanceSort = false;
	projAntialiasing = true;
	projNoise = 0;
	projPixelation = 0;
	projRenderStyleFill = 0;
	projRenderStyleLine = 0;
	projRenderStyleLayer = 0;
	newShapeProperties = nullptr;
	charWizLineWidth = 1.0f;
	muteSoundtrack = false;
	rescaleSoundtrack = false;
	topStatusBar = false;
	beginnerMode = false;
	editMultipleKeys = false;
	autoFreezeKeys = false;
	highlightSelectedShapes = true;
	selectedShapeCheckerboard = true;
	confirmRevertDocument = true;
}

void KovoModelState::ApplyProjectSettings(KovoDoc& doc) const
{
	// A size of 0 or less would divide by zero wherever the aspect ratio is taken.
	doc.SetShape(std::max<int32_t>(1, projWidth), std::max<int32_t>(1, projHeight));
	doc.SetFps(projFps);
	doc.SetStartFrame(projStart);
	doc.SetEndFrame(projEnd);
	doc.SetBackCol(projBackColor);
	doc.SetDepthOfField(projDofEnabled, projDofDistance, projDofRange, projDofBlur);
	doc.SetDepthSortOn(projDepthSort);
	doc.SetDistanceSortOn(projDistanceSort);
	doc.SetAntialiasing(projAntialiasing);
	doc.SetNoiseGrain(projNoise);
	doc.SetPixelation(projPixelation);
	if (KovoRenderStyle* style = doc.GlobalRenderStyle()) {
		style->fFillStyle = projRenderStyleFill;
		style->fLineStyle = projRenderStyleLine;
		style->fLayerStyle = projRenderStyleLayer;
	}
}

void KovoModelState::SetNewShapeProperties(const K_Shape* shape)
{
	if (shape == nullptr) {
		newShapeProperties = nullptr;
		return;
	}
	std::unique_ptr<K_Shape>& owned = OwnedNewShapeProperties();
	if (shape == owned.get()) {
		newShapeProperties = owned.get();
		return;
	}
	if (owned == nullptr)
		owned = std::make_unique<K_Shape>();
	owned->CopyStyleProperties(shape);
	// The style pointers belong to the source's document; the names find them again in the
	// document a new shape goes into.
	owned->fInheritedStyle = nullptr;
	owned->fInheritedStyle2 = nullptr;
	newShapeProperties = owned.get();
}
