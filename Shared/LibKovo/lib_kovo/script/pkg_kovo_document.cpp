// Scripts' view of a document and of its layer compositions.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

using namespace vdlua;
using D = KovoDoc;

// Styles a script took out of a document with RemoveStyle: kept alive here, so the script's
// reference stays valid, until AddStyle hands one to a document again. No other style may be
// added: a style list or a shape owns it already.
class DetachedKovoStyles {
public:
	void Keep(std::unique_ptr<K_Style> style)
	{
		if (style == nullptr)
			return;
		std::lock_guard<std::mutex> lock(fMutex);
		fStyles.push_back(std::move(style));
	}
	std::unique_ptr<K_Style> Take(const K_Style* style)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = std::find_if(fStyles.begin(), fStyles.end(),
		    [&](const std::unique_ptr<K_Style>& kept) { return kept.get() == style; });
		if (found == fStyles.end())
			return nullptr;
		std::unique_ptr<K_Style> taken = std::move(*found);
		fStyles.erase(found);
		return taken;
	}

private:
	std::mutex fMutex;
	std::vector<std::unique_ptr<K_Style>> fStyles;
};

DetachedKovoStyles& DetachedStyles()
{
	// Never destroyed: a style may be kept until the process ends.
	static auto* sStyles = new DetachedKovoStyles();
	return *sStyles;
}

int AddDocStyle(lua_State* L)
{
	auto* self = static_cast<D*>(CheckObject(L, 1, TypeOf<D>(), "self"));
	auto* style = static_cast<K_Style*>(ToObjectOf(L, 2, TypeOf<K_Style>()));
	if (style == nullptr)
		return 0;
	std::unique_ptr<K_Style> owned = DetachedStyles().Take(style);
	if (owned == nullptr)
		RaiseError(L, "KovoDoc:AddStyle - the style belongs to a document, list or shape");
	return detail::Guarded(L, [&]() -> int {
		self->AddStyle(std::move(owned));
		return 0;
	});
}

void RemoveDocStyle(D* self, K_Style* style, GroupLayer* group)
{
	DetachedStyles().Keep(self->RemoveStyle(style, group));
}

int PushDocPath(lua_State* L)
{
	auto* self = static_cast<D*>(CheckObject(L, 1, TypeOf<D>(), "self"));
	PushString(L, self->Path());
	kovoscript::PushFileAccess(L, self->FileRef());
	return 2;
}

// Sizes below 1 would divide by zero later (aspect ratio, view fitting); such a call is ignored.
void SetDocShape(D* self, int32_t width, int32_t height)
{
	if (width < 1 || height < 1)
		return;
	self->SetShape(width, height);
}

void SetDocFps(D* self, float fps)
{
	if (!(fps > 0.0f))
		return;
	self->SetFps(fps);
}

// With neither a current layer nor a flagged layer there is nothing to record.
void PrepDocMultiUndo(D* self, bool withoutSubLayers)
{
	if (self->CountSelectedLayers() == 0)
		return;
	self->PrepMultiUndo(withoutSubLayers);
}

void ApplyDocLayerCompTo(D* self, const LayerComp* comp, int32_t mode, KovoLayer* layer)
{
	if (layer == nullptr)
		self->ApplyLayerComp(comp, mode);
	else
		self->ApplyLayerComp(comp, mode, layer);
}

KovoLayer* DuplicateDocLayer(D* self, KovoLayer* layer)
{
	return layer != nullptr ? self->DuplicateLayer(layer) : nullptr;
}

constexpr char kDocDuplicateLayer[] = "DuplicateLayer";
constexpr char kDocUndo[] = "Undo";
constexpr char kDocRedo[] = "Redo";

// A layer script runs while the document's layers are brought to a frame or drawn: a layer
// copied or restored under it would be walked half-made, and a copy carries the script, which
// runs again as the copy is brought to its frame, and copies again.
template <const char* kName, auto F> int RefusedInLayerScript(lua_State* L)
{
	if (LayerScriptRunning()) {
		VD_String message("KovoDoc:%s - a layer script cannot change the document's layers", kName);
		RaiseError(L, message.Buffer());
	}
	return Method<F>(L);
}

// What a script gets for the trailing arguments it leaves out.
constexpr bool kWithSubLayers = false; // the undo step records the sub-layers too
constexpr bool kAfterFrame = false; // animation cleared after the frame, not before it
constexpr bool kOff = false; // a setter called without its value turns the setting off

} // namespace

namespace kovoscript {

void RegisterKovoDocMembers(lua_State* L)
{
	Def<[](D* self) { self->Refresh(self->CurFrame(), true, false); }>(L, "Refresh");
	Def<&D::CountLayers>(L, "CountLayers");
	Def<&D::Layer>(L, "Layer");
	Def<&D::LayerByName>(L, "LayerByName");
	Def<[](D* self, KovoLayer* layer) { return layer != nullptr && self->IsLayerValid(layer); }>(
	    L, "IsLayerValid");
	Def<[](D* self, const char* uuid) { return uuid != nullptr && self->IsLayerValid(uuid); }>(
	    L, "IsLayerValid");
	Def<[](D* self, GroupLayer* group) { self->ClearSecondarySelection(group); }>(
	    L, "ClearSecondarySelection");
	Def<[](D* self, GroupLayer* group) { return self->CountSelectedLayers(group); }>(
	    L, "CountSelectedLayers");
	Def<&D::GetSelectedLayer>(L, "GetSelectedLayer");
	Def<&D::LayerID>(L, "LayerID");
	Def<&D::LayerAbsoluteID>(L, "LayerAbsoluteID");
	Def<&D::LayerByAbsoluteID>(L, "LayerByAbsoluteID");
	AddFunction(
	    L, kDocDuplicateLayer, &RefusedInLayerScript<kDocDuplicateLayer, &DuplicateDocLayer>);
	AddFunction(L, "Path", &PushDocPath);
	Def<&D::Name>(L, "Name");
	Def<&D::SetCurrentDocAction>(L, "SetCurrentDocAction");
	Def<&D::CurrentDocAction>(L, "CurrentDocAction");
	Def<[](D* self, const char* label, KovoLayer* layer, bool withoutSubLayers) {
		self->PrepUndo(label, layer, withoutSubLayers);
	}>(L, "PrepUndo");
	Def<[](D* self, KovoLayer* layer, bool withoutSubLayers) {
		self->PrepUndo(nullptr, layer, withoutSubLayers);
	},
	    kWithSubLayers>(L, "PrepUndo");
	Def<&PrepDocMultiUndo, kWithSubLayers>(L, "PrepMultiUndo");
	AddFunction(L, kDocUndo, &RefusedInLayerScript<kDocUndo, &D::Undo>);
	AddFunction(L, kDocRedo, &RefusedInLayerScript<kDocRedo, &D::Redo>);
	Def<&D::IsUndoable>(L, "IsUndoable");
	Def<&D::IsRedoable>(L, "IsRedoable");
	Def<&D::MarkModified>(L, "SetDirty");
	Def<&D::AnimDuration>(L, "AnimDuration");
	Def<&D::ClearAnimation, kAfterFrame>(L, "ClearAnimation");
	Def<&D::DeleteKeysAtFrame>(L, "DeleteKeysAtFrame");
	Def<&D::Width>(L, "Width");
	Def<&D::Height>(L, "Height");
	Def<&SetDocShape>(L, "SetShape");
	Def<&D::AspectRatio>(L, "AspectRatio");
	Def<&D::StartFrame>(L, "StartFrame");
	Def<&D::SetStartFrame>(L, "SetStartFrame");
	Def<&D::EndFrame>(L, "EndFrame");
	Def<&D::SetEndFrame>(L, "SetEndFrame");
	Def<&D::Fps>(L, "Fps");
	Def<&SetDocFps>(L, "SetFps");
	Def<[](D* self) -> VD_Message& { return self->Metadata(); }>(L, "Metadata");
	Def<[](D* self) { return rgb_color(self->BackCol()); }>(L, "BackCol");
	Def<&D::SetBackCol>(L, "SetBackCol");
	Def<&D::NoiseGrain>(L, "NoiseGrain");
	Def<&D::SetNoiseGrain>(L, "SetNoiseGrain");
	Def<&D::Allow3D>(L, "Allow3D");
	Def<&D::SetAllow3D>(L, "SetAllow3D");
	Def<&D::StereoSeparation>(L, "StereoSeparation");
	Def<&D::SetStereoSeparation>(L, "SetStereoSeparation");
	Def<&D::GlobalRenderStyle>(L, "GlobalRenderStyle");
	Def<&D::IsOutsideViewEnabled>(L, "IsOutsideViewEnabled");
	Def<&D::GetOutsideViewMatrix>(L, "GetOutsideViewMatrix");
	Def<&D::GetCameraMatrix>(L, "GetCameraMatrix");
	Def<&D::GetCameraDirection>(L, "GetCameraDirection");
	Def<&D::CountStyles>(L, "CountStyles");
	Def<&D::StyleByID>(L, "StyleByID");
	Def<&D::Style>(L, "Style");
	AddFunction(L, "AddStyle", &AddDocStyle);
	Def<&RemoveDocStyle>(L, "RemoveStyle");
	Def<[](D* self, GroupLayer* group) { self->RelinkStyles(group, false, true); }>(
	    L, "RelinkStyles");
	Def<&D::RenameStyle>(L, "RenameStyle");
	Def<[](D* self, const K_Style* style, GroupLayer* group) {
		return self->IsStyleUsed(style, group);
	}>(L, "IsStyleUsed");
	Def<&D::DepthSort>(L, "DepthSort");
	Def<&D::CountLayerComps>(L, "CountLayerComps");
	Def<&D::GetLayerComp>(L, "GetLayerComp");
	Def<&D::AddLayerCompWithName>(L, "AddLayerCompWithName");
	Def<&D::DeleteLayerComp>(L, "DeleteLayerComp");
	Def<&D::SortLayerComps>(L, "SortLayerComps");
	Def<&D::CleanLayerComps>(L, "CleanLayerComps");
	Def<[](D* self, const LayerComp* comp, int32_t mode) { self->ApplyLayerComp(comp, mode); }>(
	    L, "ApplyLayerComp");
	Def<&ApplyDocLayerCompTo>(L, "ApplyLayerComp");
	Def<&D::UserComments>(L, "UserComments");
	Def<&D::SetUserComments>(L, "SetUserComments");
	Def<&D::UserTags>(L, "UserTags");
	Def<&D::SetUserTags>(L, "SetUserTags");
	Def<&D::StripUserTags>(L, "StripUserTags");
	Def<&D::StripUserComments>(L, "StripUserComments");
	Var<&D::fCameraTrack>(L, "fCameraTrack");
	Var<&D::fCameraZoom>(L, "fCameraZoom");
	Var<&D::fCameraRoll>(L, "fCameraRoll");
	Var<&D::fCameraPanTilt>(L, "fCameraPanTilt");
	Var<&D::fTimelineMarkers>(L, "fTimelineMarkers");
}

void RegisterLayerCompMembers(lua_State* L)
{
	using C = LayerComp;
	Def<&C::Name>(L, "Name");
	Def<[](C* self, const VD_String& name) { self->SetName(name.Buffer()); }>(L, "SetName");
	Def<&C::AddLayer>(L, "AddLayer");
	Def<&C::RemoveLayer>(L, "RemoveLayer");
	Def<&C::RemoveAllLayers>(L, "RemoveAllLayers");
	Def<&C::ContainsLayer>(L, "ContainsLayer");
	Def<&C::CountLayers>(L, "CountLayers");
	Def<&C::AutoAddsSwitchLayerChildren>(L, "AutoAddsSwitchLayerChildren");
	Def<&C::SetAutoAddsSwitchLayerChildren, kOff>(L, "SetAutoAddsSwitchLayerChildren");
	Def<&C::AutoAddsGroupLayerChildren>(L, "AutoAddsGroupLayerChildren");
	Def<&C::SetAutoAddsGroupLayerChildren, kOff>(L, "SetAutoAddsGroupLayerChildren");
	Def<[](C* self, const KovoDoc* document, GroupLayer* group) {
		return self->AutoAddChildLayers(document, group);
	}>(L, "AutoAddChildLayers");
}

} // namespace kovoscript
