#include "lib_kovo/textures/texturefile_p.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/textures/ss_texture.h"
#include "lib_kovo/textures/ss_texture2.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"

namespace {

std::unique_ptr<K_ShapeStyle> TextureFileOlderSample()
{
	auto effect = std::make_unique<SS_Texture>();
	effect->SetFilePath("/kovo-gone/old.png");
	effect->fFillMode = SS_Texture::kStretch;
	return effect;
}

std::unique_ptr<K_ShapeStyle> TextureFileImageSample()
{
	auto effect = std::make_unique<SS_Texture2>();
	effect->SetFilePath("/kovo-gone/sky.png");
	effect->fFillMode = SS_Texture2::kDontRepeat;
	effect->fThroughAlpha = true;
	return effect;
}

const char* TextureFilePath(const K_ShapeStyle& effect)
{
	if (const auto* older = dynamic_cast<const SS_Texture*>(&effect))
		return older->FilePath().Buffer();
	return dynamic_cast<const SS_Texture2&>(effect).FilePath().Buffer();
}

// The JSON texts of both image textures stay exactly as written so far, with and without the
// document's path members, and a document reader takes the path back from them.
TEST(TextureFile, JsonTextsStayExact)
{
	struct Case {
		std::unique_ptr<K_ShapeStyle> (*make)();
		const char* plain;
		const char* document;
	};
	const Case cases[] = {
	    {TextureFileOlderSample,
	        "{\"type\":\"SS_Texture\",\"path\":\"/kovo-gone/old.png\",\"fill_mode\":1}",
	        "{\"type\":\"SS_Texture\",\"SS_TextureFileRef\":{\"relativeTo\":\"Absolute\","
	        "\"path\":\"/kovo-gone/old.png\"},\"path\":\"/kovo-gone/old.png\",\"fill_mode\":1}"},
	    {TextureFileImageSample,
	        "{\"type\":\"SS_Texture2\",\"path\":\"/kovo-gone/sky.png\",\"fill_mode\":1,"
	        "\"through_alpha\":true}",
	        "{\"type\":\"SS_Texture2\",\"SS_Texture2FileRef\":{\"relativeTo\":\"Absolute\","
	        "\"path\":\"/kovo-gone/sky.png\"},\"path\":\"/kovo-gone/sky.png\",\"fill_mode\":1,"
	        "\"through_alpha\":true}"},
	};
	for (const Case& c : cases) {
		std::unique_ptr<K_ShapeStyle> sample = c.make();
		SCOPED_TRACE(sample->StyleType());
		VD_JSONDocWriter plain;
		sample->WriteJSON(plain, K_EffectContext());
		EXPECT_EQ(std::string(plain.OutputText(), plain.OutputLength()), c.plain);
		KovoDocWriter kovo;
		sample->WriteJSON(kovo, K_EffectContext());
		const std::string json(kovo.OutputText(), kovo.OutputLength());
		EXPECT_EQ(json, c.document);

		KovoDocReader reader;
		ASSERT_TRUE(reader.Parse(json.data(), json.size(), nullptr));
		std::unique_ptr<K_ShapeStyle> read(CreateShapeEffectByType(sample->StyleType()));
		ASSERT_NE(read, nullptr);
		ASSERT_TRUE(read->ReadJSON(reader, K_EffectContext()));
		EXPECT_STREQ(TextureFilePath(*read), TextureFilePath(*sample));
	}
}

} // namespace
