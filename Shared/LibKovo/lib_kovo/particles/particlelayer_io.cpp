// The particle layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/particles/particlelayer.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kParticleIoSourcePath = "Shared/LibKovo/lib_kovo/particlelayer";
// The number the shared group checks count from, so that "expanded" fails as check 245.
constexpr int32_t kParticleFirstCheck = 223;
// Older text versions above this one know "use_base_as_source".
constexpr int32_t kLastVersionWithoutBaseSource = 37;

// Numbers of the failed checks of the particle layer's own keywords.
enum : int32_t {
	kCheckNumParticles = 247,
	kCheckPreview = 248,
	kCheckBaseSource = 249,
	kCheckLifetime = 250,
	kCheckSeed = 251,
	kCheckOrient = 252,
	kCheckFreeFloating = 253,
	kCheckEvenlySpaced = 254,
	kCheckRandomStart = 255,
	kCheckSourceShape = 256,
	kCheckStartDir = 257,
	kCheckStartSpread = 258,
	kCheckVelocity = 259,
	kCheckVelocitySpread = 260,
	kCheckDamping = 261,
	kCheckAccelAngle = 262,
	kCheckAccelRate = 263,
	kCheckStartFull = 264,
	kCheckActivation = 266
};

// A particle count from a file: a negative one is refused, a huge one cut to the limit.
void TakeCount(int32_t value, int32_t& count)
{
	if (value >= 0)
		count = std::min(value, ParticleLayer::kMaxParticles);
}

void TakeLifetime(int32_t value, int32_t& lifetime)
{
	lifetime = std::min(value, ParticleLayer::kMaxLifetime);
}

// Keeps a layer's visible flag cleared for the length of a scope.
class HiddenScope {
public:
	explicit HiddenScope(KovoLayer* layer)
	    : fLayer(layer)
	    , fWasVisible(layer != nullptr && layer->IsVisible())
	{
		if (fLayer != nullptr)
			fLayer->SetVisible(false);
	}
	HiddenScope(const HiddenScope&) = delete;
	HiddenScope& operator=(const HiddenScope&) = delete;
	~HiddenScope()
	{
		if (fLayer != nullptr)
			fLayer->SetVisible(fWasVisible);
	}

private:
	KovoLayer* fLayer;
	bool fWasVisible;
};

} // namespace

void ParticleLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	writer.WriteBool("expanded", fExpanded);
	writer.WriteInt("num_particles", fNumParticles);
	writer.WriteInt("preview_particles", fPreviewParticles);
	writer.WriteBool("use_base_as_source", fUseBaseAsSource);
	writer.WriteInt("particle_lifetime", fLifetime);
	writer.WriteInt("seed", fSeed);
	writer.WriteBool("orient_particles", fOrient);
	writer.WriteBool("free_floating", fFreeFloating);
	writer.WriteBool("evenly_spaced", fEvenlySpaced);
	writer.WriteBool("random_start_time", fRandomStartTime);
	writer.WriteVector3("source_shape", fSourceSize);
	writer.WriteDouble("start_dir", fStartDirection);
	writer.WriteDouble("start_spread", fStartSpread);
	writer.WriteDouble("velocity", fVelocity);
	writer.WriteDouble("velocity_spread", fVelocitySpread);
	writer.WriteDouble("damping", fDamping);
	writer.WriteDouble("accel_angle", fAccelAngle);
	writer.WriteDouble("accel_rate", fAccelRate);
	writer.WriteBool("start_full", fFullSpeedStart);
	_WriteJSONChannel(writer, "particle_activation", fActivation);
	_WriteJSONChildren(writer);
}

bool ParticleLayer::ReadJSON(KovoDocReader& reader)
{
	// The children may be replaced: no particle may point at one meanwhile.
	for (ParticleState& particle : fParticles)
		particle.fSource = nullptr;
	(void)ReadJSONContent(reader);
	{
		// The group part clears the flag on its way out; the particle members are part of the read.
		const FlagScope loading(fLoading);
		int32_t value = 0;
		if (reader.GetInt("num_particles", value, false))
			TakeCount(value, fNumParticles);
		if (reader.GetInt("preview_particles", value, false))
			fPreviewParticles = std::max(value, 0);
		reader.GetBool("use_base_as_source", fUseBaseAsSource, false);
		if (reader.GetInt("particle_lifetime", value, false))
			TakeLifetime(value, fLifetime);
		reader.GetInt("seed", fSeed, false);
		reader.GetBool("orient_particles", fOrient, false);
		reader.GetBool("free_floating", fFreeFloating, false);
		reader.GetBool("evenly_spaced", fEvenlySpaced, false);
		reader.GetBool("random_start_time", fRandomStartTime, false);
		VD_Vector3 size;
		if (reader.ReadVector3("source_shape", size))
			fSourceSize = size;
		reader.GetFloat("start_dir", fStartDirection, false);
		reader.GetFloat("start_spread", fStartSpread, false);
		reader.GetFloat("velocity", fVelocity, false);
		reader.GetFloat("velocity_spread", fVelocitySpread, false);
		reader.GetFloat("damping", fDamping, false);
		reader.GetFloat("accel_angle", fAccelAngle, false);
		reader.GetFloat("accel_rate", fAccelRate, false);
		reader.GetBool("start_full", fFullSpeedStart, false);
		_ReadJSONChannel(reader, "particle_activation", fActivation);
	}
	FinalizeSettings();
	return true;
}

void ParticleLayer::WriteLegacy(VD_IoStream& stream)
{
	const LegacyOrderScope order(*this, stream.Version());
	const bool oldBaseSource = stream.Version() == kLastVersionWithoutBaseSource && fUseBaseAsSource;
	// Readers of that version know no base source: the base is written hidden, and only there.
	const HiddenScope hidden(oldBaseSource && !fLayers.empty() ? fLayers[0].get() : nullptr);

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### particle layer values");
	WriteBoolLine(stream, "expanded", fExpanded);
	WriteIntLine(stream, "num_particles", fNumParticles);
	WriteIntLine(stream, "preview_particles", fPreviewParticles);
	if (stream.Version() > kLastVersionWithoutBaseSource)
		WriteBoolLine(stream, "use_base_as_source", fUseBaseAsSource);
	WriteIntLine(stream, "particle_lifetime", fLifetime);
	WriteIntLine(stream, "seed", fSeed);
	WriteBoolLine(stream, "orient_particles", fOrient);
	WriteBoolLine(stream, "free_floating", fFreeFloating);
	WriteBoolLine(stream, "evenly_spaced", fEvenlySpaced);
	WriteBoolLine(stream, "random_start_time", fRandomStartTime);
	stream.WriteIndent();
	stream.WriteText("source_shape ");
	stream.WriteVector3(fSourceSize);
	stream.WriteNewline();
	WriteFloatLine(stream, "start_dir", fStartDirection);
	WriteFloatLine(stream, "start_spread", fStartSpread);
	WriteFloatLine(stream, "velocity", fVelocity);
	WriteFloatLine(stream, "velocity_spread", fVelocitySpread);
	WriteFloatLine(stream, "damping", fDamping);
	WriteFloatLine(stream, "accel_angle", fAccelAngle);
	WriteFloatLine(stream, "accel_rate", fAccelRate);
	WriteBoolLine(stream, "start_full", fFullSpeedStart);
	WriteLine(stream, "particle_activation ");
	fActivation.WriteLegacy(stream, true, false);
	_WriteLegacyChildren(stream);
	stream.DecreaseIndent();
	WriteLine(stream, "}");
}

bool ParticleLayer::ReadLegacy(VD_IoStream& stream)
{
	for (ParticleState& particle : fParticles)
		particle.fSource = nullptr;
	_ResetForRead();
	ClearActions();
	if (!fChildrenNotWritten)
		DeleteAllLayers();
	fOrdered.clear();
	fLoading = true;

	const LegacyReadForm form = {kParticleIoSourcePath, kParticleFirstCheck, true};
	int32_t groupMask = fGroupMask;
	bool groupMaskRead = false;
	if (!_ReadLegacyBlock(stream, form, groupMask, groupMaskRead)) {
		// What was read so far stays.
		FullDepthSort(nullptr);
		fLoading = false;
		return false;
	}
	FullDepthSort(nullptr);
	fLoading = false;
	FinalizeSettings();
	return true;
}

ParticleLayer::LegacyKeywordRead ParticleLayer::_ReadLegacyKeyword(
    VD_IoStream& stream, const char* key)
{
	const auto failed = [&](int32_t check) {
		(void)SetReadError(stream, kParticleIoSourcePath, check);
		return LegacyKeywordRead::kFailed;
	};
	struct BoolKey {
		const char* word;
		bool ParticleLayer::*field;
		int32_t check;
	};
	static constexpr BoolKey kBools[] = {
	    {"use_base_as_source", &ParticleLayer::fUseBaseAsSource, kCheckBaseSource},
	    {"orient_particles", &ParticleLayer::fOrient, kCheckOrient},
	    {"free_floating", &ParticleLayer::fFreeFloating, kCheckFreeFloating},
	    {"evenly_spaced", &ParticleLayer::fEvenlySpaced, kCheckEvenlySpaced},
	    {"random_start_time", &ParticleLayer::fRandomStartTime, kCheckRandomStart},
	    {"start_full", &ParticleLayer::fFullSpeedStart, kCheckStartFull},
	};
	struct FloatKey {
		const char* word;
		float ParticleLayer::*field;
		int32_t check;
	};
	static constexpr FloatKey kFloats[] = {
	    {"start_dir", &ParticleLayer::fStartDirection, kCheckStartDir},
	    {"start_spread", &ParticleLayer::fStartSpread, kCheckStartSpread},
	    {"velocity", &ParticleLayer::fVelocity, kCheckVelocity},
	    {"velocity_spread", &ParticleLayer::fVelocitySpread, kCheckVelocitySpread},
	    {"damping", &ParticleLayer::fDamping, kCheckDamping},
	    {"accel_angle", &ParticleLayer::fAccelAngle, kCheckAccelAngle},
	    {"accel_rate", &ParticleLayer::fAccelRate, kCheckAccelRate},
	};
	for (const BoolKey& entry : kBools) {
		if (std::strcmp(key, entry.word) == 0) {
			if (!stream.ReadBool(this->*entry.field))
				return failed(entry.check);
			return LegacyKeywordRead::kRead;
		}
	}
	for (const FloatKey& entry : kFloats) {
		if (std::strcmp(key, entry.word) == 0) {
			if (!stream.ReadFloat(this->*entry.field))
				return failed(entry.check);
			return LegacyKeywordRead::kRead;
		}
	}
	int32_t value = 0;
	if (std::strcmp(key, "num_particles") == 0) {
		if (!stream.ReadLong(value))
			return failed(kCheckNumParticles);
		TakeCount(value, fNumParticles);
	} else if (std::strcmp(key, "preview_particles") == 0) {
		if (!stream.ReadLong(value))
			return failed(kCheckPreview);
		fPreviewParticles = std::max(value, 0);
	} else if (std::strcmp(key, "particle_lifetime") == 0) {
		if (!stream.ReadLong(value))
			return failed(kCheckLifetime);
		TakeLifetime(value, fLifetime);
	} else if (std::strcmp(key, "seed") == 0) {
		if (!stream.ReadLong(fSeed))
			return failed(kCheckSeed);
	} else if (std::strcmp(key, "source_shape") == 0) {
		VD_Vector3 size;
		if (!stream.ReadVector3(size))
			return failed(kCheckSourceShape);
		fSourceSize = size;
	} else if (std::strcmp(key, "particle_activation") == 0) {
		if (!fActivation.ReadLegacy(stream, true, false))
			return failed(kCheckActivation);
	} else {
		return LegacyKeywordRead::kNotOwn;
	}
	return LegacyKeywordRead::kRead;
}
