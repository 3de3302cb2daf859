// Writes the Character Wizard's shipped part documents: small hands, feet, heads with hair,
// mouths, eyes, noses, a head prop and two movements, built with the program's own document
// model and character generator into the category folders below the given "vantor" folder. Each document holds one vector layer per
// view under the names the view assembly looks for; skin is marked by a yellow fill, hair by a
// cyan fill and the outline by black, which the generator recolours to the character. A movement
// holds one bone layer per view, named after the view, keyed by the generator's own walk.
//
//   kovo_charwiz_parts_gen <Resources/Support/Common/Character Wizard/vantor>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// The older text document kind, the one ".zlto" names.
constexpr int32_t kPartsGenTextDocument = 20;
constexpr float kPartsGenSmooth = 0.3f;
constexpr rgb_color kPartsGenSkin = {255, 255, 0, 255};
constexpr rgb_color kPartsGenHair = {0, 255, 255, 255};
constexpr rgb_color kPartsGenLine = {0, 0, 0, 255};
constexpr rgb_color kPartsGenWhite = {255, 255, 255, 255};

using PartsGenPoints = std::vector<VD_Vector2>;

struct PartsGenShape {
	PartsGenPoints points;
	bool smooth;
	rgb_color fill;
	bool outline;
};

void PartsGenAddShape(K_Mesh& mesh, const PartsGenShape& shape)
{
	const int32_t curveIndex = mesh.CountCurves();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : shape.points) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(corner, 0);
		point->fPos = corner;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, shape.smooth ? kPartsGenSmooth : 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* made = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < int32_t(shape.points.size()); s++)
		made->AddEdge(curveIndex, s);
	made->fHasFill = true;
	made->fHasOutline = shape.outline;
	made->fMyStyle.fFillCol.SetValue(0, shape.fill);
	made->fMyStyle.fLineCol.SetValue(0, kPartsGenLine);
	made->fMyStyle.fLineWidth = 0.004f;
	made->SetCurFrame(0, false, true);
}

PartsGenPoints PartsGenEllipse(float cx, float cy, float rx, float ry, int32_t count = 8)
{
	PartsGenPoints points;
	for (int32_t i = 0; i < count; i++) {
		const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(count);
		points.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
	}
	return points;
}

struct PartsGenLayer {
	std::string name;
	std::vector<PartsGenShape> shapes;
};

bool PartsGenWrite(const std::filesystem::path& folder, const char* category, const char* file,
    const std::vector<PartsGenLayer>& layers)
{
	KovoDoc document;
	document.SetDimensions(480, 480);
	for (const PartsGenLayer& part : layers) {
		auto owned = std::make_unique<MeshLayer>();
		MeshLayer* layer = owned.get();
		layer->SetName(part.name.c_str());
		layer->SetDocument(&document);
		(void)document.AddLayer(std::move(owned));
		for (const PartsGenShape& shape : part.shapes)
			PartsGenAddShape(*layer->Mesh(), shape);
	}
	document.DepthSort();
	const std::filesystem::path categoryFolder = folder / category;
	std::error_code error;
	std::filesystem::create_directories(categoryFolder, error);
	const std::string path = (categoryFolder / file).string();
	const int32_t status = document.SaveToFile(
	    path.c_str(), kPartsGenTextDocument, "Character Wizard part", false, nullptr, 0, false);
	if (status != 0) {
		std::fprintf(stderr, "kovo_charwiz_parts_gen: saving %s failed (%d)\n", path.c_str(), status);
		return false;
	}
	return true;
}

// The turned views fall back to the side and front layers, so three views are enough.
const char* const kPartsGenViews[3] = {"Front", "Side", "Back"};
const char* const kPartsGenHairViews[5] = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};

// A hand reaching along +y from the wrist at the origin, two units long.
std::vector<PartsGenLayer> PartsGenHands(bool round)
{
	std::vector<PartsGenLayer> layers;
	for (const char* side : {"Left", "Right"}) {
		const float thumb = side[0] == 'L' ? 1.0f : -1.0f;
		for (const char* view : kPartsGenViews) {
			PartsGenPoints palm = round
			    ? PartsGenEllipse(0.0f, 1.0f, 0.55f, 1.0f)
			    : PartsGenPoints {{-0.4f, 0.0f}, {0.4f, 0.0f}, {0.55f, 1.2f}, {0.45f, 2.0f},
			          {-0.45f, 2.0f}, {-0.55f, 1.2f}};
			PartsGenPoints finger = {{0.35f * thumb, 0.4f}, {0.85f * thumb, 0.8f},
			    {0.75f * thumb, 1.1f}, {0.3f * thumb, 0.9f}};
			layers.push_back({std::string(side) + " " + view,
			    {{palm, true, kPartsGenSkin, true}, {finger, true, kPartsGenSkin, true}}});
		}
	}
	return layers;
}

// A foot below the ankle at the origin; the side views point forward along +x.
std::vector<PartsGenLayer> PartsGenFeet(rgb_color shoe, bool boot)
{
	std::vector<PartsGenLayer> layers;
	const float top = boot ? 0.8f : 0.1f;
	for (const char* side : {"Left", "Right"}) {
		for (const char* view : kPartsGenViews) {
			const std::string v = view;
			PartsGenPoints points;
			if (v == "Side") {
				const float reach = 1.9f;
				points = {{-0.45f, top}, {0.35f, top}, {0.5f, -0.4f}, {reach, -0.5f},
				    {reach, -0.9f}, {-0.5f, -0.9f}};
			} else {
				points = {{-0.45f, top}, {0.45f, top}, {0.6f, -0.5f}, {0.55f, -0.9f},
				    {-0.55f, -0.9f}, {-0.6f, -0.5f}};
			}
			layers.push_back({std::string(side) + " " + view, {{points, true, shoe, true}}});
		}
	}
	return layers;
}

// A head from the chin at the origin up to y = 2, with hair layers of the same views.
std::vector<PartsGenLayer> PartsGenHead(bool spiky)
{
	std::vector<PartsGenLayer> layers;
	for (const char* view : kPartsGenViews) {
		const std::string v = view;
		const float ear = v == "Side" ? -0.2f : 0.0f;
		PartsGenPoints head = PartsGenEllipse(0.0f, 1.0f, 0.8f, 1.0f, 10);
		std::vector<PartsGenShape> shapes = {{head, true, kPartsGenSkin, true}};
		if (v != "Back")
			shapes.push_back({PartsGenEllipse(0.75f + ear, 1.0f, 0.12f, 0.2f), true,
			    kPartsGenSkin, true});
		layers.push_back({view, shapes});
	}
	for (const char* view : kPartsGenHairViews) {
		const std::string v = view;
		PartsGenPoints hair;
		const float low = v == "Back" ? 0.5f : 1.35f;
		if (spiky) {
			hair = {{-0.85f, low}, {-1.0f, 1.8f}, {-0.55f, 1.85f}, {-0.5f, 2.3f}, {-0.15f, 2.0f},
			    {0.1f, 2.4f}, {0.35f, 2.0f}, {0.7f, 2.25f}, {0.65f, 1.8f}, {1.0f, 1.7f},
			    {0.85f, low}};
		} else {
			hair = {{-0.85f, low}, {-0.8f, 1.9f}, {0.0f, 2.15f}, {0.8f, 1.9f}, {0.85f, low},
			    {0.0f, low + 0.35f}};
		}
		layers.push_back({std::string("Hair ") + view, {{hair, !spiky, kPartsGenHair, true}}});
	}
	return layers;
}

std::vector<PartsGenLayer> PartsGenSingle(
    const std::vector<std::string>& names, const std::vector<PartsGenShape>& shapes)
{
	std::vector<PartsGenLayer> layers;
	for (const std::string& name : names)
		layers.push_back({name, shapes});
	return layers;
}

std::vector<std::string> PartsGenViewNames()
{
	return {"Front", "Side", "Back"};
}

std::vector<std::string> PartsGenSidedNames()
{
	std::vector<std::string> names;
	for (const char* side : {"Left", "Right"})
		for (const char* view : {"Front", "Side"})
			names.push_back(std::string(side) + " " + view);
	return names;
}

// A movement: the generator's walk with other step settings, one bone layer per view keyed in
// the main timeline, the drawn parts left out.
bool PartsGenWriteMovement(const std::filesystem::path& folder, const char* file, float steps,
    float distance, float height, float swing, float bend)
{
	static const char* const kViews[5] = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
	CharacterGenerator generator;
	generator.ApplyStockPreset(CharacterGenerator::kPresetMannequin);
	generator.StepsPerSecond.value = steps;
	generator.StepDistance.value = distance;
	generator.StepHeight.value = height;
	generator.ArmSwing.value = swing;
	generator.TorsoBend.value = bend;
	KovoDoc document;
	document.SetDimensions(480, 480);
	for (int32_t view = 1; view <= 5; view++) {
		KovoLayer* made = generator.BuildCharacter(&document, true, view, true, true, false, nullptr);
		if (made == nullptr || made->LayerType() != LT_BONE)
			return false;
		auto* bones = static_cast<BoneLayer*>(made);
		while (bones->CountLayers() > 0)
			(void)bones->RemoveLayer(bones->Layer(0), false);
		bones->SetName(kViews[view - 1]);
		document.SetSelLayer(nullptr, false, false);
	}
	document.DepthSort();
	const std::filesystem::path categoryFolder = folder / "Actions";
	std::error_code error;
	std::filesystem::create_directories(categoryFolder, error);
	const std::string path = (categoryFolder / file).string();
	// The packaged (compressed) kind, ".kovo".
	const int32_t status = document.SaveToFile(path.c_str(), 1, "Character Wizard movement", false,
	    nullptr, 0, false);
	if (status != 0) {
		std::fprintf(stderr, "kovo_charwiz_parts_gen: saving %s failed (%d)\n", path.c_str(), status);
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: kovo_charwiz_parts_gen <vantor content folder>\n");
		return 2;
	}
	const std::filesystem::path folder = argv[1];
	bool ok = true;
	ok &= PartsGenWrite(folder, "Hands", "Cartoon Simple.zlto", PartsGenHands(false));
	ok &= PartsGenWrite(folder, "Hands", "Cartoon Round.zlto", PartsGenHands(true));
	ok &= PartsGenWrite(folder, "Feet", "Sneakers.zlto", PartsGenFeet({235, 235, 240, 255}, false));
	ok &= PartsGenWrite(folder, "Feet", "Boots.zlto", PartsGenFeet({110, 70, 40, 255}, true));
	ok &= PartsGenWrite(folder, "Heads", "Boy Spiky.zlto", PartsGenHead(true));
	ok &= PartsGenWrite(folder, "Heads", "Boy Round.zlto", PartsGenHead(false));

	const PartsGenPoints smile = {{-1.0f, 0.3f}, {0.0f, -0.1f}, {1.0f, 0.3f}, {0.6f, -0.5f},
	    {0.0f, -0.7f}, {-0.6f, -0.5f}};
	ok &= PartsGenWrite(folder, "Mouths", "Boy Simple Mouth.zlto",
	    PartsGenSingle(PartsGenViewNames(), {{smile, true, {120, 40, 40, 255}, true}}));
	ok &= PartsGenWrite(folder, "Mouths", "Cartoon Red.zlto",
	    PartsGenSingle(PartsGenViewNames(),
	        {{PartsGenEllipse(0.0f, 0.0f, 1.0f, 0.55f), true, {210, 40, 40, 255}, true}}));

	const auto eye = [](rgb_color iris) {
		return std::vector<PartsGenShape> {
		    {PartsGenEllipse(0.0f, 0.0f, 0.8f, 1.0f), true, kPartsGenWhite, true},
		    {PartsGenEllipse(0.1f, -0.1f, 0.45f, 0.55f), true, iris, false},
		    {PartsGenEllipse(0.15f, -0.1f, 0.2f, 0.25f), true, {20, 20, 30, 255}, false}};
	};
	ok &= PartsGenWrite(folder, "Eyes", "Boy Cartoon Blue.zlto",
	    PartsGenSingle(PartsGenSidedNames(), eye({70, 120, 210, 255})));
	ok &= PartsGenWrite(folder, "Eyes", "Animated Toon.zlto",
	    PartsGenSingle(PartsGenSidedNames(), eye({230, 170, 30, 255})));

	const PartsGenPoints nose = {{-0.3f, 0.8f}, {0.3f, 0.8f}, {0.6f, -0.4f}, {0.0f, -0.7f},
	    {-0.6f, -0.4f}};
	const PartsGenPoints sideNose = {{-0.2f, 0.8f}, {0.2f, 0.8f}, {1.0f, -0.4f}, {0.2f, -0.7f},
	    {-0.4f, -0.4f}};
	std::vector<PartsGenLayer> noses;
	for (const std::string& name : PartsGenViewNames())
		noses.push_back({name, {{name == "Side" ? sideNose : nose, true, kPartsGenSkin, true}}});
	ok &= PartsGenWrite(folder, "Noses", "Zelto Basic Boy.zlto", noses);

	const PartsGenPoints cap = {{-1.6f, 0.0f}, {1.6f, 0.0f}, {1.3f, 0.9f}, {0.0f, 1.5f},
	    {-1.3f, 0.9f}};
	ok &= PartsGenWrite(folder, "Head Props", "Cap.zlto",
	    PartsGenSingle(PartsGenViewNames(), {{cap, true, {200, 60, 60, 255}, true}}));
	ok &= PartsGenWriteMovement(folder, "Run.kovo", 4.5f, 0.75f, 0.6f, 1.0f, 0.6f);
	ok &= PartsGenWriteMovement(folder, "March.kovo", 1.5f, 0.35f, 1.0f, 0.9f, 0.05f);
	return ok ? 0 : 1;
}
