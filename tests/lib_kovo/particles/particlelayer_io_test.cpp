#include "lib_kovo/particles/particlelayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

// Every setting away from its default, two vector children.
std::unique_ptr<ParticleLayer> IoParticles()
{
	auto layer = std::make_unique<ParticleLayer>();
	layer->SetName("Rain");
	layer->SetUUID("urain");
	for (const char* name : {"base", "drop"}) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		child->SetUUID(name);
		layer->AddLayer(std::move(child), true);
	}
	layer->Expand(true);
	layer->SetNumParticles(37, 9);
	layer->SetUseBaseLayerAsSource(true);
	layer->SetLifetime(31);
	layer->SetRandomSeed(777);
	layer->SetOrientation(false);
	layer->SetFreeFloating(false);
	layer->SetEvenlySpaced(true);
	layer->SetRandomStartTime(true);
	layer->SetSourceDimensions(VD_Vector3(0.5f, 0.25f, 0.125f));
	layer->SetDirection(1.25f, 0.5f);
	layer->SetVelocity(3.5f, 0.75f);
	layer->SetDamping(0.2f);
	layer->SetAcceleration(4.0f, 1.5f);
	layer->SetFullSpeedStart(false);
	layer->RunningTrack()->SetValue(40, false);
	layer->FinalizeSettings();
	return layer;
}

void ExpectSettingsOfIoParticles(ParticleLayer& layer)
{
	int32_t count = 0, preview = 0;
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, 37);
	EXPECT_EQ(preview, 9);
	EXPECT_TRUE(layer.UseBaseLayerAsSource());
	EXPECT_EQ(layer.Lifetime(), 31);
	EXPECT_EQ(layer.RandomSeed(), 777);
	EXPECT_FALSE(layer.Orientation());
	EXPECT_FALSE(layer.FreeFloating());
	EXPECT_TRUE(layer.EvenlySpaced());
	EXPECT_TRUE(layer.RandomStartTime());
	EXPECT_FLOAT_EQ(layer.SourceDimensions().y, 0.25f);
	EXPECT_FLOAT_EQ(layer.SourceDimensions().z, 0.125f);
	float a = 0, b = 0;
	layer.GetDirection(a, b);
	EXPECT_FLOAT_EQ(a, 1.25f);
	EXPECT_FLOAT_EQ(b, 0.5f);
	layer.GetVelocity(a, b);
	EXPECT_FLOAT_EQ(a, 3.5f);
	EXPECT_FLOAT_EQ(b, 0.75f);
	EXPECT_FLOAT_EQ(layer.Damping(), 0.2f);
	layer.GetAcceleration(a, b);
	EXPECT_FLOAT_EQ(a, 4.0f);
	EXPECT_FLOAT_EQ(b, 1.5f);
	EXPECT_FALSE(layer.FullSpeedStart());
	EXPECT_FALSE(layer.RunningTrack()->GetValue(45));
	EXPECT_TRUE(layer.IsExpanded());
	ASSERT_EQ(layer.CountLayers(), 2);
	EXPECT_STREQ(layer.Layer(1)->Name(), "drop");
	EXPECT_FALSE(layer.IsLoading());
}

std::string ParticleMembers(const char* members)
{
	return std::string("{\"type\":\"ParticleLayer\",") + members + "}";
}

} // namespace

TEST(ParticleLayerJson, RoundTripsEverySetting)
{
	std::unique_ptr<ParticleLayer> layer = IoParticles();
	const std::string first = JsonOf(*layer);
	EXPECT_EQ(first.rfind("{\"type\":\"ParticleLayer\",\"expanded\":true,\"num_particles\":37,", 0), 0u)
	    << first;
	EXPECT_FALSE(Has(first, "group_mask")) << first;
	std::unique_ptr<KovoLayer> read = LayerFromJson(first);
	ASSERT_NE(read, nullptr) << first;
	auto& copy = static_cast<ParticleLayer&>(*read);
	ExpectSettingsOfIoParticles(copy);
	EXPECT_EQ(JsonOf(copy), first);
	// Reading restarted the particles with the seed read.
	EXPECT_EQ(copy.Particle(0)->fSeed, layer->Particle(0)->fSeed);
	EXPECT_EQ(copy.IndexOfLayer(copy.Particle(0)->fSource),
	    layer->IndexOfLayer(layer->Particle(0)->fSource));
}

TEST(ParticleLayerJson, AbsentMembersKeepTheirValues)
{
	ParticleLayer layer;
	layer.SetSourceDimensions(VD_Vector3(0.3f, 0.4f, 0.5f));
	layer.SetLifetime(9);
	KovoDocReader reader;
	const std::string text = ParticleMembers("\"source_shape\":{\"x\":1.0,\"y\":2.0},\"seed\":5");
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
	EXPECT_TRUE(layer.ReadJSON(reader));
	EXPECT_FLOAT_EQ(layer.SourceDimensions().x, 0.3f);
	EXPECT_FLOAT_EQ(layer.SourceDimensions().z, 0.5f);
	EXPECT_EQ(layer.Lifetime(), 9);
	EXPECT_EQ(layer.RandomSeed(), 5);
}

TEST(ParticleLayerJson, HostileCountsLoadWithoutHarm)
{
	struct Case {
		const char* members;
		int32_t count;
		int32_t preview;
		int32_t lifetime;
	};
	const Case cases[] = {
	    {"\"num_particles\":-5,\"preview_particles\":-7", 100, 0, 24},
	    {"\"num_particles\":2147483647,\"preview_particles\":5", ParticleLayer::kMaxParticles, 5,
	        24},
	    {"\"num_particles\":3,\"preview_particles\":900,\"particle_lifetime\":2147483647", 3, 3,
	        ParticleLayer::kMaxLifetime},
	    // Both caps with the full-speed start on: the pre-run stays bounded.
	    {"\"num_particles\":2147483647,\"particle_lifetime\":2147483647,\"start_full\":true",
	        ParticleLayer::kMaxParticles, 20, ParticleLayer::kMaxLifetime},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.members);
		ParticleLayer layer;
		ASSERT_TRUE(layer.FullSpeedStart());
		KovoDocReader reader;
		const std::string text = ParticleMembers(c.members);
		ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
		EXPECT_TRUE(layer.ReadJSON(reader));
		int32_t count = 0, preview = 0;
		layer.GetNumParticles(count, preview);
		EXPECT_EQ(count, c.count);
		EXPECT_EQ(preview, c.preview);
		EXPECT_EQ(layer.Lifetime(), c.lifetime);
		EXPECT_GE(layer.Capacity(), count);
		layer.SetCurFrame(2, false, false);
	}
}

TEST(ParticleLayerJson, ValuesOnlyWritesNoChildren)
{
	std::unique_ptr<ParticleLayer> layer = IoParticles();
	layer->SetChildrenNotWritten(true);
	EXPECT_FALSE(Has(JsonOf(*layer), "\"layers\"")) << JsonOf(*layer);
	EXPECT_FALSE(Has(LegacyOf(*layer), "### sub-layers"));
	// Reading keeps the children there are.
	const std::string values = JsonOf(*layer);
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(values.c_str(), values.size(), nullptr));
	EXPECT_TRUE(layer->ReadJSON(reader));
	EXPECT_EQ(layer->CountLayers(), 2);
	std::string error;
	ASSERT_TRUE(ReadLegacyText(*layer, LegacyOf(*layer), error)) << error;
	EXPECT_EQ(layer->CountLayers(), 2);
}

TEST(ParticleLayerLegacy, RoundTripsEverySetting)
{
	std::unique_ptr<ParticleLayer> layer = IoParticles();
	const std::string first = LegacyOf(*layer);
	EXPECT_TRUE(Has(first, "### particle layer values")) << first;
	EXPECT_TRUE(Has(first, "\tnum_particles 37\n")) << first;
	EXPECT_TRUE(Has(first, "\tsource_shape 0.5 0.25 0.125\n")) << first;
	EXPECT_TRUE(Has(first, "\tuse_base_as_source true\n")) << first;
	ParticleLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, first, error)) << error;
	ExpectSettingsOfIoParticles(copy);
	EXPECT_EQ(LegacyOf(copy), first);
}

TEST(ParticleLayerLegacy, Version37HidesTheBaseInTheOutputOnly)
{
	std::unique_ptr<ParticleLayer> layer = IoParticles();
	const std::string current = LegacyOf(*layer);
	const std::string old = LegacyOf(*layer, 37);
	EXPECT_FALSE(Has(old, "use_base_as_source")) << old;
	// The document keeps its base visible...
	EXPECT_TRUE(layer->Layer(0)->IsVisible());
	EXPECT_EQ(LegacyOf(*layer), current);
	// ...while the file shows it hidden.
	ParticleLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, old, error, 37)) << error;
	EXPECT_FALSE(copy.Layer(0)->IsVisible());
	EXPECT_TRUE(copy.Layer(1)->IsVisible());

	// Version 36 leaves the keyword out and hides nothing.
	const std::string older = LegacyOf(*layer, 36);
	EXPECT_FALSE(Has(older, "use_base_as_source"));
	ParticleLayer copy36;
	ASSERT_TRUE(ReadLegacyText(copy36, older, error, 36)) << error;
	EXPECT_TRUE(copy36.Layer(0)->IsVisible());
}

TEST(ParticleLayerLegacy, BadValuesFailWithTheirCheck)
{
	struct Case {
		const char* text;
		const char* error;
	};
	const Case cases[] = {
	    {"{\n\tnum_particles x\n}\n", "line 247"},
	    {"{\n\tseed q\n}\n", "line 251"},
	    {"{\n\tsource_shape 1 2\n}\n", "line 256"},
	    {"{\n\texpanded\n", "line 245"},
	    {"{\n\tbogus 3\n}\n", "Unknown keyword: bogus"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		ParticleLayer layer;
		std::string error;
		EXPECT_FALSE(ReadLegacyText(layer, c.text, error));
		EXPECT_TRUE(Has(error, c.error)) << error;
		EXPECT_FALSE(layer.IsLoading());
	}
}

TEST(ParticleLayerLegacy, HostileCountsLoadWithoutHarm)
{
	ParticleLayer layer;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(layer,
	    "{\n\tnum_particles -40\n\tpreview_particles -1\n\tparticle_lifetime 99999999\n}\n", error))
	    << error;
	int32_t count = 0, preview = 0;
	layer.GetNumParticles(count, preview);
	EXPECT_EQ(count, 100);
	EXPECT_EQ(preview, 0);
	EXPECT_EQ(layer.Lifetime(), ParticleLayer::kMaxLifetime);

	ParticleLayer huge;
	ASSERT_TRUE(ReadLegacyText(huge,
	    "{\n\tnum_particles 2000000000\n\tparticle_lifetime 2000000000\n\tstart_full true\n}\n",
	    error))
	    << error;
	huge.GetNumParticles(count, preview);
	EXPECT_EQ(count, ParticleLayer::kMaxParticles);
	EXPECT_TRUE(huge.FullSpeedStart());
	huge.SetCurFrame(0, false, false);
	huge.SetCurFrame(1, false, false);
}
