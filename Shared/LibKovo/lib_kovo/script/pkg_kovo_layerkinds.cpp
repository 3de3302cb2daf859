// Scripts' view of the layer kinds: vector, audio, note and image layers with their tracking
// points, and the group, bone, switch and particle layers.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

VD_LUA_TYPE(VD_Graphics, "VD_Graphics");

namespace {

using namespace vdlua;

// A file path and the holder's file reference for it (nil when it has none) as two results.
int PushPathAndAccess(lua_State* L, const VD_Path& path, const VD_FileRef* ref)
{
	PushString(L, path.Buffer());
	kovoscript::PushFileAccess(L, ref);
	return 2;
}

template <class T, const VD_Path& (T::*Get)(std::shared_ptr<VD_FileRef>*) const>
int PathAndAccess(lua_State* L)
{
	T* self = static_cast<T*>(CheckObject(L, 1, TypeOf<T>(), "self"));
	std::shared_ptr<VD_FileRef> ref;
	const VD_Path& path = (self->*Get)(&ref);
	return PushPathAndAccess(L, path, ref.get());
}

// The fill texture's reference comes only when the script passes something for it.
int FillTextureAndAccess(lua_State* L)
{
	MeshLayer* self = static_cast<MeshLayer*>(CheckObject(L, 1, TypeOf<MeshLayer>(), "self"));
	std::shared_ptr<VD_FileRef> ref;
	const VD_Path& path = self->FillTexture(&ref);
	return PushPathAndAccess(L, path, lua_isnoneornil(L, 2) ? nullptr : ref.get());
}

// The second reference when the layer holds one, else the first.
int ImageSourceAndAccess(lua_State* L)
{
	ImageLayer* self = static_cast<ImageLayer*>(CheckObject(L, 1, TypeOf<ImageLayer>(), "self"));
	const VD_FileRef* ref = self->SourceFileRef(1) != nullptr ? self->SourceFileRef(1).get()
	                                                          : self->SourceFileRef(0).get();
	return PushPathAndAccess(L, self->SourceImage(), ref);
}

// A setter of a path from a script: a layer script names files inside its document's roots only.
template <class T, void (*Set)(T*, const char*), const char* kMember> int SetPathChecked(lua_State* L)
{
	T* self = static_cast<T*>(CheckObject(L, 1, TypeOf<T>(), "self"));
	const char* path = lua_tostring(L, 2);
	kovoscript::CheckScriptReach(L, path, kMember);
	return detail::Guarded(L, [&]() -> int {
		Set(self, path != nullptr ? path : "");
		return 0;
	});
}

// The files a source text names: a Photoshop layer reference names the file before its first
// "*", a list each of its entries, anything else itself (before a trailing "*" selector).
std::vector<std::string> SourceImageFiles(const std::string& text)
{
	const auto beforeSelector = [](const std::string& path) {
		return !path.empty() && path.back() == '*' ? path.substr(0, path.find('*')) : path;
	};
	const bool psdReference = text.size() >= 4 && text.back() == '*'
	    && (text.find(".psd") != std::string::npos || text.find(".PSD") != std::string::npos);
	if (psdReference || text.find('|') == std::string::npos)
		return {beforeSelector(text)};
	std::vector<std::string> files;
	size_t start = 0;
	for (;;) {
		const size_t end = text.find('|', start);
		const std::string entry = text.substr(start, end == std::string::npos ? end : end - start);
		// An entry is taken as it stands in a list and alone without its selector: both count.
		files.push_back(entry);
		files.push_back(beforeSelector(entry));
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return files;
}

constexpr char kSetSourceImage[] = "ImageLayer:SetSourceImage";

int SetSourceImageChecked(lua_State* L)
{
	ImageLayer* self = static_cast<ImageLayer*>(CheckObject(L, 1, TypeOf<ImageLayer>(), "self"));
	const char* text = lua_tostring(L, 2);
	const std::string given = text != nullptr ? text : "";
	for (const std::string& file : SourceImageFiles(given))
		kovoscript::CheckScriptReach(L, file.c_str(), kSetSourceImage);
	return detail::Guarded(L, [&]() -> int {
		self->SetSourceImage(given.c_str());
		return 0;
	});
}

constexpr char kSetFillTexture[] = "MeshLayer:SetFillTexture";
constexpr char kSetLineTexture[] = "MeshLayer:SetLineTexture";
constexpr char kSetAudioFile[] = "AudioLayer:SetAudioFile";
constexpr char kSetSwitchSource[] = "SwitchLayer:SetSourceFile";

void SetFillTexture(MeshLayer* self, const char* path)
{
	self->SetFillTexture(path);
}

void SetLineTexture(MeshLayer* self, const char* path)
{
	self->SetLineTexture(path);
}

void SetAudio(AudioLayer* self, const char* path)
{
	(void)self->SetAudioFile(path, false, false);
}

void SetSwitchSource(SwitchLayer* self, const char* path)
{
	self->SetSourceFile(path, 0);
}

// The toon settings travel as seven in/out integers after the flag.
bool ToonEffect(ImageLayer* self, int32_t& minEdge, int32_t& maxEdge, int32_t& grey, int32_t& black,
    int32_t& saturation, int32_t& lightness, int32_t& quantize)
{
	ImageLayer::ToonSettings settings;
	const bool on = self->HasToonEffect(&settings);
	minEdge = settings.minEdge;
	maxEdge = settings.maxEdge;
	grey = settings.grey;
	black = settings.black;
	saturation = settings.saturation;
	lightness = settings.lightness;
	quantize = settings.quantize;
	return on;
}

void SetToonEffect(ImageLayer* self, bool on, int32_t minEdge, int32_t maxEdge, int32_t grey,
    int32_t black, int32_t saturation, int32_t lightness, int32_t quantize)
{
	ImageLayer::ToonSettings settings;
	settings.minEdge = minEdge;
	settings.maxEdge = maxEdge;
	settings.grey = grey;
	settings.black = black;
	settings.saturation = saturation;
	settings.lightness = lightness;
	settings.quantize = quantize;
	self->SetToonEffect(on, settings);
}

// An uncropped layer answers the unit box with the empty flag set.
VD_BBox CroppingBounds(ImageLayer* self)
{
	if (self->IsCropped())
		return self->CropBounds();
	VD_BBox box;
	box.fEmpty = true;
	box.fMin = VD_Vector3(0.0f, 0.0f, 0.0f);
	box.fMax = VD_Vector3(1.0f, 1.0f, 0.0f);
	return box;
}

// What a script gets for the trailing arguments it leaves out.
constexpr bool kOff = false; // a setter called without its value turns the setting off
constexpr bool kPlaybackLevel = false; // the audio level as played, not as rendered
constexpr bool kMaskNotReversed = false;

} // namespace

namespace kovoscript {

void RegisterMeshLayerMembers(lua_State* L)
{
	using M = MeshLayer;
	Def<&M::Mesh>(L, "Mesh");
	Def<&M::SetContinuousTriangulation, kOff>(L, "SetContinuousTriangulation");
	Def<&M::ContinuousTriangulation>(L, "ContinuousTriangulation");
	Def<&M::SetNeedsWarpMeshUpdate>(L, "SetNeedsWarpMeshUpdate");
	Def<[](M* self) { self->UpdateWarpMesh(false); }>(L, "UpdateWarpMesh");
	AddFunction(L, "FillTexture", &FillTextureAndAccess);
	AddFunction(L, "SetFillTexture", &SetPathChecked<M, &SetFillTexture, kSetFillTexture>);
	AddFunction(L, "LineTexture", &PathAndAccess<M, &M::LineTexture>);
	AddFunction(L, "SetLineTexture", &SetPathChecked<M, &SetLineTexture, kSetLineTexture>);
	Def<&M::Purge3DLayer>(L, "Purge3DLayer");
	Def<[](M* self, K_Shape* shape) { return shape != nullptr && self->IsShapeClosed(shape); }>(
	    L, "IsShapeClosed");
	Def<[](M* self, double, VD_Graphics* graphics, bool selectedOnly) {
		if (graphics != nullptr)
			self->DrawHandles(*graphics, selectedOnly);
	},
	    false>(L, "DrawHandles");
	Var<&M::fNoisyShapes>(L, "fNoisyShapes");
	Var<&M::fNoisyLines>(L, "fNoisyLines");
	Var<&M::fAnimatedNoise>(L, "fAnimatedNoise");
	Var<&M::fExtraSketchy>(L, "fExtraSketchy");
	Var<&M::fNoiseAmp>(L, "fNoiseAmp");
	Var<&M::fNoiseScale>(L, "fNoiseScale");
	Var<&M::fExtraLines>(L, "fExtraLines");
	Var<&M::fGapFilling>(L, "fGapFilling");
	Var<&M::fExcludeLinesFromMask>(L, "fExcludeLinesFromMask");
	Var<&M::f3DMode>(L, "f3DMode");
	Var<&M::f3DOptions>(L, "f3DOptions");
}

void RegisterAudioLayerMembers(lua_State* L)
{
	using A = AudioLayer;
	AddFunction(L, "SetAudioFile", &SetPathChecked<A, &SetAudio, kSetAudioFile>);
	AddFunction(L, "AudioFile", &PathAndAccess<A, &A::AudioFile>);
	// The earlier form takes any arguments; the later one none.
	Def<[](A* self) { return self->MaxAmplitude(); }>(L, "MaxAmplitude");
	Def<&A::GetAmplitude>(L, "GetAmplitude");
	Def<&A::GetRMSAmplitude>(L, "GetRMSAmplitude");
	Def<&A::GetMaxAmplitude>(L, "GetMaxAmplitude");
	Def<&A::SetAudioText>(L, "SetAudioText");
	Def<&A::AudioText>(L, "AudioText");
	Def<&A::MaxAmplitude>(L, "MaxAmplitude");
	Def<&A::IsSilent>(L, "IsSilent");
	Def<&A::GetAudioLevel, kPlaybackLevel>(L, "GetAudioLevel");
	Def<&A::GetStereoPosition>(L, "GetStereoPosition");
	Def<&A::SetSpatialPositioning, kOff>(L, "SetSpatialPositioning");
	Def<&A::SpatialPositioning>(L, "SpatialPositioning");
	Def<&A::FrameToAudioTime>(L, "FrameToAudioTime");
	Var<&A::fAudioLevel>(L, "fAudioLevel");
	Var<&A::fJumpToFrame>(L, "fJumpToFrame");
}

void RegisterNoteLayerMembers(lua_State* L)
{
	Def<&NoteLayer::NoteText>(L, "NoteText");
	Def<[](NoteLayer* self, const char* text) { self->SetNoteText(text != nullptr ? text : ""); }>(
	    L, "SetNoteText");
}

void RegisterTrackingPointMembers(lua_State* L)
{
	using T = TrackingPoint;
	Def<&T::Name>(L, "Name");
	Def<&T::SetName>(L, "SetName");
	Def<&T::StartFrame>(L, "StartFrame");
	Var<&T::fAnimPos>(L, "fAnimPos");
	Var<&T::fCompareRadius>(L, "fCompareRadius");
	Var<&T::fSearchRadius>(L, "fSearchRadius");
	Var<&T::fLastFrame>(L, "fLastFrame");
	Var<&T::fSelected>(L, "fSelected");
}

void RegisterImageLayerMembers(lua_State* L)
{
	using I = ImageLayer;
	AddFunction(L, "SetSourceImage", &SetSourceImageChecked);
	AddFunction(L, "SourceImage", &ImageSourceAndAccess);
	Def<&I::IsPSDImage>(L, "IsPSDImage");
	Def<&I::ResetPSDBounds>(L, "ResetPSDBounds");
	Def<&I::UnloadImage>(L, "UnloadImage");
	Def<&I::SetUnwrap, kOff>(L, "SetUnwrap");
	Def<&I::IsUnwrapped>(L, "IsUnwrapped");
	Def<&I::SetQualityLevel>(L, "SetQualityLevel");
	Def<&I::QualityLevel>(L, "QualityLevel");
	Def<&I::SetMovieHasAlpha, kOff>(L, "SetAviAlpha");
	Def<&I::MovieHasAlpha>(L, "AviHasAlpha");
	Def<&I::SetMovieLooping, kOff>(L, "SetMovieLooping");
	Def<&I::MovieLooping>(L, "MovieLooping");
	Def<&I::SetReverseMovie, kOff>(L, "SetReverseMovie");
	Def<&I::MovieReversed>(L, "MovieReversed");
	Def<&I::IsMovieLayer>(L, "IsMovieLayer");
	Def<&I::IsImageSequenceLayer>(L, "IsImageSequenceLayer");
	Def<&I::MovieDuration>(L, "MovieDuration");
	Def<&I::MovieFps>(L, "MovieFps");
	Def<&I::SetMovieFps>(L, "SetMovieFps");
	Def<&I::ImageWidth>(L, "Width");
	Def<&I::ImageHeight>(L, "Height");
	Def<&I::PixelWidth>(L, "PixelWidth");
	Def<&I::PixelHeight>(L, "PixelHeight");
	Def<[](I* self, const VD_Vector2& point, VD_Vector2* out) {
		if (out != nullptr)
			self->ImageToLayer(point, *out);
	}>(L, "ImageToLayer");
	Def<[](I* self, const VD_Vector2& point, VD_Vector2* out) {
		if (out != nullptr)
			self->LayerToImage(point, *out);
	}>(L, "LayerToImage");
	Def<&I::ClearMaskingPoints>(L, "ClearMaskingPoints");
	Def<&I::AddMaskingPoint, kMaskNotReversed>(L, "AddMaskingPoint");
	Def<&I::AdjustMaskingPointTolerance>(L, "AdjustMaskingPointTolerance");
	Def<&I::FinalizeMaskingPoint>(L, "FinalizeMaskingPoint");
	Def<&I::CountTrackingPoints>(L, "CountTrackingPoints");
	Def<&I::GetTrackingPoint>(L, "GetTrackingPoint");
	Def<&I::AddTrackingPoint>(L, "AddTrackingPoint");
	Def<&I::DeleteSelectedTrackingPoints>(L, "DeleteSelectedTrackingPoints");
	Def<&I::StartTracking>(L, "StartTracking");
	Def<&SetToonEffect>(L, "SetToonEffect");
	Def<&ToonEffect>(L, "HasToonEffect");
	Def<&I::SamplingMode>(L, "SamplingMode");
	Def<&I::SetSamplingMode>(L, "SetSamplingMode");
	Def<&I::PremultipliedMovie>(L, "PremultipliedMovie");
	Def<&I::SetPremultipliedMovie, kOff>(L, "SetPremultipliedMovie");
	Def<&I::SetCroppingBounds>(L, "SetCroppingBounds");
	Def<&I::ClearCroppingBounds>(L, "ClearCroppingBounds");
	Def<&CroppingBounds>(L, "CroppingBounds");
}

void RegisterGroupLayerMembers(lua_State* L)
{
	using G = GroupLayer;
	Def<&G::CountLayers>(L, "CountLayers");
	Def<&G::Layer>(L, "Layer");
	Def<&G::LayerByDepth>(L, "LayerByDepth");
	Def<[](G* self, const char* name) {
		return name != nullptr ? self->LayerByName(name) : nullptr;
	}>(L, "LayerByName");
	// A layer runs the earlier form; a text, a number or nil the later one.
	Def<[](G* self, KovoLayer* layer) { return layer != nullptr && self->IsLayerValid(layer); }>(
	    L, "IsLayerValid");
	Def<[](G* self, const char* uuid) { return uuid != nullptr && self->IsLayerValid(uuid); }>(
	    L, "IsLayerValid");
	Def<[](G* self, KovoLayer* layer) { return layer != nullptr && self->IsMyChild(layer); }>(
	    L, "IsMyChild");
	Def<&G::IsExpanded>(L, "IsExpanded");
	Def<&G::Expand, kOff>(L, "Expand");
	Def<&G::GetGroupMask>(L, "GetGroupMask");
	Def<&G::SetGroupMask>(L, "SetGroupMask");
	Def<&G::IsDepthSorted>(L, "IsDepthSorted");
	Def<&G::SetDepthSorted, kOff>(L, "SetDepthSorted");
	Def<&G::IsDistanceSorted>(L, "IsDistanceSorted");
	Def<&G::SetDistanceSorted, kOff>(L, "SetDistanceSorted");
	Def<&G::IsLayerOrderingEnabled>(L, "IsLayerOrderingEnabled");
	Def<&G::EnableLayerOrdering, kOff>(L, "EnableLayerOrdering");
	Def<&G::IsLayerOrdered>(L, "IsLayerOrdered");
	Def<&G::GetLayerOrdering>(L, "GetLayerOrdering");
	Def<&G::EnablePhysics, kOff>(L, "EnablePhysics");
	Def<&G::IsPhysicsEnabled>(L, "IsPhysicsEnabled");
	Def<&G::MostRecentPhysicsKeyframe>(L, "MostRecentPhysicsKeyframe");
	Def<&G::SetPhysicsGravity>(L, "SetPhysicsGravity");
	Def<[](G* self) { return VD_Vector2(self->PhysicsGravity()); }>(L, "PhysicsGravity");
	Def<&G::MultiplePhysicsKeys>(L, "MultiplePhysicsKeys");
	Def<&G::UseBakedPhysics, kOff>(L, "UseBakedPhysics");
	Def<&G::UsingBakedPhysics>(L, "UsingBakedPhysics");
	Def<&G::FullDepthSort, nullptr>(L, "FullDepthSort");
	Def<&G::DepthSort, nullptr>(L, "DepthSort");
	Def<&G::StripUserTags>(L, "StripUserTags");
	Def<&G::StripUserComments>(L, "StripUserComments");
}

void RegisterBoneLayerMembers(lua_State* L)
{
	using B = BoneLayer;
	Def<&B::Skeleton>(L, "Skeleton");
	Def<&B::IsGrandpaBone>(L, "IsGrandpaBone");
	Def<&B::SetGrandpaBone, kOff>(L, "SetGrandpaBone");
	Def<&B::EvaluateWindTurbulentAngle>(L, "EvaluateWindTurbulentAngle");
	Def<&B::EvaluateWindTurbulentStrength>(L, "EvaluateWindTurbulentStrength");
	Var<&B::fWindDirection>(L, "fWindDirection");
	Var<&B::fWindStrength>(L, "fWindStrength");
	Var<&B::fWindTurbulentAmplitude>(L, "fWindTurbulentAmplitude");
	Var<&B::fWindTurbulentFrequency>(L, "fWindTurbulentFrequency");
}

void RegisterSwitchLayerMembers(lua_State* L)
{
	using S = SwitchLayer;
	Def<&S::GetValue>(L, "GetValue");
	Def<&S::SetSwitchValue>(L, "SetValue");
	Def<static_cast<AnimString* (S::*)()>(&S::SwitchValues)>(L, "SwitchValues");
	Def<&S::ContainsVisemes>(L, "ContainsVisemes");
	// Class functions: argument 1 (the class or a layer) is not read. The code keeps its low
	// eight bits, read as a signed character.
	DefFunction<[](bool, int32_t code) {
		return S::PhonemeToViseme(static_cast<int8_t>(static_cast<uint32_t>(code) & 0xFFu));
	}>(L, "PhonemeToViseme");
	DefFunction<[](bool, const char* viseme) {
		return viseme != nullptr ? S::RankViseme(viseme) : 0;
	}>(L, "RankViseme");
	Def<&S::InterpMode>(L, "InterpMode");
	Def<&S::SetInterpMode, kOff>(L, "SetInterpMode");
	Def<&S::IsFBFLayer>(L, "IsFBFLayer");
	Def<&S::SetFBFLayer, kOff>(L, "SetFBFLayer");
	AddFunction(L, "SetSourceFile", &SetPathChecked<S, &SetSwitchSource, kSetSwitchSource>);
}

void RegisterParticleLayerMembers(lua_State* L)
{
	using P = ParticleLayer;
	Def<&P::FinalizeSettings>(L, "FinalizeSettings");
	Def<&P::SetRandomSeed>(L, "SetRandomSeed");
	Def<&P::SetNumParticles>(L, "SetNumParticles");
	Def<&P::GetNumParticles>(L, "GetNumParticles");
	Def<&P::SetUseBaseLayerAsSource, kOff>(L, "SetUseBaseLayerAsSource");
	Def<&P::UseBaseLayerAsSource>(L, "UseBaseLayerAsSource");
	Def<&P::SetLifetime>(L, "SetLifetime");
	Def<&P::Lifetime>(L, "Lifetime");
	Def<&P::SetOrientation, kOff>(L, "SetOrientation");
	Def<&P::Orientation>(L, "Orientation");
	Def<&P::SetFreeFloating, kOff>(L, "SetFreeFloating");
	Def<&P::FreeFloating>(L, "FreeFloating");
	Def<&P::SetEvenlySpaced, kOff>(L, "SetEvenlySpaced");
	Def<&P::EvenlySpaced>(L, "EvenlySpaced");
	Def<&P::SetRandomStartTime, kOff>(L, "SetRandomStartTime");
	Def<&P::RandomStartTime>(L, "RandomStartTime");
	Def<&P::SetSourceDimensions>(L, "SetSourceDimensions");
	Def<[](P* self) { return VD_Vector3(self->SourceDimensions()); }>(L, "SourceDimensions");
	Def<&P::SetDirection>(L, "SetDirection");
	Def<&P::GetDirection>(L, "GetDirection");
	Def<&P::SetVelocity>(L, "SetVelocity");
	Def<&P::GetVelocity>(L, "GetVelocity");
	Def<&P::SetDamping>(L, "SetDamping");
	Def<&P::Damping>(L, "Damping");
	Def<&P::SetAcceleration>(L, "SetAcceleration");
	Def<&P::GetAcceleration>(L, "GetAcceleration");
	Def<&P::SetFullSpeedStart, kOff>(L, "SetFullSpeedStart");
	Def<&P::FullSpeedStart>(L, "FullSpeedStart");
	Def<&P::RunningTrack>(L, "RunningTrack");
}

} // namespace kovoscript
