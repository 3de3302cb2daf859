#include "lib_kovo/styles/k_shapeeffectfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/shapeeffects/ss_angledpen.h"
#include "lib_kovo/shapeeffects/ss_crayon.h"
#include "lib_kovo/shapeeffects/ss_gradient.h"
#include "lib_kovo/shapeeffects/ss_splotchy.h"
#include "lib_kovo/shapeeffects/ss_spots.h"
#include "lib_kovo/shapeeffects/ss_vertexgradient.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

class KindEffect : public K_ShapeStyle {
public:
	explicit KindEffect(int32_t type)
	    : fType(type)
	{
	}
	K_ShapeStyle* Clone() const override { return new KindEffect(*this); }
	int32_t StyleType() const override { return fType; }

private:
	int32_t fType;
};

template <int32_t kType> K_ShapeStyle* MakeKind()
{
	return new KindEffect(kType);
}

class ShapeEffectFactory : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetShapeEffectCreator(5, &MakeKind<5>);
		SetShapeEffectCreator(13, &MakeKind<13>);
		SetShapeEffectCreator(0, &MakeKind<0>);
		// One built-in kind left out, to show what an unregistered id gives.
		SetShapeEffectCreator(1, nullptr);
	}
	void TearDown() override
	{
		// The built-in kinds come back for the tests that follow in this program.
		RegisterShadedEffect();
		RegisterSplotchyEffect();
		RegisterGradientEffect();
		RegisterVertexGradientEffect();
	}
};

TEST_F(ShapeEffectFactory, CommandNumbersMapOntoTypeIds)
{
	std::unique_ptr<K_ShapeStyle> first(CreateShapeEffect(10203));
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(0, first->StyleType());
	std::unique_ptr<K_ShapeStyle> last(CreateShapeEffect(10216));
	ASSERT_NE(nullptr, last);
	EXPECT_EQ(13, last->StyleType());
	std::unique_ptr<K_ShapeStyle> older(CreateShapeEffectByType(5));
	ASSERT_NE(nullptr, older);
	EXPECT_EQ(5, older->StyleType());
}

TEST_F(ShapeEffectFactory, OtherNumbersMakeNothing)
{
	for (int32_t command : {kShapeEffectNone, 10217, kShapeEffectLegacyHeading, 0, 10204})
		EXPECT_EQ(nullptr, CreateShapeEffect(command)) << command;
	for (int32_t type : {-1, 14, 1, 2147483647, -2147483647 - 1})
		EXPECT_EQ(nullptr, CreateShapeEffectByType(type)) << type;
}

TEST_F(ShapeEffectFactory, RegistrationOutsideTheIdsIsIgnored)
{
	SetShapeEffectCreator(14, &MakeKind<14>);
	SetShapeEffectCreator(-1, &MakeKind<14>);
	EXPECT_EQ(nullptr, CreateShapeEffect(10217));
	SetShapeEffectCreator(5, nullptr);
	EXPECT_EQ(nullptr, CreateShapeEffect(10208));
}

} // namespace

namespace {

struct FactoryMenuLine {
	const char* label;
	int32_t command;
};

void ExpectEffectMenu(VD_Menu& menu, const std::vector<FactoryMenuLine>& lines)
{
	ASSERT_EQ(menu.CountItems(), int32_t(lines.size()));
	for (size_t i = 0; i < lines.size(); i++) {
		const int32_t index = int32_t(i);
		if (lines[i].label == nullptr) {
			EXPECT_TRUE(menu.ItemLabelAt(index).IsEmpty()) << i;
			continue;
		}
		EXPECT_STREQ(menu.ItemLabelAt(index).Buffer(), lines[i].label) << i;
		EXPECT_EQ(menu.ItemMessage(index), lines[i].command) << i;
	}
	EXPECT_TRUE(menu.IsChecked(kShapeEffectNone));
	EXPECT_FALSE(menu.IsChecked(10212));
	EXPECT_FALSE(menu.IsEnabled(kShapeEffectLegacyHeading));
	EXPECT_TRUE(menu.IsEnabled(10212));
}

TEST(ShapeEffectMenus, FillMenuInOrder)
{
	std::unique_ptr<VD_Menu> menu = BuildFillStyleMenu();
	ASSERT_NE(menu, nullptr);
	ExpectEffectMenu(*menu,
	    {{"<plain>", 10202}, {nullptr, 0}, {"Shaded", 10203}, {"Soft Edge", 10205},
	        {"Halo", 10207}, {"Gradient", 10212}, {"Image Texture", 10213},
	        {"Drop Shadow", 10214}, {"Crayon", 10215}, {nullptr, 0},
	        {"Legacy Effects", -1000}, {"Splotchy", 10204}, {"Spots", 10206}});
}

TEST(ShapeEffectMenus, LineMenuInOrder)
{
	std::unique_ptr<VD_Menu> menu = BuildLineStyleMenu();
	ASSERT_NE(menu, nullptr);
	ExpectEffectMenu(*menu,
	    {{"<plain>", 10202}, {nullptr, 0}, {"Shaded", 10203}, {"Soft Edge", 10205},
	        {"Halo", 10207}, {"Gradient", 10212}, {"Image Texture", 10213},
	        {"Drop Shadow", 10214}, {nullptr, 0}, {"Legacy Effects", -1000},
	        {"Splotchy", 10204}, {"Spots", 10206}, {"Sketchy", 10210}, {"Angled Pen", 10211}});
}

// The class of an effect, or void's for none.
const std::type_info& EffectClass(const K_ShapeStyle* effect)
{
	return effect != nullptr ? typeid(*effect) : typeid(void);
}

} // namespace

TEST(ShapeEffectKinds, StoredIdsGiveTheirClassesThroughEveryFormat)
{
	struct Kind {
		int32_t id;
		const std::type_info& type;
	};
	const Kind kinds[] = {{1, typeid(SS_Splotchy)}, {3, typeid(SS_Spots)},
	    {5, typeid(SS_Gradient)}, {8, typeid(SS_AngledPen)}, {12, typeid(SS_Crayon)},
	    {13, typeid(SS_VertexGradient)}};
	for (const Kind& kind : kinds) {
		std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(kind.id));
		ASSERT_NE(made, nullptr) << kind.id;
		EXPECT_EQ(EffectClass(made.get()), kind.type) << kind.id;
		EXPECT_EQ(made->StyleType(), kind.id);

		K_Style style(0);
		style.SetFillEffect(std::unique_ptr<K_ShapeStyle>(made->Clone()));
		style.SetLineEffect(std::unique_ptr<K_ShapeStyle>(made->Clone()));
		VD_JSONDocWriter writer;
		style.WriteJSON(writer, false, false, K_EffectContext());
		const std::string text(writer.OutputText(), writer.OutputLength());
		VD_JSONDocReader reader;
		ASSERT_TRUE(reader.Parse(text.data(), text.size())) << text;
		K_Style json(0);
		ASSERT_TRUE(json.ReadJSON(reader, false, false, K_EffectContext())) << text;
		ASSERT_NE(json.FillEffect(), nullptr) << kind.id;
		EXPECT_EQ(EffectClass(json.FillEffect()), kind.type) << kind.id;
		EXPECT_EQ(EffectClass(json.LineEffect()), kind.type) << kind.id;

		VD_MemStream out;
		(void)out.OpenForWriting(0);
		out.SetVersion(56);
		style.WriteLegacy(out, K_EffectContext());
		const std::string legacy(out.Data(), size_t(out.Size()));
		VD_MemStream in;
		ASSERT_EQ(in.OpenForReading(legacy.data(), int32_t(legacy.size())), 0);
		in.SetVersion(56);
		K_Style older(0);
		ASSERT_TRUE(older.ReadLegacy(in, K_EffectContext())) << legacy;
		ASSERT_NE(older.LineEffect(), nullptr) << kind.id;
		EXPECT_EQ(EffectClass(older.LineEffect()), kind.type) << kind.id;
	}
}
