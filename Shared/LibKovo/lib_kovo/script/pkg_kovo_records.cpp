// Scripts' view of the small records that carry settings between scripts and layers: render
// styles, channel-list entries, physics options, layer references and their update options.
#include <cstdint>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/kovophysicsoptions.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

using namespace vdlua;

inline constexpr char kFillStyleType[] = "KovoFillRenderStyle";
inline constexpr char kLineStyleType[] = "KovoLineRenderStyle";
inline constexpr char kLayerStyleType[] = "KovoLayerRenderStyle";

// A new reference-update record adds the source's new layers and changes nothing else; the
// model's own default leaves every choice to its callers.
int NewSyncOptions(lua_State* L)
{
	using R = KovoLayerRefSyncOptions;
	detail::PushMade<R>(L, nullptr, NativeCost<R>())->fAddNewLayers = true;
	return 1;
}

} // namespace

namespace kovoscript {

void RegisterRenderStyleMembers(lua_State* L)
{
	using R = KovoRenderStyle;
	AddFunction(L, "new", &New<R>);
	AddFunction(L, "delete", &Delete<R>);
	OpaqueVar<&R::fFillStyle, kFillStyleType>(L, "fFillStyle");
	OpaqueVar<&R::fLineStyle, kLineStyleType>(L, "fLineStyle");
	OpaqueVar<&R::fLayerStyle, kLayerStyleType>(L, "fLayerStyle");
}

void RegisterLayerChannelMembers(lua_State* L)
{
	// The record's own initialisers zero every field a script can read before GetChannelInfo
	// fills it.
	using R = KovoLayerChannel;
	AddFunction(L, "new", &New<R>);
	AddFunction(L, "delete", &Delete<R>);
	AddFunction(L, "new_local", &New<R>);
	Var<&R::channelID>(L, "channelID");
	Var<&R::name>(L, "name");
	Var<&R::subChannelCount>(L, "subChannelCount");
	Var<&R::selectionBased>(L, "selectionBased");
	Var<&R::separableDimensions>(L, "separableDimensions");
}

void RegisterPhysicsOptionsMembers(lua_State* L)
{
	using R = KovoPhysicsOptions;
	AddFunction(L, "new", &New<R>);
	AddFunction(L, "delete", &Delete<R>);
	Var<&R::fPhysicsEnabled>(L, "fPhysicsEnabled");
	Var<&R::fStaticBody>(L, "fStaticBody");
	Var<&R::fSleeping>(L, "fSleeping");
	Var<&R::fRespawnInterval>(L, "fRespawnInterval");
	Var<&R::fInitialVelocity>(L, "fInitialVelocity");
	Var<&R::fDensity>(L, "fDensity");
	Var<&R::fFriction>(L, "fFriction");
	Var<&R::fRestitution>(L, "fRestitution");
	Var<&R::fPivotOnOrigin>(L, "fPivotOnOrigin");
	Var<&R::fEnableMotor>(L, "fEnableMotor");
	Var<&R::fMotorSpeed>(L, "fMotorSpeed");
	Var<&R::fMotorTorque>(L, "fMotorTorque");
	Var<&R::fForceObject>(L, "fForceObject");
	Var<&R::fForceVector>(L, "fForceVector");
}

void RegisterLayerRefMembers(lua_State* L)
{
	using R = KovoLayerRef;
	AddFunction(L, "new", &New<R>);
	AddFunction(L, "delete", &Delete<R>);
	AddFunction(L, "new_local", &New<R>);
	Var<&R::fSameDoc>(L, "fSameDoc");
	Var<&R::fDocPath>(L, "fDocPath");
	Var<&R::fLayerUUID>(L, "fLayerUUID");
}

void RegisterLayerRefSyncOptionsMembers(lua_State* L)
{
	using R = KovoLayerRefSyncOptions;
	AddFunction(L, "new", &NewSyncOptions);
	AddFunction(L, "delete", &Delete<R>);
	AddFunction(L, "new_local", &NewSyncOptions);
	Var<&R::fAddNewLayers>(L, "fAddNewLayers");
	Var<&R::fRemoveMissingLayers>(L, "fRemoveMissingLayers");
	Var<&R::fReplaceMismatchedVectors>(L, "fReplaceMismatchedVectors");
	Var<&R::fReplaceMismatchedBones>(L, "fReplaceMismatchedBones");
}

} // namespace kovoscript
