// The particle layer's settings, records, construction, channel list and layer-tree nodes. The
// simulation lives in particlelayer_sim.cpp, the drawing in particlelayer_draw.cpp and the file
// forms in particlelayer_io.cpp.
#include "lib_kovo/particles/particlelayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

constexpr int32_t kDefaultCapacity = 100;
constexpr float kDefaultSourceSide = 0.1f;
// The particles on/off entry comes right after the two marker entries.
constexpr int32_t kActivationEntry = 2;
constexpr int32_t kActivationID = 10116;

// The seed of a new layer: a time stamp in milliseconds, as the C run time's clock gives.
int32_t ClockSeed()
{
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	return static_cast<int32_t>(
	    std::chrono::duration_cast<std::chrono::milliseconds>(now).count() & 0x7FFFFFFF);
}

} // namespace

ParticleState::ParticleState()
    : fSeed(Rand15())
{
}

ParticleState::ParticleState(const ParticleState& other)
    : fEmitPos(other.fEmitPos)
    , fPos(other.fPos)
    , fStartVel(other.fStartVel)
    , fVel(other.fVel)
    , fPeriod(other.fPeriod)
    , fAge(other.fAge)
    , fTime(other.fTime)
    , fSeed(other.fSeed)
    , fActive(other.fActive)
    , fShown(other.fShown)
    , fBirthMatrix(other.fBirthMatrix)
    , fSource(other.fSource)
    , fSkeletonState(other.fSkeletonState != nullptr ? other.fSkeletonState->Duplicate() : nullptr)
{
}

ParticleState& ParticleState::operator=(const ParticleState& other)
{
	if (this != &other) {
		ParticleState copy(other);
		*this = std::move(copy);
	}
	return *this;
}

ParticleState::ParticleState(ParticleState&& other) noexcept = default;
ParticleState& ParticleState::operator=(ParticleState&& other) noexcept = default;

ParticleState::~ParticleState()
{
	if (fSkeletonState != nullptr)
		(void)fSkeletonState->Close();
}

ParticleLayer::ParticleLayer()
    : fSeed(ClockSeed())
    , fSourceSize(kDefaultSourceSide, kDefaultSourceSide, 0.0f)
    , fActivation(true)
    , fMutex(std::make_unique<std::recursive_mutex>())
{
	fParticles.resize(kDefaultCapacity);
	_DealSeeds();
	fActivation.SetValue(0, true);
	SetCurFrame(fCurFrame - TotalTimingOffset(), false, false);
}

ParticleLayer::ParticleLayer(const ParticleLayer& other)
    : GroupLayer(other)
    , fUseBaseAsSource(other.fUseBaseAsSource)
    , fNumParticles(other.fNumParticles)
    , fPreviewParticles(other.fPreviewParticles)
    , fLifetime(other.fLifetime)
    , fSeed(other.fSeed)
    , fOrient(other.fOrient)
    , fFreeFloating(other.fFreeFloating)
    , fEvenlySpaced(other.fEvenlySpaced)
    , fRandomStartTime(other.fRandomStartTime)
    , fSourceSize(other.fSourceSize)
    , fStartDirection(other.fStartDirection)
    , fStartSpread(other.fStartSpread)
    , fVelocity(other.fVelocity)
    , fVelocitySpread(other.fVelocitySpread)
    , fDamping(other.fDamping)
    , fAccelAngle(other.fAccelAngle)
    , fAccelRate(other.fAccelRate)
    , fFullSpeedStart(other.fFullSpeedStart)
    , fActivation(other.fActivation)
    , fFps(other.fFps)
    , fMutex(std::make_unique<std::recursive_mutex>())
{
	const int32_t copied = std::min(other.fNumParticles, other.Capacity());
	fParticles.reserve(other.fParticles.size());
	for (int32_t m = 0; m < copied; m++) {
		fParticles.push_back(other.fParticles[size_t(m)]);
		// The copy's particles show the copy's children, at the same places in the list.
		ParticleState& particle = fParticles.back();
		const int32_t index = other.IndexOfLayer(particle.fSource);
		particle.fSource = index >= 0 ? fLayers[size_t(index)].get() : nullptr;
	}
	fParticles.resize(other.fParticles.size());
	fCurFrame = other.fCurFrame;
}

ParticleLayer::~ParticleLayer()
{
	// The children go with the group part; nothing may point at them meanwhile.
	fParticles.clear();
}

const char* ParticleLayer::ClassName() const
{
	return "ParticleLayer";
}

bool ParticleLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "ParticleLayer") == 0)
		return true;
	return GroupLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> ParticleLayer::Clone() const
{
	return std::make_unique<ParticleLayer>(*this);
}

int32_t ParticleLayer::LayerType() const
{
	return LT_PARTICLE;
}

void ParticleLayer::_DealSeeds()
{
	SeedRand15(static_cast<uint32_t>(fSeed));
	for (ParticleState& particle : fParticles)
		particle.fSeed = Rand15();
}

void ParticleLayer::_Reallocate(int32_t count)
{
	fParticles.clear();
	fParticles.resize(size_t(count));
}

void ParticleLayer::FinalizeSettings()
{
	const int32_t offset = TotalTimingOffset();
	const int32_t frame = fCurFrame;
	fPreviewParticles = std::min(fPreviewParticles, fNumParticles);
	if (Capacity() < fNumParticles)
		_Reallocate(fNumParticles);
	_DealSeeds();
	SetCurFrame(0, false, false);
	if (frame != offset)
		SetCurFrame(frame - offset, false, false);
}

void ParticleLayer::SetRandomSeed(int32_t seed)
{
	fSeed = seed;
	const int32_t offset = TotalTimingOffset();
	const int32_t frame = fCurFrame;
	SetCurFrame(0, false, false);
	if (frame != offset)
		SetCurFrame(frame - offset, false, false);
}

void ParticleLayer::SetNumParticles(int32_t count, int32_t preview)
{
	if (count < 0)
		return;
	count = std::min(count, kMaxParticles);
	fNumParticles = count;
	fPreviewParticles = std::clamp(preview, 0, count);
	if (Capacity() < count)
		_Reallocate(count);
	_DealSeeds();
}

void ParticleLayer::GetNumParticles(int32_t& count, int32_t& preview) const
{
	count = fNumParticles;
	preview = fPreviewParticles;
}

void ParticleLayer::SetDirection(float direction, float spread)
{
	fStartDirection = direction;
	fStartSpread = spread;
}

void ParticleLayer::GetDirection(float& direction, float& spread) const
{
	direction = fStartDirection;
	spread = fStartSpread;
}

void ParticleLayer::SetVelocity(float velocity, float spread)
{
	fVelocity = velocity;
	fVelocitySpread = spread;
}

void ParticleLayer::GetVelocity(float& velocity, float& spread) const
{
	velocity = fVelocity;
	spread = fVelocitySpread;
}

void ParticleLayer::SetAcceleration(float angle, float rate)
{
	fAccelAngle = angle;
	fAccelRate = rate;
}

void ParticleLayer::GetAcceleration(float& angle, float& rate) const
{
	angle = fAccelAngle;
	rate = fAccelRate;
}

const ParticleState* ParticleLayer::Particle(int32_t index) const
{
	if (index < 0 || index >= Capacity())
		return nullptr;
	return &fParticles[size_t(index)];
}

bool ParticleLayer::_IsChild(const KovoLayer* layer) const
{
	return layer != nullptr && IndexOfLayer(layer) >= 0;
}

std::unique_ptr<KovoLayer> ParticleLayer::RemoveLayer(KovoLayer* child, bool resort)
{
	for (ParticleState& particle : fParticles) {
		if (particle.fSource == child)
			particle.fSource = nullptr;
	}
	return GroupLayer::RemoveLayer(child, resort);
}

int32_t ParticleLayer::AnimDuration()
{
	return std::max(fActivation.Duration(), KovoLayer::AnimDuration());
}

int32_t ParticleLayer::CountChannels() const
{
	return GroupLayer::CountChannels() + 1;
}

void ParticleLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	if (index < kActivationEntry) {
		GroupLayer::GetChannelInfo(index, record, selectedOnly);
		return;
	}
	if (index > kActivationEntry) {
		GroupLayer::GetChannelInfo(index - 1, record, selectedOnly);
		return;
	}
	record.Clear();
	record.channelID = kActivationID;
	record.switchedByBool = true;
	record.visibilityEntry = true;
	if (!record.skipTexts) {
		record.icon = GetResourceImage("lib_kovo/channel_particle", true);
		record.name.Set(Localize("/Animation/Channels/ParticlesOnOff=Particles On/Off"));
		record.groupName.Set(Localize("/Animation/Channels/ParticlesGroup=Particles"));
	}
}

AnimChannel* ParticleLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	if (index < kActivationEntry)
		return GroupLayer::Channel(index, subIndex, document, selectedOnly);
	if (index == kActivationEntry)
		return subIndex == 0 ? &fActivation : nullptr;
	return GroupLayer::Channel(index - 1, subIndex, document, selectedOnly);
}

void ParticleLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto branch = [this](const char* nodeType) {
		auto node = std::make_unique<VD_Message>();
		node->Set("NodeType", nodeType);
		node->Set("LayerType", "6");
		node->Set("BranchName", Name());
		return node;
	};
	tree.push_back(branch("LStart"));
	GroupLayer::AddToLayerTree(tree);
	tree.push_back(branch("LEnd"));
}
