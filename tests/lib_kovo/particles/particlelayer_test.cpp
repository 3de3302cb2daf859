#include "lib_kovo/particles/particlelayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// The C run time's sequence written out on its own: state * 214013 + 2531011, bits 16 to 30.
class ReferenceRand {
public:
	explicit ReferenceRand(uint32_t seed)
	    : fState(seed)
	{
	}
	int Next()
	{
		fState = fState * 214013u + 2531011u;
		return static_cast<int>((fState >> 16) & 0x7FFFu);
	}

private:
	uint32_t fState;
};

std::unique_ptr<ParticleLayer> SeededParticles(int32_t seed)
{
	auto layer = std::make_unique<ParticleLayer>();
	layer->AddLayer(std::make_unique<KovoLayer>(), true);
	layer->SetRandomSeed(seed);
	layer->FinalizeSettings();
	return layer;
}

} // namespace

TEST(ParticleLayerSettings, DefaultsAndIdentity)
{
	ParticleLayer layer;
	EXPECT_STREQ(layer.ClassName(), "ParticleLayer");
	EXPECT_TRUE(layer.IsKindOf("ParticleLayer"));
	EXPECT_TRUE(layer.IsKindOf("GroupLayer"));
	EXPECT_EQ(layer.LayerType(), LT_PARTICLE);
	int32_t count = 0, preview = 0;
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, 100);
	EXPECT_EQ(preview, 20);
	EXPECT_EQ(layer.Capacity(), 100);
	EXPECT_EQ(layer.Lifetime(), 24);
	EXPECT_TRUE(layer.Orientation());
	EXPECT_TRUE(layer.FreeFloating());
	EXPECT_TRUE(layer.FullSpeedStart());
	EXPECT_FALSE(layer.EvenlySpaced());
	EXPECT_FLOAT_EQ(layer.SourceDimensions().x, 0.1f);
	EXPECT_FLOAT_EQ(layer.SourceDimensions().z, 0.0f);
	float direction = 0, spread = 0;
	layer.GetDirection(direction, spread);
	EXPECT_FLOAT_EQ(direction, 1.5707964f);
	EXPECT_FLOAT_EQ(spread, 0.17453292f);
	EXPECT_TRUE(layer.RunningTrack()->GetValue(0));
	// A fresh layer has run its restart: every slot has a birth interval.
	EXPECT_GT(layer.Particle(0)->fPeriod, 0);
}

TEST(ParticleLayerSettings, SeedsAreSuccessiveDrawsOfTheLayerSeed)
{
	for (int32_t seed : {7, 12345, -3}) {
		SCOPED_TRACE(seed);
		std::unique_ptr<ParticleLayer> layer = SeededParticles(seed);
		ReferenceRand reference(static_cast<uint32_t>(seed));
		for (int32_t m = 0; m < layer->Capacity(); m++)
			ASSERT_EQ(layer->Particle(m)->fSeed, reference.Next()) << m;
	}
	// Two layers with the same seed deal the same seeds, whatever was drawn in between.
	std::unique_ptr<ParticleLayer> a = SeededParticles(99);
	std::unique_ptr<ParticleLayer> b = SeededParticles(99);
	for (int32_t m = 0; m < a->Capacity(); m++)
		EXPECT_EQ(a->Particle(m)->fSeed, b->Particle(m)->fSeed);
}

TEST(ParticleLayerSettings, SetNumParticlesGrowsThePoolOnly)
{
	ParticleLayer layer;
	layer.SetNumParticles(10, 50);
	int32_t count = 0, preview = 0;
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, 10);
	EXPECT_EQ(preview, 10);
	EXPECT_EQ(layer.Capacity(), 100);

	layer.SetNumParticles(200, 5);
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, 200);
	EXPECT_EQ(preview, 5);
	EXPECT_EQ(layer.Capacity(), 200);

	// Lowering keeps the records; raising within the pool reuses them with seeds dealt afresh.
	layer.SetRandomSeed(4);
	layer.SetNumParticles(3, 3);
	EXPECT_EQ(layer.Capacity(), 200);
	layer.SetNumParticles(150, 3);
	EXPECT_EQ(layer.Capacity(), 200);
	ReferenceRand reference(4);
	for (int32_t m = 0; m < 200; m++)
		ASSERT_EQ(layer.Particle(m)->fSeed, reference.Next()) << m;

	// Counts that make no sense are refused or cut.
	layer.SetNumParticles(-5, 2);
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, 150);
	layer.SetNumParticles(2000000000, 2000000000);
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, ParticleLayer::kMaxParticles);
	EXPECT_EQ(preview, ParticleLayer::kMaxParticles);
	EXPECT_EQ(layer.Particle(layer.Capacity()), nullptr);
	EXPECT_EQ(layer.Particle(-1), nullptr);
}

TEST(ParticleLayerSettings, ChannelListPutsTheSwitchAtRowTwo)
{
	ParticleLayer layer;
	GroupLayer group;
	ASSERT_EQ(layer.CountChannels(), 35);
	ASSERT_EQ(group.CountChannels() + 1, layer.CountChannels());
	KovoLayerChannel record;
	KovoLayerChannel expected;
	for (int32_t index : {0, 1}) {
		layer.GetChannelInfo(index, record, false);
		group.GetChannelInfo(index, expected, false);
		EXPECT_EQ(record.channelID, expected.channelID) << index;
		EXPECT_TRUE(record.markerEntry) << index;
	}
	layer.GetChannelInfo(2, record, false);
	EXPECT_EQ(record.channelID, 10116);
	EXPECT_TRUE(record.switchedByBool);
	EXPECT_TRUE(record.visibilityEntry);
	for (int32_t index = 3; index < 35; index++) {
		layer.GetChannelInfo(index, record, false);
		group.GetChannelInfo(index - 1, expected, false);
		EXPECT_EQ(record.channelID, expected.channelID) << index;
	}
	EXPECT_EQ(layer.Channel(2, 0, nullptr, false), layer.RunningTrack());
	EXPECT_EQ(layer.Channel(3, 0, nullptr, false), layer.GetLayerOrdering());
	EXPECT_EQ(layer.Channel(4, 0, nullptr, false), &layer.fPhysicsSwitch);
	for (int32_t index = 5; index < 35; index++)
		EXPECT_EQ(layer.Channel(index, 0, nullptr, false),
		    layer.GroupLayer::Channel(index - 1, 0, nullptr, false))
		    << index;
	EXPECT_EQ(layer.Channel(0, 0, nullptr, false), nullptr);

	// The on/off channel counts towards the duration.
	layer.RunningTrack()->SetValue(300, false);
	EXPECT_GE(layer.AnimDuration(), 300);
}

TEST(ParticleLayerSettings, LayerTreeWrapsTheGroupNodes)
{
	ParticleLayer layer;
	layer.SetName("Sparks");
	std::vector<std::unique_ptr<VD_Message>> tree;
	layer.AddToLayerTree(tree);
	ASSERT_GE(tree.size(), 4u);
	auto text = [&](size_t i, const char* key) {
		VD_String value;
		tree[i]->FindString(key, value);
		return std::string(value.Buffer());
	};
	EXPECT_EQ(text(0, "NodeType"), "LStart");
	EXPECT_EQ(text(0, "LayerType"), "6");
	EXPECT_EQ(text(0, "BranchName"), "Sparks");
	EXPECT_EQ(text(1, "LayerType"), "3");
	EXPECT_EQ(text(tree.size() - 1, "NodeType"), "LEnd");
	EXPECT_EQ(text(tree.size() - 1, "LayerType"), "6");
	EXPECT_EQ(text(tree.size() - 2, "LayerType"), "3");
}

TEST(ParticleLayerSettings, CopiesShowTheirOwnChildren)
{
	std::unique_ptr<ParticleLayer> layer = SeededParticles(21);
	layer->AddLayer(std::make_unique<KovoLayer>(), true);
	layer->FinalizeSettings();
	layer->SetCurFrame(12, false, false);
	std::unique_ptr<KovoLayer> cloned = layer->Clone();
	auto& copy = static_cast<ParticleLayer&>(*cloned);
	EXPECT_EQ(copy.ShownCount(), -1);
	EXPECT_EQ(copy.CurFrame(), 12);
	for (int32_t m = 0; m < layer->CountParticles(); m++) {
		const ParticleState& a = *layer->Particle(m);
		const ParticleState& b = *copy.Particle(m);
		EXPECT_EQ(a.fSeed, b.fSeed);
		EXPECT_EQ(a.fAge, b.fAge);
		EXPECT_FLOAT_EQ(a.fPos.y, b.fPos.y);
		ASSERT_NE(b.fSource, nullptr);
		EXPECT_EQ(copy.IndexOfLayer(b.fSource), layer->IndexOfLayer(a.fSource));
	}

	// A child that leaves takes its particles' sources with it.
	KovoLayer* child = layer->Layer(0);
	std::unique_ptr<KovoLayer> removed = layer->RemoveLayer(child, true);
	for (int32_t m = 0; m < layer->Capacity(); m++)
		EXPECT_NE(layer->Particle(m)->fSource, child);
}
