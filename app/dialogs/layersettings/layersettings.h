#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/widgets/vd_animatedwidget.h"

class TextOptionsView;
class KovoDoc;
class KovoLayer;
class LayerDlog;
class VD_Button;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_AngleWidget;
class VD_ComboBox;
class VD_DynamicText;
class VD_LayoutView;
class VD_Menu;
class VD_PopupMenu;
class VD_RadioButton;
class VD_TabView;
class VD_TextControl;
class VD_Wnd;

// One group of a page's widgets as the apply sees it: the values the widgets show, the values
// they showed right after the last load (after the load's own rounding and clamping), the
// tolerance of the comparison and the writer. A group reaches a target when copy-all is on or
// when any of its values differs from the remembered one, so an untouched widget never
// overwrites another selected layer's own value.
struct LayerSettingsGroup {
	struct Values {
		std::vector<double> numbers;
		VD_String text;
	};

	const char* name = "";
	std::function<void(Values&)> shown;
	// Numbers differ when apart by the tolerance or more (exactly: when not equal).
	double tolerance = 0.0;
	// Copy-all leaves the group alone unless it changed (the name).
	bool copiedByCopyAll = true;
	std::function<void(KovoLayer* target)> write;
	Values remembered;

	void Remember();
	bool Changed() const;
	// Writes the group when copyAll or changed; whether it wrote.
	bool ApplyTo(KovoLayer* target, bool copyAll) const;
};

// The Vectors page's preview: a disc drawn with the noise settings typed into the page, at the
// document's frame rate. It reads only the page's widgets, never the layer.
class NoisePreview : public VD_AnimatedWidget {
public:
	static constexpr int32_t kWidth = 160;
	static constexpr int32_t kHeight = 32;
	// The preview waits at most this long for its window's mutex, then skips the frame.
	static constexpr int32_t kLockMilliseconds = 10;
	static constexpr int32_t kCounterWrap = 1024;

	// How the preview takes its window's mutex; tests replace it. Null restores the window's
	// own lock.
	using LockFunction = bool (*)(VD_Wnd* window, int32_t milliseconds);
	static void SetLockFunction(LockFunction function);

	NoisePreview(LayerDlog* dialog, float framesPerSecond);
	NoisePreview(const NoisePreview& source);
	~NoisePreview() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps) override;

	// One animation frame into the graphics; whether it drew (false: the window was busy).
	bool NextFrame(VD_Graphics* graphics);
	int32_t Counter() const { return fCounter; }
	// The outline passes the last frame stroked.
	int32_t LastPasses() const { return fLastPasses; }

private:
	LayerDlog* fDialog;
	int32_t fCounter = 0;
	int32_t fLastPasses = 0;
};

// Layer Settings: a modeless dialog that shows the current layer's settings on pages chosen by
// the layer's kind, follows the current document, layer and selection, and writes what the user
// changed to every selected layer as one undo step.
class LayerDlog : public VD_Dialog {
public:
	// The pages, in building and update order.
	enum Page : int32_t {
		kGeneral,
		kShadows,
		kMotionBlur,
		kMasking,
		kVectors,
		kDepthSort,
		kBones,
		kImage,
		kSwitch,
		kParticles,
		kNote,
		k3DOptions,
		kAudio,
		kPhysics,
		kPatch,
		kText,
		kPageCount
	};

	// Messages.
	static constexpr int32_t kApply = 6000;
	static constexpr int32_t kHsvImage = 6010;
	static constexpr int32_t kLayerScript = 6011;
	static constexpr int32_t kOutlineOn = 6012;
	static constexpr int32_t kColorizeOn = 6013;
	static constexpr int32_t kBlendFirst = 6030;
	static constexpr int32_t kLabelFirst = 6042;
	static constexpr int32_t kShadowOn = 6054;
	static constexpr int32_t kShadingOn = 6055;
	static constexpr int32_t kPerspectiveOn = 6060;
	static constexpr int32_t kMotionBlurToggled = 6070;
	static constexpr int32_t kMaskingChosen = 6080;
	static constexpr int32_t kFaceCameraFirst = 6090;
	static constexpr int32_t kNoisyOutlines = 6110;
	static constexpr int32_t kNoisyFills = 6111;
	static constexpr int32_t kAnimatedNoise = 6112;
	static constexpr int32_t kExtraSketchy = 6113;
	static constexpr int32_t kSmartWarpNone = 6200;
	static constexpr int32_t kSmartWarpFirst = 6201;
	// Notifications.
	static constexpr int32_t kDocModified = -101000;
	static constexpr int32_t kCurDocChanged = -100999;
	static constexpr int32_t kCurLayerChanged = -100998;
	static constexpr int32_t kLockChanged = -100997;
	static constexpr int32_t kControlsUpdated = -100995;
	static constexpr int32_t kNameChanged = -100994;
	static constexpr int32_t kSelectionChanged = -100974;
	static constexpr int32_t kCommitTextEdits = -100966;

	// The page label keys, in page order.
	static const char* const kPageLabels[kPageCount];

	LayerDlog(VD_Wnd* parent, KovoDoc* document, KovoLayer* layer);
	~LayerDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool apply) override;
	bool OnValidate() override;
	void WindowActivated() override;
	void WindowDeactivated() override;
	// Forgets the document and layer (so nothing is applied), then closes the window.
	void AcceptAndClose();

	void BuildTabs();
	void UpdateAllTabs(bool apply, bool focusHandling);
	// Whether the page is wanted for the layer (the page may still be absent: see PageOf).
	static bool WantsPage(int32_t page, KovoLayer* layer);
	// A layer under a group that runs physics, as the Physics page asks.
	static bool IsUnderPhysics(KovoLayer* layer);
	// The radians of an angle widget in whole degrees.
	static int32_t WholeDegrees(float radians);

	// The tab pages, in page order; built pages only.
	VD_View* PageOf(int32_t page) const { return fPages[size_t(page)]; }
	VD_TabView* TabView() const { return fTabView; }
	KovoDoc* Document() const { return fDoc; }
	KovoLayer* Layer() const { return fLayer; }
	bool MultipleSelection() const { return fMultipleSelection; }
	VD_DynamicText* MultiSelectionNote() const { return fMultiSelectionNote; }
	VD_Button* ApplyButton() const { return fApplyButton; }
	// How often the pages were built (each BuildTabs that made a layout).
	int32_t BuildCount() const { return fBuildCount; }
	// How often UpdateAllTabs loaded the pages.
	int32_t LoadCount() const { return fLoadCount; }
	// The groups of a page, for tests and the apply.
	const std::vector<LayerSettingsGroup>& GroupsOf(int32_t page) const
	{
		return fGroups[size_t(page)];
	}

	// The tabs' build and update operations.
	VD_View* BuildGeneralTab();
	VD_View* BuildShadowsTab();
	VD_View* BuildMotionBlurTab();
	VD_View* BuildMaskingTab();
	VD_View* BuildVectorsTab();
	void UpdateGeneralTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateShadowsTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateMotionBlurTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateMaskingTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateVectorsTab(bool apply, KovoLayer* target, KovoLayer* reference);
	// The Tags combo box's menu before it opens: the known tags, or one disabled item.
	void FillTagsMenu(VD_Menu* menu);
	void SetCheckBoxValue(VD_CheckBox* box, bool on);

	// ---- General
	VD_TextControl* NameField() const { return fName; }
	VD_PopupMenu* LabelColorMenu() const { return fLabelColor; }
	VD_CheckBox* HideInEditViewBox() const { return fHideInEditView; }
	VD_CheckBox* DontRenderBox() const { return fDontRender; }
	VD_CheckBox* IgnoredByPickerBox() const { return fIgnoredByPicker; }
	VD_CheckBox* AnimatedEffectsBox() const { return fAnimatedEffects; }
	VD_CheckBox* VisibleBox() const { return fVisible; }
	VD_TextControl* BlurField() const { return fBlur; }
	VD_TextControl* OpacityField() const { return fOpacity; }
	VD_TextControl* AutoShadingField() const { return fAutoShading; }
	VD_TextControl* ThresholdField() const { return fThreshold; }
	VD_TextControl* NoiseField() const { return fNoise; }
	VD_TextControl* PixelationField() const { return fPixelation; }
	VD_CheckBox* FlipHBox() const { return fFlipH; }
	VD_CheckBox* FlipVBox() const { return fFlipV; }
	VD_CheckBox* OutlineOnBox() const { return fOutlineOn; }
	VD_TextControl* OutlineWidthField() const { return fOutlineWidth; }
	VD_ColorSwatch* OutlineColorSwatch() const { return fOutlineColor; }
	VD_CheckBox* ColorizeBox() const { return fColorizeOn; }
	VD_ColorSwatch* ColorizeSwatch() const { return fColorizeColor; }
	VD_CheckBox* RotateToFollowBox() const { return fRotateToFollow; }
	VD_CheckBox* HsvImageBox() const { return fHsvImage; }
	VD_CheckBox* LayerScriptBox() const { return fLayerScript; }
	VD_CheckBox* ScaleCompensationBox() const { return fScaleCompensation; }
	VD_CheckBox* ImmuneToCameraBox() const { return fImmuneToCamera; }
	VD_CheckBox* ImmuneToDofBox() const { return fImmuneToDof; }
	VD_PopupMenu* FaceCameraMenu() const { return fFaceCamera; }
	VD_PopupMenu* BlendingMenu() const { return fBlending; }
	VD_CheckBox* GeneralCopyAllBox() const { return fGeneralCopyAll; }
	VD_ComboBox* TagsBox() const { return fTags; }
	VD_TextControl* CommentsField() const { return fComments; }
	const VD_String& HsvImagePath() const { return fHsvImagePath; }
	const VD_String& LayerScriptPath() const { return fLayerScriptPath; }

	// ---- Shadows
	VD_CheckBox* ShadowOnBox() const { return fShadowOn; }
	VD_TextControl* ShadowOffsetField() const { return fShadowOffset; }
	VD_TextControl* ShadowBlurField() const { return fShadowBlur; }
	VD_CheckBox* ShadowThresholdBox() const { return fShadowThreshold; }
	VD_TextControl* ShadowExpansionField() const { return fShadowExpansion; }
	VD_CheckBox* ClipShadowBox() const { return fClipShadow; }
	VD_ColorSwatch* ShadowColorSwatch() const { return fShadowColor; }
	VD_AngleWidget* ShadowAngleWidget() const { return fShadowAngle; }
	VD_CheckBox* ShadingOnBox() const { return fShadingOn; }
	VD_TextControl* ShadingOffsetField() const { return fShadingOffset; }
	VD_TextControl* ShadingBlurField() const { return fShadingBlur; }
	VD_CheckBox* ShadingThresholdBox() const { return fShadingThreshold; }
	VD_TextControl* ShadingContractionField() const { return fShadingContraction; }
	VD_CheckBox* ShadingInvertedBox() const { return fShadingInverted; }
	VD_ColorSwatch* ShadingColorSwatch() const { return fShadingColor; }
	VD_AngleWidget* ShadingAngleWidget() const { return fShadingAngle; }
	VD_CheckBox* PerspectiveOnBox() const { return fPerspectiveOn; }
	VD_TextControl* PerspectiveBlurField() const { return fPerspectiveBlur; }
	VD_CheckBox* PerspectiveThresholdBox() const { return fPerspectiveThreshold; }
	VD_TextControl* PerspectiveScaleField() const { return fPerspectiveScale; }
	VD_TextControl* PerspectiveShearField() const { return fPerspectiveShear; }
	VD_ColorSwatch* PerspectiveColorSwatch() const { return fPerspectiveColor; }
	VD_CheckBox* ShadowsCopyAllBox() const { return fShadowsCopyAll; }

	// ---- Motion blur and masking
	VD_CheckBox* MotionBlurOnBox() const { return fMotionBlurOn; }
	VD_CheckBox* SubFrameBox() const { return fSubFrame; }
	VD_TextControl* FrameCountField() const { return fFrameCount; }
	VD_TextControl* FramePercentageField() const { return fFramePercentage; }
	VD_TextControl* ExtendedFramesField() const { return fExtendedFrames; }
	VD_TextControl* FrameSkipField() const { return fFrameSkip; }
	VD_TextControl* StartOpacityField() const { return fStartOpacity; }
	VD_TextControl* EndOpacityField() const { return fEndOpacity; }
	VD_TextControl* MotionBlurRadiusField() const { return fMotionBlurRadius; }
	VD_CheckBox* MotionBlurCopyAllBox() const { return fMotionBlurCopyAll; }
	// 0 no masking, 1 reveal all, 2 hide all; null outside.
	VD_RadioButton* GroupMaskButton(int32_t mode) const;
	// The Layer Masking button of a masking mode; null for MM_SUB_MASK and outside.
	VD_RadioButton* MaskingButton(int32_t mode) const;
	VD_CheckBox* ExpandMaskBox() const { return fExpandMask; }
	VD_CheckBox* ExcludeStrokesBox() const { return fExcludeStrokes; }
	VD_CheckBox* MaskingCopyAllBox() const { return fMaskingCopyAll; }

	// ---- Vectors
	VD_CheckBox* NoisyOutlinesBox() const { return fNoisyOutlines; }
	VD_CheckBox* NoisyFillsBox() const { return fNoisyFills; }
	VD_CheckBox* AnimatedNoiseBox() const { return fAnimatedNoise; }
	VD_CheckBox* ExtraSketchyBox() const { return fExtraSketchy; }
	VD_TextControl* NoiseOffsetField() const { return fNoiseOffset; }
	VD_TextControl* NoiseScaleField() const { return fNoiseScale; }
	VD_TextControl* NoiseIntervalField() const { return fNoiseInterval; }
	VD_TextControl* LineCountField() const { return fLineCount; }
	NoisePreview* Preview() const { return fNoisePreview; }
	VD_CheckBox* AnimatedShapeOrderBox() const { return fAnimatedShapeOrder; }
	VD_CheckBox* GapFillingBox() const { return fGapFilling; }
	VD_CheckBox* LegacyCurvesBox() const { return fLegacyCurves; }
	VD_CheckBox* AntialiasingBox() const { return fAntialiasing; }
	VD_PopupMenu* SmartWarpMenu() const { return fSmartWarp; }
	VD_CheckBox* VectorsCopyAllBox() const { return fVectorsCopyAll; }
	// The layers the smart-warp menu offers, in item order (not owned).
	const VD_ArrayList& SmartWarpTargets() const { return fSmartWarpTargets; }

	// ---- Image, Physics, Particles, 3D Options and Audio
	static constexpr int32_t kSetSourceImage = 6130;
	static constexpr int32_t kToonEffect = 6131;
	static constexpr int32_t kToonValue = 6132;
	static constexpr int32_t kRevealSourceImage = 6133;
	static constexpr int32_t kParticlesOnAtStart = 6150;
	static constexpr int32_t k3DEdges = 6160;
	// 3D conversion none, extrude, lathe, inflate.
	static constexpr int32_t k3DModeFirst = 6161;
	// Shading none, smooth, toon, hatched, extruded side colour.
	static constexpr int32_t kShadingFirst = 6165;
	static constexpr int32_t kSetSourceAudio = 6180;
	static constexpr int32_t kRevealSourceAudio = 6181;
	static constexpr int32_t kPhysicsChanged = 6185;
	VD_View* BuildImageTab();
	VD_View* BuildPhysicsTab();
	VD_View* BuildParticlesTab();
	VD_View* Build3DTab();
	VD_View* BuildAudioTab();
	void UpdateImageTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdatePhysicsTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateParticlesTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void Update3DTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateAudioTab(bool apply, KovoLayer* target, KovoLayer* reference);
	// An image layer's source is a movie, a GIF or a sequence.
	static bool IsAnimatedImage(KovoLayer* layer);
	// A layer of its own kind whose loaded sound the Audio page edits.
	static bool HasOwnSound(KovoLayer* layer);

	// Image
	VD_Button* SourceImageButton() const { return fSourceImageButton; }
	VD_Button* RevealImageButton() const { return fRevealImageButton; }
	VD_CheckBox* LoopMovieBox() const { return fLoopMovie; }
	VD_CheckBox* PlayBackwardsBox() const { return fPlayBackwards; }
	VD_CheckBox* PersistFirstBox() const { return fPersistFirst; }
	VD_CheckBox* PersistLastBox() const { return fPersistLast; }
	VD_CheckBox* PremultipliedBox() const { return fPremultiplied; }
	VD_TextControl* MovieFpsField() const { return fMovieFps; }
	VD_CheckBox* ImageBoneWarpBox() const { return fImageBoneWarp; }
	VD_CheckBox* NearestSamplingBox() const { return fNearestSampling; }
	VD_CheckBox* HighQualityBox() const { return fHighQuality; }
	VD_CheckBox* UnwrappedBox() const { return fUnwrapped; }
	VD_PopupMenu* ImageSmartWarpMenu() const { return fImageSmartWarp; }
	VD_CheckBox* ToonEffectBox() const { return fToonEffect; }
	// Edge, gray, black, saturation, lightness, quantization.
	VD_TextControl* ToonField(int32_t index) const;
	VD_CheckBox* ImageCopyAllBox() const { return fImageCopyAll; }
	const VD_String& PendingSourceImage() const { return fPendingImage; }

	// Physics: the group variant, then the body variant
	VD_CheckBox* PhysicsAnimatedBox() const { return fPhysicsAnimated; }
	VD_AngleWidget* GravityDirectionWidget() const { return fGravityDirection; }
	VD_TextControl* GravityMagnitudeField() const { return fGravityMagnitude; }
	VD_CheckBox* BakedPhysicsBox() const { return fBakedPhysics; }
	VD_CheckBox* BodyPhysicsBox() const { return fBodyPhysics; }
	VD_CheckBox* NonMovingBox() const { return fNonMoving; }
	VD_CheckBox* StartAsleepBox() const { return fStartAsleep; }
	VD_TextControl* BodyLifetimeField() const { return fBodyLifetime; }
	VD_AngleWidget* InitialDirectionWidget() const { return fInitialDirection; }
	VD_TextControl* InitialSpeedField() const { return fInitialSpeed; }
	VD_TextControl* DensityField() const { return fDensity; }
	VD_TextControl* FrictionField() const { return fFriction; }
	VD_TextControl* SpringinessField() const { return fSpringiness; }
	VD_CheckBox* PivotBox() const { return fPivot; }
	VD_CheckBox* MotorBox() const { return fMotor; }
	VD_TextControl* MotorSpeedField() const { return fMotorSpeed; }
	VD_TextControl* MotorTorqueField() const { return fMotorTorque; }
	VD_CheckBox* ForceFieldBox() const { return fForceField; }
	VD_AngleWidget* ForceDirectionWidget() const { return fForceDirection; }
	VD_TextControl* ForceMagnitudeField() const { return fForceMagnitude; }
	VD_CheckBox* PhysicsCopyAllBox() const { return fPhysicsCopyAll; }

	// Particles: count, preview, lifetime, width, height, depth, velocity, spread, damping.
	VD_TextControl* ParticleField(int32_t index) const;
	// On at start, full speed start, orient, free-floating, evenly spaced, randomize, base
	// layer as source.
	VD_CheckBox* ParticleBox(int32_t index) const;
	VD_AngleWidget* EmissionDirectionWidget() const { return fEmissionDirection; }
	VD_TextControl* EmissionSpreadField() const { return fEmissionSpread; }
	VD_AngleWidget* AccelerationWidget() const { return fAcceleration; }
	VD_TextControl* AccelerationRateField() const { return fAccelerationRate; }
	VD_CheckBox* ParticlesCopyAllBox() const { return fParticlesCopyAll; }

	// 3D Options
	VD_PopupMenu* ConversionMenu() const { return f3DConversion; }
	VD_PopupMenu* ShadingMenu() const { return f3DShading; }
	VD_CheckBox* SilhouettesBox() const { return fSilhouettes; }
	VD_CheckBox* MaterialsBox() const { return fMaterials; }
	VD_CheckBox* CreasesBox() const { return fCreases; }
	VD_TextControl* CreaseThresholdField() const { return fCreaseThreshold; }
	VD_TextControl* EdgeExtensionField() const { return fEdgeExtension; }
	VD_ColorSwatch* ShadingColor3DSwatch() const { return f3DShadingColor; }
	VD_TextControl* ShadingDensityField() const { return f3DShadingDensity; }
	VD_RadioButton* ClockwiseButton() const { return fClockwise; }
	VD_RadioButton* CounterClockwiseButton() const { return fCounterClockwise; }
	VD_CheckBox* RemoveBackfacesBox() const { return fRemoveBackfaces; }
	VD_CheckBox* Warp3DBox() const { return f3DBoneWarp; }
	VD_CheckBox* ResetZBox() const { return fResetZ; }
	VD_CheckBox* ThreeDCopyAllBox() const { return f3DCopyAll; }

	// Audio
	VD_Button* SourceAudioButton() const { return fSourceAudioButton; }
	VD_Button* RevealAudioButton() const { return fRevealAudioButton; }
	VD_TextControl* AudioLevelField() const { return fAudioLevel; }
	VD_CheckBox* SpatialBox() const { return fSpatial; }
	VD_TextControl* LipSyncTextField() const { return fLipSyncText; }
	VD_CheckBox* AudioCopyAllBox() const { return fAudioCopyAll; }
	const VD_String& PendingSourceAudio() const { return fPendingAudio; }
	// ---- Bones, Depth Sort, Note, Patch and Switch
	static constexpr int32_t kDepthSortToggled = 6125;
	static constexpr int32_t kSwitchDataFile = 6140;
	static constexpr int32_t kSwitchSourceNone = 6141;
	// The item of list position i in the patch target and sound source menus.
	static constexpr int32_t kLayerItemFirst = 6200;
	static constexpr int32_t kLayerItemLast = 6300;
	VD_View* BuildBonesTab();
	VD_View* BuildDepthSortTab();
	VD_View* BuildNoteTab();
	VD_View* BuildPatchTab();
	VD_View* BuildSwitchTab();
	void UpdateBonesTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateDepthSortTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateNoteTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdatePatchTab(bool apply, KovoLayer* target, KovoLayer* reference);
	void UpdateSwitchTab(bool apply, KovoLayer* target, KovoLayer* reference);
	VD_RadioButton* FlexibleBindingButton() const { return fFlexibleBinding; }
	VD_RadioButton* RegionBindingButton() const { return fRegionBinding; }
	VD_CheckBox* NestedLayerControlBox() const { return fNestedLayerControl; }
	VD_CheckBox* BonesCopyAllBox() const { return fBonesCopyAll; }
	VD_CheckBox* SortByDepthBox() const { return fSortByDepth; }
	VD_CheckBox* SortByDistanceBox() const { return fSortByDistance; }
	VD_CheckBox* AnimatedLayerOrderBox() const { return fAnimatedLayerOrder; }
	VD_CheckBox* DepthSortCopyAllBox() const { return fDepthSortCopyAll; }
	// ---- Text
	VD_View* BuildTextTab();
	void UpdateTextTab(bool apply, KovoLayer* target, KovoLayer* reference);
	TextOptionsView* TextOptions() const { return fTextOptions; }
	VD_CheckBox* TextCopyAllBox() const { return fTextCopyAll; }

	VD_TextControl* NoteTextField() const { return fNoteText; }
	VD_CheckBox* NoteCopyAllBox() const { return fNoteCopyAll; }
	VD_PopupMenu* PatchTargetMenu() const { return fPatchTarget; }
	VD_CheckBox* PatchCopyAllBox() const { return fPatchCopyAll; }
	// The layers the patch target menu offers, in item order (not owned).
	const VD_ArrayList& PatchTargets() const { return fPatchTargets; }
	VD_PopupMenu* SwitchSourcePopup() const { return fSwitchSourcePopup; }
	VD_CheckBox* SwitchInterpolateCheck() const { return fSwitchInterpolateCheck; }
	VD_CheckBox* SwitchFrameByFrameCheck() const { return fSwitchFrameByFrameCheck; }
	VD_CheckBox* SwitchCopyAllCheck() const { return fSwitchCopyAllCheck; }
	const VD_String& SwitchDataPath() const { return fSwitchDataPath; }

private:
	void _SendToSelf(int32_t code);
	void _SendToWindow(int32_t code);
	void _SendToMainWindow(int32_t code);
	// The dialog's layer and document still exist: undo rebuilds layers.
	bool _LayerStillValid();
	void _EnableApply();
	void _HandleNotification(VD_Message* message);
	void _RebuildKeepingTab();
	bool _CopyAll(const VD_CheckBox* box) const;
	void _ApplyGroups(int32_t page, KovoLayer* target, const VD_CheckBox* copyAll);
	void _RememberGroups(int32_t page);
	bool _FontMissingAnswered();
	void _ChooseFile(int32_t code, VD_Message* message);
	void _EnableGeneral(int32_t code);
	void _EnableShadows(int32_t code);
	void _EnableMotionBlur();
	void _EnableMasking();
	void _EnableVectors();
	void _RebuildSmartWarpMenu(VD_PopupMenu* popup, bool withTopLevel);
	// The smart-warp choice of a page's menu as a group of the change rule.
	LayerSettingsGroup _SmartWarpGroup(VD_PopupMenu* popup);
	// The messages of the Image, Physics, Particles, 3D Options and Audio pages; whether handled.
	bool _HandleMediaPageMessage(VD_Message* message);
	void _ChooseSourceImage(VD_Message* message);
	void _RevealFile(const char* path);
	void _EnableToon();
	// The toon widgets onto the image layer, live.
	void _PreviewToon();
	// Ends the image layer's toon preview; restore puts the loaded toon values back.
	void _EndToonPreview(bool restore);
	void _EnablePhysics();
	void _EnableParticles();
	void _Enable3D();
	void _Enable3DMode();
	void _ChooseSourceAudio(VD_Message* message);
	bool _ValidateImage();
	bool _ValidatePhysics();
	bool _Validate3D();
	bool _ValidateAudio();
	void _ClearMediaPageMembers();
	bool _ValidateGeneral();
	bool _ValidateShadows();
	bool _ValidateMotionBlur();
	bool _ValidateVectors();
	void _ClearPageMembers();
	void _ClearObjectPageMembers();
	void _EnableDepthSort();
	void _RebuildPatchMenu();
	void _ChooseSwitchData(VD_Message* message);

	KovoDoc* fDoc;
	KovoLayer* fLayer;
	bool fMultipleSelection = false;
	VD_TabView* fTabView = nullptr;
	std::array<VD_View*, kPageCount> fPages {};
	std::array<std::vector<LayerSettingsGroup>, kPageCount> fGroups;
	VD_LayoutView* fMainLayout = nullptr;
	VD_DynamicText* fMultiSelectionNote = nullptr;
	VD_String fMultiSelectionText;
	VD_Button* fApplyButton = nullptr;
	bool fFirstFocus = true;
	bool fRebuilding = false;
	bool fPreviewGuard = false;
	// Set while the pages write the selected layers.
	bool fApplying = false;
	int32_t fBuildCount = 0;
	int32_t fLoadCount = 0;

	// General
	VD_TextControl* fName = nullptr;
	VD_PopupMenu* fLabelColor = nullptr;
	VD_CheckBox* fHideInEditView = nullptr;
	VD_CheckBox* fDontRender = nullptr;
	VD_CheckBox* fIgnoredByPicker = nullptr;
	VD_CheckBox* fAnimatedEffects = nullptr;
	VD_CheckBox* fVisible = nullptr;
	VD_TextControl* fBlur = nullptr;
	VD_TextControl* fOpacity = nullptr;
	VD_TextControl* fAutoShading = nullptr;
	VD_TextControl* fThreshold = nullptr;
	VD_TextControl* fNoise = nullptr;
	VD_TextControl* fPixelation = nullptr;
	VD_CheckBox* fFlipH = nullptr;
	VD_CheckBox* fFlipV = nullptr;
	VD_CheckBox* fOutlineOn = nullptr;
	VD_TextControl* fOutlineWidth = nullptr;
	VD_ColorSwatch* fOutlineColor = nullptr;
	VD_CheckBox* fColorizeOn = nullptr;
	VD_ColorSwatch* fColorizeColor = nullptr;
	VD_CheckBox* fRotateToFollow = nullptr;
	VD_CheckBox* fHsvImage = nullptr;
	VD_CheckBox* fLayerScript = nullptr;
	VD_CheckBox* fScaleCompensation = nullptr;
	VD_CheckBox* fImmuneToCamera = nullptr;
	VD_CheckBox* fImmuneToDof = nullptr;
	VD_PopupMenu* fFaceCamera = nullptr;
	VD_PopupMenu* fBlending = nullptr;
	VD_CheckBox* fGeneralCopyAll = nullptr;
	VD_ComboBox* fTags = nullptr;
	VD_TextControl* fComments = nullptr;
	VD_String fHsvImagePath;
	VD_String fLayerScriptPath;

	// Shadows
	VD_CheckBox* fShadowOn = nullptr;
	VD_TextControl* fShadowOffset = nullptr;
	VD_TextControl* fShadowBlur = nullptr;
	VD_CheckBox* fShadowThreshold = nullptr;
	VD_TextControl* fShadowExpansion = nullptr;
	VD_CheckBox* fClipShadow = nullptr;
	VD_ColorSwatch* fShadowColor = nullptr;
	VD_AngleWidget* fShadowAngle = nullptr;
	VD_CheckBox* fShadingOn = nullptr;
	VD_TextControl* fShadingOffset = nullptr;
	VD_TextControl* fShadingBlur = nullptr;
	VD_CheckBox* fShadingThreshold = nullptr;
	VD_TextControl* fShadingContraction = nullptr;
	VD_CheckBox* fShadingInverted = nullptr;
	VD_ColorSwatch* fShadingColor = nullptr;
	VD_AngleWidget* fShadingAngle = nullptr;
	VD_CheckBox* fPerspectiveOn = nullptr;
	VD_TextControl* fPerspectiveBlur = nullptr;
	VD_CheckBox* fPerspectiveThreshold = nullptr;
	VD_TextControl* fPerspectiveScale = nullptr;
	VD_TextControl* fPerspectiveShear = nullptr;
	VD_ColorSwatch* fPerspectiveColor = nullptr;
	VD_CheckBox* fShadowsCopyAll = nullptr;

	// Motion blur and masking
	VD_CheckBox* fMotionBlurOn = nullptr;
	VD_CheckBox* fSubFrame = nullptr;
	VD_TextControl* fFrameCount = nullptr;
	VD_TextControl* fFramePercentage = nullptr;
	VD_TextControl* fExtendedFrames = nullptr;
	VD_TextControl* fFrameSkip = nullptr;
	VD_TextControl* fStartOpacity = nullptr;
	VD_TextControl* fEndOpacity = nullptr;
	VD_TextControl* fMotionBlurRadius = nullptr;
	VD_CheckBox* fMotionBlurCopyAll = nullptr;
	std::array<VD_RadioButton*, 3> fGroupMask {};
	// By masking mode; MM_SUB_MASK (3) has no button.
	std::array<VD_RadioButton*, 8> fMasking {};
	VD_CheckBox* fExpandMask = nullptr;
	VD_CheckBox* fExcludeStrokes = nullptr;
	VD_CheckBox* fMaskingCopyAll = nullptr;

	// Vectors
	VD_CheckBox* fNoisyOutlines = nullptr;
	VD_CheckBox* fNoisyFills = nullptr;
	VD_CheckBox* fAnimatedNoise = nullptr;
	VD_CheckBox* fExtraSketchy = nullptr;
	VD_TextControl* fNoiseOffset = nullptr;
	VD_TextControl* fNoiseScale = nullptr;
	VD_TextControl* fNoiseInterval = nullptr;
	VD_TextControl* fLineCount = nullptr;
	NoisePreview* fNoisePreview = nullptr;
	VD_CheckBox* fAnimatedShapeOrder = nullptr;
	VD_CheckBox* fGapFilling = nullptr;
	VD_CheckBox* fLegacyCurves = nullptr;
	VD_CheckBox* fAntialiasing = nullptr;
	VD_PopupMenu* fSmartWarp = nullptr;
	VD_CheckBox* fVectorsCopyAll = nullptr;
	VD_ArrayList fSmartWarpTargets;

	// Image
	VD_Button* fSourceImageButton = nullptr;
	VD_Button* fRevealImageButton = nullptr;
	VD_CheckBox* fLoopMovie = nullptr;
	VD_CheckBox* fPlayBackwards = nullptr;
	VD_CheckBox* fPersistFirst = nullptr;
	VD_CheckBox* fPersistLast = nullptr;
	VD_CheckBox* fPremultiplied = nullptr;
	VD_TextControl* fMovieFps = nullptr;
	VD_CheckBox* fImageBoneWarp = nullptr;
	VD_CheckBox* fNearestSampling = nullptr;
	VD_CheckBox* fHighQuality = nullptr;
	VD_CheckBox* fUnwrapped = nullptr;
	VD_PopupMenu* fImageSmartWarp = nullptr;
	VD_CheckBox* fToonEffect = nullptr;
	std::array<VD_TextControl*, 6> fToonFields {};
	VD_CheckBox* fImageCopyAll = nullptr;
	VD_String fPendingImage;
	// The toon values as loaded: switch, then minimum and maximum edge, gray, black,
	// saturation, lightness, quantization.
	bool fLoadedToonOn = false;
	std::array<int32_t, 7> fLoadedToon {};
	bool fToonLoaded = false;

	// Physics
	VD_CheckBox* fPhysicsAnimated = nullptr;
	VD_AngleWidget* fGravityDirection = nullptr;
	VD_TextControl* fGravityMagnitude = nullptr;
	VD_CheckBox* fBakedPhysics = nullptr;
	VD_CheckBox* fBodyPhysics = nullptr;
	VD_CheckBox* fNonMoving = nullptr;
	VD_CheckBox* fStartAsleep = nullptr;
	VD_TextControl* fBodyLifetime = nullptr;
	VD_AngleWidget* fInitialDirection = nullptr;
	VD_TextControl* fInitialSpeed = nullptr;
	VD_TextControl* fDensity = nullptr;
	VD_TextControl* fFriction = nullptr;
	VD_TextControl* fSpringiness = nullptr;
	VD_CheckBox* fPivot = nullptr;
	VD_CheckBox* fMotor = nullptr;
	VD_TextControl* fMotorSpeed = nullptr;
	VD_TextControl* fMotorTorque = nullptr;
	VD_CheckBox* fForceField = nullptr;
	VD_AngleWidget* fForceDirection = nullptr;
	VD_TextControl* fForceMagnitude = nullptr;
	VD_CheckBox* fPhysicsCopyAll = nullptr;

	// Particles
	std::array<VD_TextControl*, 9> fParticleFields {};
	std::array<VD_CheckBox*, 7> fParticleBoxes {};
	VD_AngleWidget* fEmissionDirection = nullptr;
	VD_TextControl* fEmissionSpread = nullptr;
	VD_AngleWidget* fAcceleration = nullptr;
	VD_TextControl* fAccelerationRate = nullptr;
	VD_CheckBox* fParticlesCopyAll = nullptr;

	// 3D Options
	VD_PopupMenu* f3DConversion = nullptr;
	VD_PopupMenu* f3DShading = nullptr;
	VD_CheckBox* fSilhouettes = nullptr;
	VD_CheckBox* fMaterials = nullptr;
	VD_CheckBox* fCreases = nullptr;
	VD_TextControl* fCreaseThreshold = nullptr;
	VD_TextControl* fEdgeExtension = nullptr;
	VD_ColorSwatch* f3DShadingColor = nullptr;
	VD_TextControl* f3DShadingDensity = nullptr;
	VD_RadioButton* fClockwise = nullptr;
	VD_RadioButton* fCounterClockwise = nullptr;
	VD_CheckBox* fRemoveBackfaces = nullptr;
	VD_CheckBox* f3DBoneWarp = nullptr;
	VD_CheckBox* fResetZ = nullptr;
	VD_CheckBox* f3DCopyAll = nullptr;

	// Audio
	VD_Button* fSourceAudioButton = nullptr;
	VD_Button* fRevealAudioButton = nullptr;
	VD_TextControl* fAudioLevel = nullptr;
	VD_CheckBox* fSpatial = nullptr;
	VD_TextControl* fLipSyncText = nullptr;
	VD_CheckBox* fAudioCopyAll = nullptr;
	VD_String fPendingAudio;
	// Bones, Depth Sort, Note, Patch and Switch
	VD_RadioButton* fFlexibleBinding = nullptr;
	VD_RadioButton* fRegionBinding = nullptr;
	VD_CheckBox* fNestedLayerControl = nullptr;
	VD_CheckBox* fBonesCopyAll = nullptr;
	VD_CheckBox* fSortByDepth = nullptr;
	VD_CheckBox* fSortByDistance = nullptr;
	VD_CheckBox* fAnimatedLayerOrder = nullptr;
	VD_CheckBox* fDepthSortCopyAll = nullptr;
	TextOptionsView* fTextOptions = nullptr;
	VD_CheckBox* fTextCopyAll = nullptr;
	// The Text page's typing is stored and its preview on the layer ends.
	void _CommitTextEdits();
	VD_TextControl* fNoteText = nullptr;
	VD_CheckBox* fNoteCopyAll = nullptr;
	VD_PopupMenu* fPatchTarget = nullptr;
	VD_CheckBox* fPatchCopyAll = nullptr;
	VD_ArrayList fPatchTargets;
	VD_PopupMenu* fSwitchSourcePopup = nullptr;
	VD_CheckBox* fSwitchInterpolateCheck = nullptr;
	VD_CheckBox* fSwitchFrameByFrameCheck = nullptr;
	VD_CheckBox* fSwitchCopyAllCheck = nullptr;
	VD_String fSwitchDataPath;
	// The sound layers the source menu offers, in item order (not owned).
	VD_ArrayList fSwitchSoundLayers;
};
