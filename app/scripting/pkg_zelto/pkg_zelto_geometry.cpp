// Scripts' view of the script interface's counters, type views, geometry, new-shape style,
// shape building and text members.
#include <cstdint>
#include <type_traits>

#include "scripting/interface/scriptinterface.h"
#include "scripting/pkg_zelto/pkg_zelto_geometry_p.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/packages/pkg_vd.h"

class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class AudioLayer;
class BoneLayer;
class GroupLayer;
class ImageLayer;
class K_Mesh;
class K_Mesh3D;
class K_Shape;
class K_Skeleton;
class K_Style;
class KovoLayer;
class Mesh3DLayer;
class MeshLayer;
class NoteLayer;
class ParticleLayer;
class SwitchLayer;
class VD_Graphics;
struct InsertTextParams;

VD_LUA_TYPE(ScriptInterface, "ScriptInterface");
VD_LUA_TYPE(KovoLayer, "KovoLayer");
VD_LUA_TYPE(MeshLayer, "MeshLayer");
VD_LUA_TYPE(ImageLayer, "ImageLayer");
VD_LUA_TYPE(GroupLayer, "GroupLayer");
VD_LUA_TYPE(BoneLayer, "BoneLayer");
VD_LUA_TYPE(SwitchLayer, "SwitchLayer");
VD_LUA_TYPE(ParticleLayer, "ParticleLayer");
VD_LUA_TYPE(Mesh3DLayer, "Mesh3DLayer");
VD_LUA_TYPE(AudioLayer, "AudioLayer");
VD_LUA_TYPE(NoteLayer, "NoteLayer");
VD_LUA_TYPE(AnimChannel, "AnimChannel");
VD_LUA_TYPE(AnimVal, "AnimVal");
VD_LUA_TYPE(AnimVec2, "AnimVec2");
VD_LUA_TYPE(AnimColor, "AnimColor");
VD_LUA_TYPE(AnimBool, "AnimBool");
VD_LUA_TYPE(AnimString, "AnimString");
VD_LUA_TYPE(AnimVec3, "AnimVec3");
VD_LUA_TYPE(K_Mesh, "K_Mesh");
VD_LUA_TYPE(K_Mesh3D, "K_Mesh3D");
VD_LUA_TYPE(K_Skeleton, "K_Skeleton");
VD_LUA_TYPE(K_Shape, "K_Shape");
VD_LUA_TYPE(K_Style, "K_Style");
VD_LUA_TYPE(VD_Graphics, "VD_Graphics");
VD_LUA_TYPE(InsertTextParams, "InsertTextParams");

namespace {

using namespace vdlua;
using SI = ScriptInterface;

// What a script gets for the trailing arguments it leaves out.
constexpr bool kCountKept = false; // a selection count from the cache, not counted again
constexpr bool kUnfilled = false;
constexpr bool kInFrontOfOutlines = false;
constexpr int32_t kAtDrawingFrame = -1000000; // a negative frame: the drawing layer's frame
constexpr bool kRedraw = true;
constexpr bool kUnfilledNotMatched = false;
constexpr bool kFillNotKept = false;
constexpr bool kLineNotKept = false;
constexpr int32_t kNoNoise = 0; // a noise vector's amplitude and frequency
constexpr bool kTextNotFilled = false;
constexpr bool kTextNotStroked = false;
constexpr bool kFillPerLetter = false;
constexpr bool kNotJustified = false;
constexpr int32_t kNoLineOffset = 0;

// The type views take no state of the interface: the object is argument 2.
template <auto View> void DefView(lua_State* L, const char* name)
{
	using Arg = std::remove_pointer_t<typename detail::PackInfo<
	    typename detail::FnTraits<decltype(View)>::Args>::FirstArg>;
	AddFunction(L, name, &Method<[](SI*, Arg* object) { return View(object); }>);
}

} // namespace

void RegisterScriptInterfaceGeometryMembers(lua_State* L)
{
	Def<&SI::CountPoints>(L, "CountPoints");
	Def<&SI::CountSelectedPoints, kCountKept>(L, "CountSelectedPoints");
	Def<&SI::CountCurves>(L, "CountCurves");
	Def<&SI::CountSelectedCurves, kCountKept>(L, "CountSelectedCurves");
	Def<&SI::CountEdges>(L, "CountEdges");
	Def<&SI::CountSelectedEdges, kCountKept>(L, "CountSelectedEdges");
	Def<&SI::CountShapes>(L, "CountShapes");
	Def<&SI::CountSelectedShapes, kCountKept>(L, "CountSelectedShapes");
	Def<&SI::CountFilledShapes>(L, "CountFilledShapes");
	Def<&SI::CountSelectedFilledShapes>(L, "CountSelectedFilledShapes");
	Def<&SI::CountBones>(L, "CountBones");
	Def<&SI::CountSelectedBones, kCountKept>(L, "CountSelectedBones");
	DefView<&SI::LayerAsVector>(L, "LayerAsVector");
	DefView<&SI::LayerAsImage>(L, "LayerAsImage");
	DefView<&SI::LayerAsGroup>(L, "LayerAsGroup");
	DefView<&SI::LayerAsBone>(L, "LayerAsBone");
	DefView<&SI::LayerAsSwitch>(L, "LayerAsSwitch");
	DefView<&SI::LayerAsParticle>(L, "LayerAsParticle");
	DefView<&SI::LayerAs3D>(L, "LayerAs3D");
	DefView<&SI::LayerAsAudio>(L, "LayerAsAudio");
	DefView<&SI::LayerAsNote>(L, "LayerAsNote");
	DefView<&SI::ChannelAsAnimVal>(L, "ChannelAsAnimVal");
	DefView<&SI::ChannelAsAnimVec2>(L, "ChannelAsAnimVec2");
	DefView<&SI::ChannelAsAnimColor>(L, "ChannelAsAnimColor");
	DefView<&SI::ChannelAsAnimBool>(L, "ChannelAsAnimBool");
	DefView<&SI::ChannelAsAnimString>(L, "ChannelAsAnimString");
	DefView<&SI::ChannelAsAnimVec3>(L, "ChannelAsAnimVec3");
	Def<&SI::Mesh>(L, "Mesh");
	Def<&SI::DrawingMesh>(L, "DrawingMesh");
	Def<&SI::Mesh3D>(L, "Mesh3D");
	Def<&SI::Skeleton>(L, "Skeleton");
	Def<&SI::ParentSkeleton>(L, "ParentSkeleton");
	Def<&SI::SelectedShape>(L, "SelectedShape");
	Def<&SI::CountAudioLayers>(L, "CountAudioLayers");
	Def<&SI::GetAudioLayer>(L, "GetAudioLayer");
	Def<&SI::DocToPixel>(L, "DocToPixel");
	Def<&SI::PixelToDoc>(L, "PixelToDoc");
	Def<&SI::SnapToGrid>(L, "SnapToGrid");
	Def<[](SI*, const VD_Vector3& point, float amplitude, float frequency) {
		return SI::NoiseVector(point, amplitude, frequency);
	},
	    kNoNoise, kNoNoise>(L, "NoiseVector");
	Def<&SI::DisableDrawingTools>(L, "DisableDrawingTools");

	Def<[](SI*) { return SI::NewShapeProperties(); }>(L, "NewShapeProperties");
	Def<&SI::CurrentEditStyle>(L, "CurrentEditStyle");
	Def<&SI::NewShapeFillColor>(L, "NewShapeFillColor");
	Def<&SI::NewShapeLineColor>(L, "NewShapeLineColor");
	Def<&SI::NewShapeLineWidth>(L, "NewShapeLineWidth");
	Def<&SI::SetNewShapeLineWidth>(L, "SetNewShapeLineWidth");
	Def<&SI::PushStyleProperties>(L, "PushStyleProperties");
	Def<&SI::PickStyleProperties>(L, "PickStyleProperties");

	Def<&SI::CreateShape, kUnfilled, kInFrontOfOutlines, kAtDrawingFrame, kRedraw,
	    kUnfilledNotMatched, kFillNotKept, kLineNotKept>(L, "CreateShape");
	Def<[](SI*, VD_Graphics* graphics, K_Mesh* mesh, int32_t shape) {
		SI::DrawShape(graphics, mesh, shape);
	}>(L, "DrawShape");
	Def<&SI::DeselectShapes>(L, "DeselectShapes");
	// The argument form first; the record form hands calls that do not fit it to that one.
	Def<static_cast<void (SI::*)(const char*, const char*, bool, bool, bool, bool, int32_t)>(
	        &SI::InsertText),
	    kTextNotFilled, kTextNotStroked, kFillPerLetter, kNotJustified, kNoLineOffset>(
	    L, "InsertText");
	Def<static_cast<void (SI::*)(const InsertTextParams*, int32_t)>(&SI::InsertText)>(
	    L, "InsertText");
}
