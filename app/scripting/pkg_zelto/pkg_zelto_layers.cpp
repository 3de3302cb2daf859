// The script interface's layer operations as scripts call them. Each refuses an interface built
// off the interface thread (a render worker's layer script), and no layer script may delete a
// layer (the layer being drawn, or its script's own layer, would go away under it) nor add, copy
// or move one (the layers are being walked while it runs, and a copy brings its script along).
#include "scripting/pkg_zelto/pkg_zelto_layers_p.h"

#include <cstdint>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/layerssearchhook.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/bind/vd_luabind.h"

VD_LUA_TYPE(KovoLayer, "KovoLayer");
VD_LUA_TYPE(GroupLayer, "GroupLayer");
VD_LUA_TYPE(ScriptInterface, "ScriptInterface");

namespace {

using namespace vdlua;
using SI = ScriptInterface;

enum class LayerOpGuard { kInterfaceThread, kNoLayerScript, kNoLayerScriptChange };

// Runs the member F on the interface thread only; with kNoLayerScript, never for a layer script.
template <const char* kName, LayerOpGuard kGuard, auto F, auto... D>
int GuardedLayerOp(lua_State* L)
{
	auto* self = static_cast<SI*>(CheckObject(L, 1, TypeOf<SI>(), "self"));
	if (!self->OnInterfaceThread()) {
		VD_String message("ScriptInterface:%s - only on the interface thread", kName);
		RaiseError(L, message.Buffer());
	}
	const bool layerScript = self->runsLayerScript || LayerScriptRunning();
	if (kGuard == LayerOpGuard::kNoLayerScript && layerScript) {
		VD_String message("ScriptInterface:%s - a layer script cannot delete layers", kName);
		RaiseError(L, message.Buffer());
	}
	if (kGuard == LayerOpGuard::kNoLayerScriptChange && layerScript) {
		VD_String message(
		    "ScriptInterface:%s - a layer script cannot change the document's layers", kName);
		RaiseError(L, message.Buffer());
	}
	return Method<F, D...>(L);
}

template <const char* kName, LayerOpGuard kGuard, auto F, auto... D> void DefLayerOp(lua_State* L)
{
	AddFunction(L, kName, &GuardedLayerOp<kName, kGuard, F, D...>);
}

constexpr auto kUI = LayerOpGuard::kInterfaceThread;
constexpr auto kNoLS = LayerOpGuard::kNoLayerScript;
constexpr auto kNoLSChange = LayerOpGuard::kNoLayerScriptChange;

// What a script gets for the trailing arguments it leaves out.
constexpr bool kWithUndo = true;
constexpr bool kCopyNotReference = false;
constexpr bool kAtGroupEnd = true;
constexpr bool kNotExtended = false;
constexpr bool kToggled = true;
constexpr bool kRefresh = true;

inline constexpr char kCreateNewLayer[] = "CreateNewLayer";
inline constexpr char kDuplicateLayer[] = "DuplicateLayer";
inline constexpr char kDeleteLayer[] = "DeleteLayer";
inline constexpr char kDeleteMultipleLayers[] = "DeleteMultipleLayers";
inline constexpr char kPlaceLayerInGroup[] = "PlaceLayerInGroup";
inline constexpr char kPlaceLayerBehindAnother[] = "PlaceLayerBehindAnother";
inline constexpr char kSetCurFrame[] = "SetCurFrame";
inline constexpr char kUpdateUI[] = "UpdateUI";
inline constexpr char kShowLayerInLayersPalette[] = "ShowLayerInLayersPalette";
inline constexpr char kAlignLayers[] = "AlignLayers";
inline constexpr char kGetSearchContext[] = "LayersWindowGetSearchContext";
inline constexpr char kSetSearchContext[] = "LayersWindowSetSearchContext";
inline constexpr char kGetSearchContextValue[] = "LayersWindowGetSearchContextValue";
inline constexpr char kSetSearchContextValue[] = "LayersWindowSetSearchContextValue";

const LayersPanelSearch* gLayersPanelSearch = nullptr;

// The main window's Layers panel's search bar; without the panel (or a main window) the
// answers are 0 and "" and the setters do nothing.
int32_t LayersSearchContext(SI*)
{
	int32_t index = 0;
	const LayersPanelSearch* search = gLayersPanelSearch;
	if (search == nullptr || search->getContext == nullptr || !search->getContext(index))
		return 0;
	return index;
}

void SetLayersSearchContext(SI*, int32_t index)
{
	const LayersPanelSearch* search = gLayersPanelSearch;
	if (index < 0 || index > 9 || search == nullptr || search->setContext == nullptr)
		return;
	(void)search->setContext(index);
}

const char* LayersSearchContextValue(SI*)
{
	// Valid until the next call; only the interface thread gets here.
	static VD_String value;
	value.Set("");
	const LayersPanelSearch* search = gLayersPanelSearch;
	if (search == nullptr || search->getValue == nullptr || !search->getValue(value))
		value.Set("");
	return value.Buffer();
}

void SetLayersSearchContextValue(SI*, const char* value)
{
	const LayersPanelSearch* search = gLayersPanelSearch;
	if (search != nullptr && search->setValue != nullptr)
		(void)search->setValue(value != nullptr ? value : "");
}

} // namespace

void SetLayersPanelSearch(const LayersPanelSearch* search)
{
	gLayersPanelSearch = search;
}

void RegisterScriptInterfaceLayerMembers(lua_State* L)
{
	DefLayerOp<kCreateNewLayer, kNoLSChange, &SI::CreateNewLayer, kWithUndo>(L);
	DefLayerOp<kDuplicateLayer, kNoLSChange, &SI::DuplicateLayer, kCopyNotReference>(L);
	DefLayerOp<kDeleteLayer, kNoLS, &SI::DeleteLayer>(L);
	DefLayerOp<kDeleteMultipleLayers, kNoLS, &SI::DeleteMultipleLayers>(L);
	DefLayerOp<kPlaceLayerInGroup, kNoLSChange, &SI::PlaceLayerInGroup, kAtGroupEnd, kWithUndo>(L);
	DefLayerOp<kPlaceLayerBehindAnother, kNoLSChange, &SI::PlaceLayerBehindAnother>(L);
	Def<&SI::SetSelLayer, kNotExtended, kToggled>(L, "SetSelLayer");
	DefLayerOp<kSetCurFrame, kUI, &SI::SetCurFrame, kRefresh>(L);
	DefLayerOp<kUpdateUI, kUI, &SI::UpdateUI>(L);
	DefLayerOp<kShowLayerInLayersPalette, kUI, &SI::ShowLayerInLayersPalette>(L);
	DefLayerOp<kAlignLayers, kUI, &SI::AlignLayers>(L);
	Def<[](SI*) {}>(L, "EditLayerSettings");
	DefLayerOp<kGetSearchContext, kUI, &LayersSearchContext>(L);
	DefLayerOp<kSetSearchContext, kUI, &SetLayersSearchContext>(L);
	DefLayerOp<kGetSearchContextValue, kUI, &LayersSearchContextValue>(L);
	DefLayerOp<kSetSearchContextValue, kUI, &SetLayersSearchContextValue>(L);
}
