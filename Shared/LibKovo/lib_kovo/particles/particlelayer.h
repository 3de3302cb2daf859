#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

class ExportSettings;
class VD_BaseImage;
class VD_Graphics;
class VD_MemStream;
struct KovoLayerChannel;
struct VD_PixelBuffer;

// One particle of a particle layer.
struct ParticleState {
	// Draws fSeed from the calling thread's generator (one draw).
	ParticleState();
	// Duplicates the saved skeleton state.
	ParticleState(const ParticleState& other);
	ParticleState& operator=(const ParticleState& other);
	ParticleState(ParticleState&& other) noexcept;
	ParticleState& operator=(ParticleState&& other) noexcept;
	~ParticleState();

	// Where the particle was last born and where it is now, in the layer's space.
	VD_Vector3 fEmitPos;
	VD_Vector3 fPos;
	// Units per second.
	VD_Vector2 fStartVel;
	VD_Vector2 fVel;
	// Birth interval in frames; 0 until a restart deals it.
	int32_t fPeriod = 0;
	int32_t fAge = 0;
	// The frame the source layer shows for this particle.
	int32_t fTime = 0;
	int32_t fSeed = 0;
	bool fActive = true;
	bool fShown = true;
	// The layer's full transform at the particle's birth.
	VD_Matrix fBirthMatrix;
	// A child of the layer; borrowed, cleared when the child leaves.
	KovoLayer* fSource = nullptr;
	// The bone dynamics of a bone or switch source for this particle; made when first saved.
	std::unique_ptr<VD_MemStream> fSkeletonState;
};

// A group whose children are drawn as particles: a fixed pool of particles is born on an ellipse
// (or on the filled shapes of the first child), flies, ages and is born again. Every birth
// re-seeds the thread's generator from the layer seed, the slot's seed and the frame, so a
// document shows the same particles in every run, in every render worker and after any jump.
class ParticleLayer : public GroupLayer {
public:
	// The most particles a layer keeps; larger counts from files are cut to it.
	static constexpr int32_t kMaxParticles = 100000;
	// The longest lifetime a file may ask for: a full-speed start pre-runs one lifetime.
	static constexpr int32_t kMaxLifetime = 100000;
	// The most single moves a full-speed start steps (about a tenth of a second); a longer
	// pre-run sums each particle's flight in closed form.
	static constexpr int64_t kPreRunMoves = int64_t(1) << 24;
	// The source mask's side in pixels.
	static constexpr int32_t kMaskSize = 512;

	ParticleLayer();
	ParticleLayer(const ParticleLayer& other);
	ParticleLayer& operator=(const ParticleLayer&) = delete;
	~ParticleLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// Settings. The plain setters only store; FinalizeSettings restarts with them.
	// Deals the seeds afresh and restarts the simulation, then catches up to the current frame.
	void FinalizeSettings();
	// Restarts at frame 0 and catches up to the current frame.
	void SetRandomSeed(int32_t seed);
	int32_t RandomSeed() const { return fSeed; }
	// Grows the pool when needed and deals the seeds; no restart. Negative counts are refused,
	// counts above kMaxParticles are cut to it.
	void SetNumParticles(int32_t count, int32_t preview);
	void GetNumParticles(int32_t& count, int32_t& preview) const;
	int32_t Capacity() const { return static_cast<int32_t>(fParticles.size()); }
	void SetUseBaseLayerAsSource(bool on) { fUseBaseAsSource = on; }
	bool UseBaseLayerAsSource() const { return fUseBaseAsSource; }
	void SetLifetime(int32_t frames) { fLifetime = frames; }
	int32_t Lifetime() const { return fLifetime; }
	void SetOrientation(bool on) { fOrient = on; }
	bool Orientation() const { return fOrient; }
	void SetFreeFloating(bool on) { fFreeFloating = on; }
	bool FreeFloating() const { return fFreeFloating; }
	void SetEvenlySpaced(bool on) { fEvenlySpaced = on; }
	bool EvenlySpaced() const { return fEvenlySpaced; }
	void SetRandomStartTime(bool on) { fRandomStartTime = on; }
	bool RandomStartTime() const { return fRandomStartTime; }
	void SetSourceDimensions(const VD_Vector3& size) { fSourceSize = size; }
	const VD_Vector3& SourceDimensions() const { return fSourceSize; }
	void SetDirection(float direction, float spread);
	void GetDirection(float& direction, float& spread) const;
	void SetVelocity(float velocity, float spread);
	void GetVelocity(float& velocity, float& spread) const;
	void SetDamping(float damping) { fDamping = damping; }
	float Damping() const { return fDamping; }
	void SetAcceleration(float angle, float rate);
	void GetAcceleration(float& angle, float& rate) const;
	void SetFullSpeedStart(bool on) { fFullSpeedStart = on; }
	bool FullSpeedStart() const { return fFullSpeedStart; }
	AnimBool* RunningTrack() { return &fActivation; }

	// Records
	int32_t CountParticles() const { return fNumParticles; }
	// Null outside the pool.
	const ParticleState* Particle(int32_t index) const;
	// The particles marked shown at the last step; -1 in a fresh copy.
	int32_t ShownCount() const { return fShownCount; }
	// Use base layer as source with at least two children, a vector first child and a first shape
	// that may fill.
	bool BaseSourceActive() const;
	// A point of the emission area in the layer's space; draws from the thread's generator.
	VD_Vector3 RandomSourcePoint();

	// Frame update: the simulation step (see the .cpp).
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	// The larger of the on/off channel's and the layer base's.
	int32_t AnimDuration() override;

	// Channel list: the markers, the particles on/off entry, then the group's list.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;
	// The group's nodes between an "LStart" and an "LEnd" node of layer type 6.
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	// Particles showing the child lose their source.
	std::unique_ptr<KovoLayer> RemoveLayer(KovoLayer* child, bool resort) override;

	// Files
	void WriteJSON(KovoDocWriter& writer) override;
	bool ReadJSON(KovoDocReader& reader) override;
	void WriteLegacy(VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream) override;

	// Drawing: one pass that draws every particle's source at the particle's place and time.
	int32_t CountDrawPasses() const override;
	void DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings) override;
	void DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const ExportSettings* settings) override;
	// SVG places the sources per particle; other kinds export as a group.
	void ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options) override;

	// The reference for the partial clear of the particle image: a full clear after every
	// particle. Off in normal use.
	static void SetFullScratchClear(bool on);

	// On: the first child is the emission area (and may be bone-controlled).
	bool fUseBaseAsSource = false;

protected:
	LegacyKeywordRead _ReadLegacyKeyword(VD_IoStream& stream, const char* key) override;

private:
	// The matrices of one step.
	struct StepMatrices {
		VD_Matrix current;
		VD_Matrix previous;
		VD_Matrix inverse;
	};

	void _DealSeeds();
	void _Reallocate(int32_t count);
	void _Step(int32_t docFrame, int32_t layerFrame, int32_t previousFrame, int32_t offset,
	    bool recordOnly, bool renderMuted);
	void _Restart(const StepMatrices& matrices);
	void _AfterRestart();
	void _StepForward(int32_t layerFrame, bool on, const StepMatrices& matrices);
	void _CoarseJump(int32_t layerFrame, int32_t previousFrame, int32_t offset,
	    const StepMatrices& matrices);
	// Emission point, direction and speed of a birth, in the order of the draws.
	void _DrawBirth(ParticleState& particle);
	KovoLayer* _DrawSource();
	void _Rebirth(ParticleState& particle, int32_t layerFrame, const StepMatrices& matrices);
	void _Move(ParticleState& particle) const;
	// Moves as many single moves would, in one closed-form step.
	void _MoveMany(ParticleState& particle, int32_t moves) const;
	void _AddEmitterMotion(ParticleState& particle, const StepMatrices& matrices) const;
	void _StepSourceDynamics(ParticleState& particle);
	void _DepthSort(int32_t docFrame);
	void _UpdateChildren(int32_t docFrame, int32_t offset, bool recordOnly, bool renderMuted);
	void _RebuildSourceMask(int32_t docFrame);
	// The placement matrix of any layer: a member of the layer base that only a kind may set.
	static void _SetPlacement(KovoLayer& layer, const VD_Matrix& placement);
	// Sets the source's placement and frame for a particle, swapping its bone dynamics in. Only
	// the simulation step keeps the state the source reaches: drawing shows it and leaves the
	// particle's saved state as it was, so the swing depends on the frames stepped alone, not on
	// which of them were drawn (a render worker draws one frame in several).
	void _PlaceSource(
	    ParticleState& particle, KovoLayer& source, int32_t restoreAbove, bool keepState);
	VD_Matrix _Placement(const ParticleState& particle, const KovoLayer& source) const;
	float _OrientationAngle(const ParticleState& particle) const;
	void _DrawEmissionEllipse(VD_Graphics& graphics) const;
	void _DrawParticlesInView(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const ExportSettings* settings);
	bool _IsChild(const KovoLayer* layer) const;

	// Settings
	int32_t fNumParticles = 100;
	int32_t fPreviewParticles = 20;
	int32_t fLifetime = 24;
	int32_t fSeed = 0;
	bool fOrient = true;
	bool fFreeFloating = true;
	bool fEvenlySpaced = false;
	bool fRandomStartTime = false;
	VD_Vector3 fSourceSize;
	float fStartDirection = 1.5707964f;
	float fStartSpread = 0.17453292f;
	float fVelocity = 2.0f;
	float fVelocitySpread = 0.5f;
	float fDamping = 0.0f;
	float fAccelAngle = 4.712389f;
	float fAccelRate = 4.0f;
	bool fFullSpeedStart = true;
	AnimBool fActivation;

	// State
	std::vector<ParticleState> fParticles;
	float fFps = 24.0f;
	int32_t fShownCount = -1;
	bool fReplaying = false;
	bool fCatchingUp = false;
	std::unique_ptr<VD_BaseImage> fMask;
	std::unique_ptr<VD_Graphics> fMaskGraphics;
	// Mask coordinates (-1 to 1, y up) to the layer's space.
	VD_Matrix fMaskMatrix;
	std::unique_ptr<std::recursive_mutex> fMutex;
};
