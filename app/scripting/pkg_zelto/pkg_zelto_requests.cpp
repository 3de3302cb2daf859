// Scripts' view of the script interface's requests to the application, point keys and tracing.
// Requests that reach windows do nothing off the interface thread; tracing changes the document
// and the view, so a layer script on a render worker may not trace.
#include "scripting/pkg_zelto/pkg_zelto_requests_p.h"

#include <cstdint>

#include "lib_kovo/layers/layerscripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/packages/pkg_vd.h"

class K_Mesh;
class KovoDoc;
class KovoLayer;
class VD_TextList;

VD_LUA_TYPE(ScriptInterface, "ScriptInterface");
VD_LUA_TYPE(KovoDoc, "KovoDoc");
VD_LUA_TYPE(KovoLayer, "KovoLayer");
VD_LUA_TYPE(K_Mesh, "K_Mesh");
VD_LUA_TYPE(VD_TextList, "VD_TextList");

namespace {

using namespace vdlua;
using SI = ScriptInterface;

// A layer script comes with a document: it may not ask the window to open, save, close, render
// or quit.
template <const char* kName, auto F, auto... D> int WindowRequest(lua_State* L)
{
	auto* self = static_cast<SI*>(CheckObject(L, 1, TypeOf<SI>(), "self"));
	if (self->runsLayerScript) {
		VD_String message("ScriptInterface:%s - a layer script cannot make requests to the window",
		    kName);
		RaiseError(L, message.Buffer());
	}
	return Method<F, D...>(L);
}

inline constexpr char kFileNew[] = "FileNew";
inline constexpr char kFileOpen[] = "FileOpen";
inline constexpr char kFileClose[] = "FileClose";
inline constexpr char kFileSave[] = "FileSave";
inline constexpr char kFileSaveAs[] = "FileSaveAs";
inline constexpr char kFileRender[] = "FileRender";
inline constexpr char kFileImport[] = "FileImport";
inline constexpr char kImportEPS[] = "ImportEPS";
inline constexpr char kQuit[] = "Quit";

// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kDefaultImportMode = 0;
constexpr bool kKeyNotPropagated = false;
constexpr int32_t kNoGrowth = 0;

int TraceWhitePixelsWrapper(lua_State* L)
{
	auto* self = static_cast<SI*>(CheckObject(L, 1, TypeOf<SI>(), "self"));
	if (!self->OnInterfaceThread())
		RaiseError(L, "ScriptInterface:TraceWhitePixels - only on the interface thread");
	return Method<&SI::TraceWhitePixels, kNoGrowth>(L);
}

} // namespace

void RegisterScriptInterfaceRequestMembers(lua_State* L)
{
	AddFunction(L, kFileNew, &WindowRequest<kFileNew, &SI::FileNew>);
	AddFunction(L, kFileOpen, &WindowRequest<kFileOpen, &SI::FileOpen>);
	AddFunction(L, kFileClose, &WindowRequest<kFileClose, &SI::FileClose>);
	AddFunction(L, kFileSave, &WindowRequest<kFileSave, &SI::FileSave>);
	AddFunction(L, kFileSaveAs, &WindowRequest<kFileSaveAs, &SI::FileSaveAs>);
	AddFunction(L, kFileRender, &WindowRequest<kFileRender, &SI::FileRender>);
	AddFunction(L, kFileImport, &WindowRequest<kFileImport, &SI::FileImport, kDefaultImportMode>);
	AddFunction(L, kImportEPS, &WindowRequest<kImportEPS, &SI::ImportEPS>);
	Def<[](SI*, const char* path) { return ScriptMayReach(path) ? SI::LoadDocument(path) : nullptr; }>(
	    L, "LoadDocument");
	Def<[](SI*, KovoDoc* loaded) { SI::DestroyDocument(loaded); }>(L, "DestroyDocument");
	Def<[](SI*) {}>(L, "OpenMannexPalette");
	Def<&SI::CreateTextObject>(L, "CreateTextObject");
	Def<[](SI* self, K_Mesh* mesh) { self->Copy(mesh, false); }, nullptr>(L, "Copy");
	Def<[](SI* self, K_Mesh* mesh) { self->Copy(mesh, true); }, nullptr>(L, "CopyAlternate");
	Def<[](SI* self) { self->Paste(false); }>(L, "Paste");
	Def<[](SI* self) { self->Paste(true); }>(L, "PasteAlternate");
	Def<&SI::IsCopyable>(L, "IsCopyable");
	Def<&SI::IsPasteable>(L, "IsPasteable");
	Def<&SI::CopyText>(L, "CopyText");
	Def<&SI::CopyColor>(L, "CopyColor");
	Def<&SI::ClipboardText>(L, "ClipboardText");
	Def<&SI::NewKeyframe>(L, "NewKeyframe");
	Def<&SI::UpdateSelectedChannels>(L, "UpdateSelectedChannels");
	Def<&SI::IsPlaying>(L, "IsPlaying");
	Def<&SI::CurrentTool>(L, "CurrentTool");
	Def<&SI::Click>(L, "Click");
	AddFunction(L, kQuit, &WindowRequest<kQuit, &SI::Quit>);
	Def<[](SI*) { return SI::AppVersion(); }>(L, "AppVersion");
	Def<[](SI*, VD_TextList* list) { SI::FillInFontList(list); }>(L, "FillInFontList");

	Def<&SI::AddPointKeyframe, nullptr, kKeyNotPropagated>(L, "AddPointKeyframe");
	Def<&SI::UpdateBonePointSelection>(L, "UpdateBonePointSelection");
	AddFunction(L, "TraceWhitePixels", &TraceWhitePixelsWrapper);
}
