// Scripts' view of the program-wide settings (KovoGlobals), the text-insertion record and the
// file references.
#include <cstdint>
#include <string>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_base/foundation/vd_string.h"

namespace {

using namespace vdlua;

KovoModelState& S()
{
	return KovoModelState::Instance();
}

// The interface colours are kept as four bytes in the order of an rgb_color.
rgb_color& AsColor(uint8_t (&bytes)[4])
{
	static_assert(sizeof(rgb_color) == 4 && alignof(rgb_color) == 1);
	return *reinterpret_cast<rgb_color*>(bytes);
}

// One class-level variable over a value of the model state.
template <auto M> struct GlobalValue;
template <class V, V KovoModelState::* M> struct GlobalValue<M> {
	static auto Get()
	{
		if constexpr (requires(const V& v) { v.Get(); })
			return (S().*M).Get();
		else
			return static_cast<V>(S().*M);
	}
	template <class T> static void Set(T value) { S().*M = value; }
};

template <auto M> void Global(lua_State* L, const char* name)
{
	using G = GlobalValue<M>;
	using T = decltype(G::Get());
	ClassVariable<&G::Get, &G::template Set<T>>(L, name);
}

template <auto M> void GlobalColor(lua_State* L, const char* name)
{
	ClassVariable<[]() -> rgb_color& { return S().*M; },
	    [](const rgb_color& color) { S().*M = color; }>(L, name);
}

// A view switch of the document the main window shows, the one its View menu flips; off, and
// kept nowhere, without one.
template <bool KovoDoc::* M> void GlobalViewSwitch(lua_State* L, const char* name)
{
	ClassVariable<[] {
		const KovoDoc* document = S().ViewDocument();
		return document != nullptr && document->*M;
	},
	    [](bool on) {
		    if (KovoDoc* document = S().ViewDocument())
			    document->*M = on;
	    }>(L, name);
}

template <auto M> void GlobalColorBytes(lua_State* L, const char* name)
{
	ClassVariable<[]() -> rgb_color& { return AsColor(S().*M); },
	    [](const rgb_color& color) { AsColor(S().*M) = color; }>(L, name);
}

} // namespace

namespace kovoscript {

void RegisterKovoGlobalsMembers(lua_State* L)
{
	using M = KovoModelState;
	GlobalColor<&M::viewBackColor>(L, "BackCol");
	GlobalColorBytes<&M::elementColor>(L, "ElemCol");
	GlobalColorBytes<&M::selectionColor>(L, "SelCol");
	GlobalColorBytes<&M::inactiveColor>(L, "InacCol");
	GlobalColor<&M::fillCol>(L, "FillCol");
	GlobalColor<&M::lineCol>(L, "LineCol");
	GlobalColor<&M::gridColor>(L, "GridCol");
	GlobalColor<&M::cameraShadeColor>(L, "CameraShadeCol");
	GlobalColor<&M::cameraBoundsColor>(L, "CameraBoundsCol");
	GlobalColor<&M::guideColor>(L, "GuideCol");
	GlobalColor<&M::cameraTargetColor>(L, "CameraTargetCol");
	ClassVariable<[] { return static_cast<int32_t>(S().displayQualityFlags); },
	    [](int32_t flags) { S().displayQualityFlags = static_cast<uint32_t>(flags); }>(
	    L, "QualityFlags");
	GlobalViewSwitch<&KovoDoc::fShowVideoSafeZones>(L, "NTSCSafe");
	GlobalViewSwitch<&KovoDoc::fShowOutputOnly>(L, "HideOffscreen");
	Global<&M::preferredFormat>(L, "PreferredFormat");
	Global<&M::zoomBox>(L, "ZoomBox");
	Global<&M::useMasterAnimChannel>(L, "UseMasterAnimChannel");
	Global<&M::scaleCompensation>(L, "ScaleCompensation");
	Global<&M::gapFilling>(L, "GapFilling");
	Global<&M::curveInterpretation>(L, "CurveInterpretation");
	Global<&M::imageSamplingMode>(L, "ImageSamplingMode");
	Global<&M::constructionCurves>(L, "ConstructionCurvesOn");
	ClassVariable<[]() -> InsertTextParams& { return S().insertText; },
	    [](const InsertTextParams& record) {
		    if (&record != &S().insertText)
			    S().insertText = record;
	    }>(L, "InsertText");
	Global<&M::useSMPTE>(L, "UseSMPTE");
	Global<&M::useDegreesInTimeline>(L, "UseDegreesInTimeline");
	Global<&M::autoLockKeys>(L, "AutoLockKeys");
	ClassVariable<&K_Mesh::AutoNaming, &K_Mesh::SetAutoNaming>(L, "AutoNaming");
	Global<&M::inlineLayerNaming>(L, "InlineLayerNaming");
	Global<&M::markZero>(L, "MarkZero");
	Global<&M::disableDrawingToolsNonZero>(L, "DisableDrawingToolsNonZero");
	Global<&M::disableAudioFeedback>(L, "DisableAudioFeedback");
	ClassVariable<&InterpSetting::DefaultInterp, &InterpSetting::SetDefaultInterp>(
	    L, "DefaultInterp");
	Global<&M::showDocumentTabs>(L, "ShowDocumentTabs");
	Global<&M::showPlayControlsAndViewSettings>(L, "ShowPlayContolsAndViewSettings");
	Global<&M::gridOn>(L, "GridOn");
	Global<&M::gridSnapping>(L, "GridSnapping");
	Global<&M::gridSize>(L, "GridSize");
	Global<&M::frameSkipping>(L, "FrameSkipping");
	Global<&M::enableBoneDynamics>(L, "EnableBoneDynamics");
	// A script run while a preview draws sees the view mode of its pass.
	ClassVariable<[]() { return S().DrawViewMode(); },
	    [](int32_t mode) { S().brvxViewMode = mode; }>(L, "BrvxViewMode");
	Global<&M::brvxSplitWidth>(L, "BrvxSplitWidth");
	Global<&M::fbxPreviewMode>(L, "FBXPreviewMode");
	Global<&M::playStart>(L, "PlayStart");
	Global<&M::playEnd>(L, "PlayEnd");
	Global<&M::projWidth>(L, "ProjWidth");
	Global<&M::projHeight>(L, "ProjHeight");
	Global<&M::projFps>(L, "ProjFPS");
	Global<&M::projStart>(L, "ProjStart");
	Global<&M::projEnd>(L, "ProjEnd");
	GlobalColor<&M::projBackColor>(L, "ProjBackCol");
	Global<&M::projDofEnabled>(L, "ProjDofEnabled");
	Global<&M::projDofDistance>(L, "ProjDofDistance");
	Global<&M::projDofRange>(L, "ProjDofRange");
	Global<&M::projDofBlur>(L, "ProjDofBlur");
	Global<&M::projEnable3D>(L, "ProjEnable3D");
	Global<&M::projDepthSort>(L, "ProjDepthSort");
	Global<&M::projDistanceSort>(L, "ProjDistanceSort");
	Global<&M::projAntialiasing>(L, "ProjAntialiasing");
	Global<&M::projNoise>(L, "ProjNoise");
	Global<&M::projPixelation>(L, "ProjPixelation");
	Global<&M::projRenderStyleFill>(L, "ProjRenderStyleFill");
	Global<&M::projRenderStyleLine>(L, "ProjRenderStyleLine");
	Global<&M::projRenderStyleLayer>(L, "ProjRenderStyleLayer");
	// A shape given here is copied into one the program keeps: the given one may belong to a
	// document that closes later.
	ClassVariable<[] { return S().newShapeProperties; },
	    [](K_Shape* shape) { S().SetNewShapeProperties(shape); }>(L, "NewShapeProperties");
	Global<&M::charWizLineWidth>(L, "CharWizLineWidth");
	Global<&M::muteSoundtrack>(L, "MuteSoundtrack");
	Global<&M::rescaleSoundtrack>(L, "RescaleSoundtrack");
	Global<&M::topStatusBar>(L, "TopStatusBar");
	Global<&M::beginnerMode>(L, "BeginnerMode");
	Global<&M::editMultipleKeys>(L, "EditMultipleKeys");
	Global<&M::autoFreezeKeys>(L, "AutoFreezeKeys");
	Global<&M::highlightSelectedShapes>(L, "HighlightSelectedShapes");
	Global<&M::selectedShapeCheckerboard>(L, "SelectedShapeCheckerboard");
	Global<&M::confirmRevertDocument>(L, "ConfirmRevertDocument");
}

void RegisterInsertTextParamsMembers(lua_State* L)
{
	using P = InsertTextParams;
	Var<&P::Font>(L, "Font");
	Var<&P::FontName>(L, "FontName");
	Var<&P::Text>(L, "Text");
	Var<&P::Justification>(L, "Justification");
	Var<&P::Fill>(L, "Fill");
	Var<&P::Stroke>(L, "Stroke");
	Var<&P::OneFill>(L, "OneFill");
	Var<&P::CenterH>(L, "CenterH");
	Var<&P::LineCol>(L, "LineCol");
	Var<&P::FillCol>(L, "FillCol");
	Var<&P::LineWidth>(L, "LineWidth");
	Var<&P::Leading>(L, "Leading");
	Var<&P::Kerning>(L, "Kerning");
	Var<&P::MakeLayer>(L, "MakeLayer");
	Var<&P::BalloonStyle>(L, "BalloonStyle");
	Var<&P::BalloonFill>(L, "BalloonFill");
	Var<&P::BalloonStroke>(L, "BalloonStroke");
	Var<&P::BalloonSize>(L, "BalloonSize");
	Var<&P::BalloonLineWidth>(L, "BalloonLineWidth");
	Var<&P::BalloonLineCol>(L, "BalloonLineCol");
	Var<&P::BalloonFillCol>(L, "BalloonFillCol");
	Var<&P::BalloonSizeProportional>(L, "BalloonSizeProportional");
	Var<&P::BalloonPoses>(L, "BalloonPoses");
	Var<&P::TextSize>(L, "TextSize");
	Var<&P::BalloonFlipV>(L, "BalloonFlipV");
	Var<&P::BalloonFlipH>(L, "BalloonFlipH");
}

void PushFileAccess(lua_State* L, const VD_SecureAccess* access)
{
	if (access == nullptr)
		PushNil(L);
	else
		PushReference(L, const_cast<VD_SecureAccess*>(access), TypeOf<VD_SecureAccess>());
}

void CheckScriptReach(lua_State* L, const char* path, const char* member)
{
	if (path == nullptr || path[0] == '\0' || ScriptMayReach(path))
		return;
	const std::string message = std::string(member) + " - a layer script cannot reach that file";
	RaiseError(L, message.c_str());
}

void RegisterSecureAccessMembers(lua_State* L)
{
	Def<&VD_SecureAccess::AddUser>(L, "AddUser");
	Def<&VD_SecureAccess::RemoveUser>(L, "RemoveUser");
}

} // namespace kovoscript
