// The program-wide settings scripts see as KovoGlobals: their start-up defaults, their preference
// keys, the project settings of new documents and the new-shape properties.
#include "lib_kovo/layers/kovomodelstate.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovoprefs_p.h"
#include "lib_kovo/render/kovorenderstyle.h"

namespace {

rgb_color ColorOf(const uint8_t (&bytes)[4])
{
	return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void SetBytes(uint8_t (&bytes)[4], const rgb_color& color)
{
	bytes[0] = color.r;
	bytes[1] = color.g;
	bytes[2] = color.b;
	bytes[3] = color.a;
}

void LoadColorBytes(const VD_Message& prefs, const char* key, uint8_t (&bytes)[4])
{
	rgb_color color = ColorOf(bytes);
	kovoprefs::LoadColor(prefs, key, color);
	SetBytes(bytes, color);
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

void KovoModelState::SavePreferences(VD_Message& prefs) const
{
	using namespace kovoprefs;
	SaveColor(prefs, "KovoColBack", viewBackColor);
	SaveColor(prefs, "KovoColObj", ColorOf(elementColor));
	SaveColor(prefs, "KovoColSel", ColorOf(selectionColor));
	SaveColor(prefs, "KovoColInac", ColorOf(inactiveColor));
	SaveColor(prefs, "KovoColFill", fillCol);
	SaveColor(prefs, "KovoColLine", lineCol);
	SaveColor(prefs, "KovoColGrid", gridColor);
	SaveColor(prefs, "KovoColCameraShade", cameraShadeColor);
	SaveColor(prefs, "KovoColCameraBounds", cameraBoundsColor);
	SaveColor(prefs, "KovoColGuide", guideColor);
	SaveColor(prefs, "KovoColCameraTarget", cameraTargetColor);
	SaveInt(prefs, "QualityFlags", static_cast<int32_t>(displayQualityFlags));
	SaveInt(prefs, "PreferredFormat", preferredFormat);
	SaveBool(prefs, "ZoomBox", zoomBox);
	SaveBool(prefs, "MasterAnimChannel", useMasterAnimChannel);
	SaveBool(prefs, "ScaleCompensation", scaleCompensation);
	SaveBool(prefs, "GapFilling", gapFilling);
	SaveInt(prefs, "CurveInterpretation", curveInterpretation);
	SaveInt(prefs, "ImageSamplingMode", imageSamplingMode);
	SaveBool(prefs, "ConstructionCurves", constructionCurves);
	insertText.SavePreferences(prefs);
	SaveBool(prefs, "SMPTE", useSMPTE);
	SaveBool(prefs, "DegreesInTimeline", useDegreesInTimeline);
	SaveBool(prefs, "AutoLockKeys", autoLockKeys);
	SaveBool(prefs, "AutoNaming", K_Mesh::AutoNaming());
	SaveBool(prefs, "InlineLayerNaming", inlineLayerNaming);
	SaveBool(prefs, "MarkZero", markZero);
	SaveBool(prefs, "DisableDrawingToolsNonZero", disableDrawingToolsNonZero);
	SaveBool(prefs, "DisableAudioFeedback", disableAudioFeedback);
	SaveInt(prefs, "DefaultInterp", InterpSetting::DefaultInterp());
	SaveBool(prefs, "ShowDocumentTabs", showDocumentTabs);
	SaveBool(prefs, "ShowPlayContolsAndViewSettings", showPlayControlsAndViewSettings);
	SaveBool(prefs, "FrameSkipping", frameSkipping);
	SaveBool(prefs, "EnableBoneDynamics", enableBoneDynamics);
	SaveFloat(prefs, "BrvxSplitWidth", brvxSplitWidth);
	SaveInt(prefs, "ProjWidth", projWidth);
	SaveInt(prefs, "ProjHeight", projHeight);
	SaveFloat(prefs, "ProjFPS", projFps);
	SaveInt(prefs, "ProjStart", projStart);
	SaveInt(prefs, "ProjEnd", projEnd);
	SaveColor(prefs, "ProjBackCol", projBackColor);
	SaveBool(prefs, "ProjDofEnabled", projDofEnabled);
	SaveFloat(prefs, "ProjDofDistance", projDofDistance);
	SaveFloat(prefs, "ProjDofRange", projDofRange);
	SaveFloat(prefs, "ProjDofBlur", projDofBlur);
	SaveBool(prefs, "ProjEnable3D", projEnable3D);
	SaveBool(prefs, "ProjDepthSort", projDepthSort);
	SaveBool(prefs, "ProjDistanceSort", projDistanceSort);
	SaveBool(prefs, "ProjAntialiasing", projAntialiasing);
	SaveInt(prefs, "ProjNoise", projNoise);
	SaveInt(prefs, "ProjPixelation", projPixelation);
	SaveInt(prefs, "ProjRenderStyleFill", projRenderStyleFill);
	SaveInt(prefs, "ProjRenderStyleLine", projRenderStyleLine);
	SaveInt(prefs, "ProjRenderStyleLayer", projRenderStyleLayer);
	SaveFloat(prefs, "CharWizLineWidth", charWizLineWidth);
	SaveBool(prefs, "TopStatusBar", topStatusBar);
	SaveBool(prefs, "BeginnerMode", beginnerMode);
	SaveBool(prefs, "EditMultipleKeys", editMultipleKeys);
	SaveBool(prefs, "AutoFreezeKeys", autoFreezeKeys);
	SaveBool(prefs, "SelectedShapeCheckerboard", selectedShapeCheckerboard);
	SaveBool(prefs, "ConfirmRevertDocument", confirmRevertDocument);
}

void KovoModelState::LoadPreferences(const VD_Message& prefs)
{
	using namespace kovoprefs;
	LoadColor(prefs, "KovoColBack", viewBackColor);
	LoadColorBytes(prefs, "KovoColObj", elementColor);
	LoadColorBytes(prefs, "KovoColSel", selectionColor);
	LoadColorBytes(prefs, "KovoColInac", inactiveColor);
	LoadColor(prefs, "KovoColFill", fillCol);
	LoadColor(prefs, "KovoColLine", lineCol);
	LoadColor(prefs, "KovoColGrid", gridColor);
	LoadColor(prefs, "KovoColCameraShade", cameraShadeColor);
	LoadColor(prefs, "KovoColCameraBounds", cameraBoundsColor);
	LoadColor(prefs, "KovoColGuide", guideColor);
	LoadColor(prefs, "KovoColCameraTarget", cameraTargetColor);
	int32_t quality = static_cast<int32_t>(displayQualityFlags);
	LoadInt(prefs, "QualityFlags", quality);
	displayQualityFlags = static_cast<uint32_t>(quality);
	LoadInt(prefs, "PreferredFormat", preferredFormat);
	LoadBool(prefs, "ZoomBox", zoomBox);
	LoadBool(prefs, "MasterAnimChannel", useMasterAnimChannel);
	LoadBool(prefs, "ScaleCompensation", scaleCompensation);
	LoadBool(prefs, "GapFilling", gapFilling);
	LoadInt(prefs, "CurveInterpretation", curveInterpretation);
	LoadInt(prefs, "ImageSamplingMode", imageSamplingMode);
	LoadBool(prefs, "ConstructionCurves", constructionCurves);
	insertText.LoadPreferences(prefs);
	LoadBool(prefs, "SMPTE", useSMPTE);
	LoadBool(prefs, "DegreesInTimeline", useDegreesInTimeline);
	LoadBool(prefs, "AutoLockKeys", autoLockKeys);
	bool autoNaming = K_Mesh::AutoNaming();
	LoadBool(prefs, "AutoNaming", autoNaming);
	K_Mesh::SetAutoNaming(autoNaming);
	LoadBool(prefs, "InlineLayerNaming", inlineLayerNaming);
	LoadBool(prefs, "MarkZero", markZero);
	LoadBool(prefs, "DisableDrawingToolsNonZero", disableDrawingToolsNonZero);
	LoadBool(prefs, "DisableAudioFeedback", disableAudioFeedback);
	int32_t defaultInterp = InterpSetting::DefaultInterp();
	LoadInt(prefs, "DefaultInterp", defaultInterp);
	InterpSetting::SetDefaultInterp(defaultInterp);
	LoadBool(prefs, "ShowDocumentTabs", showDocumentTabs);
	LoadBool(prefs, "ShowPlayContolsAndViewSettings", showPlayControlsAndViewSettings);
	LoadBool(prefs, "FrameSkipping", frameSkipping);
	LoadBool(prefs, "EnableBoneDynamics", enableBoneDynamics);
	LoadFloat(prefs, "BrvxSplitWidth", brvxSplitWidth);
	LoadInt(prefs, "ProjWidth", projWidth);
	LoadInt(prefs, "ProjHeight", projHeight);
	LoadFloat(prefs, "ProjFPS", projFps);
	LoadInt(prefs, "ProjStart", projStart);
	LoadInt(prefs, "ProjEnd", projEnd);
	LoadColor(prefs, "ProjBackCol", projBackColor);
	LoadBool(prefs, "ProjDofEnabled", projDofEnabled);
	LoadFloat(prefs, "ProjDofDistance", projDofDistance);
	LoadFloat(prefs, "ProjDofRange", projDofRange);
	LoadFloat(prefs, "ProjDofBlur", projDofBlur);
	LoadBool(prefs, "ProjEnable3D", projEnable3D);
	LoadBool(prefs, "ProjDepthSort", projDepthSort);
	LoadBool(prefs, "ProjDistanceSort", projDistanceSort);
	LoadBool(prefs, "ProjAntialiasing", projAntialiasing);
	LoadInt(prefs, "ProjNoise", projNoise);
	LoadInt(prefs, "ProjPixelation", projPixelation);
	LoadInt(prefs, "ProjRenderStyleFill", projRenderStyleFill);
	LoadInt(prefs, "ProjRenderStyleLine", projRenderStyleLine);
	LoadInt(prefs, "ProjRenderStyleLayer", projRenderStyleLayer);
	LoadFloat(prefs, "CharWizLineWidth", charWizLineWidth);
	LoadBool(prefs, "TopStatusBar", topStatusBar);
	LoadBool(prefs, "BeginnerMode", beginnerMode);
	LoadBool(prefs, "EditMultipleKeys", editMultipleKeys);
	LoadBool(prefs, "AutoFreezeKeys", autoFreezeKeys);
	LoadBool(prefs, "SelectedShapeCheckerboard", selectedShapeCheckerboard);
	LoadBool(prefs, "ConfirmRevertDocument", confirmRevertDocument);
	newShapeProperties = nullptr;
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
