#include "lib_kovo/vector/meshlayer.h"

#include <expat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

const std::vector<VD_Vector2> kSvgSquare
    = {VD_Vector2(-0.5f, -0.5f), VD_Vector2(0.5f, -0.5f), VD_Vector2(0.5f, 0.5f), VD_Vector2(-0.5f, 0.5f)};

// One element of the parsed file, with its attributes and the names of its ancestors.
struct SvgElement {
	std::string name;
	std::map<std::string, std::string> attributes;
	std::vector<std::string> ancestors;

	std::string Attribute(const char* key) const
	{
		const auto found = attributes.find(key);
		return found != attributes.end() ? found->second : std::string();
	}
	bool Has(const char* key) const { return attributes.count(key) != 0; }
	bool Inside(const char* element) const
	{
		return std::find(ancestors.begin(), ancestors.end(), element) != ancestors.end();
	}
};

struct SvgParse {
	bool wellFormed = false;
	std::vector<SvgElement> elements;
	std::vector<std::string> open;

	std::vector<const SvgElement*> Named(const char* name) const
	{
		std::vector<const SvgElement*> found;
		for (const SvgElement& element : elements) {
			if (element.name == name)
				found.push_back(&element);
		}
		return found;
	}
};

void XMLCALL SvgStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
	auto& parse = *static_cast<SvgParse*>(data);
	SvgElement element;
	element.name = name;
	element.ancestors = parse.open;
	for (int i = 0; attributes[i] != nullptr; i += 2)
		element.attributes[attributes[i]] = attributes[i + 1];
	parse.elements.push_back(element);
	parse.open.push_back(name);
}

void XMLCALL SvgEndElement(void* data, const XML_Char*)
{
	static_cast<SvgParse*>(data)->open.pop_back();
}

SvgParse ParseSvgText(const std::string& text)
{
	SvgParse parse;
	XML_Parser parser = XML_ParserCreate(nullptr);
	XML_SetUserData(parser, &parse);
	XML_SetElementHandler(parser, SvgStartElement, SvgEndElement);
	parse.wellFormed = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
	XML_ParserFree(parser);
	return parse;
}

int SvgCountOf(const std::string& text, const std::string& piece)
{
	int count = 0;
	for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
		count++;
	return count;
}

class MeshLayerSvgTest : public ::testing::Test {
protected:
	MeshLayer* AddVectorLayer(const char* name)
	{
		MeshLayer* layer = AddTopLayer<MeshLayer>(fDocument);
		layer->SetName(name);
		return layer;
	}

	static K_Shape* AddSquare(MeshLayer& layer, bool filled, bool outlined)
	{
		K_Mesh& mesh = *layer.Mesh();
		K_Shape* shape = AddMeshShape(mesh, AddMeshPolygon(mesh, kSvgSquare, true), filled);
		shape->fHasOutline = outlined;
		shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color{255, 0, 0, 255}));
		shape->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color{0, 0, 255, 255}));
		shape->fMyStyle.fLineWidth = 4.0f / 486.0f;
		// Unnamed unless a case names it.
		shape->SetName("");
		return shape;
	}

	std::string Export()
	{
		VD_MemStream stream;
		EXPECT_EQ(stream.OpenForWriting(0), 0);
		fDocument.ExportScene(stream, KovoDoc::kExportSVG, nullptr);
		return std::string(stream.Data(), size_t(stream.Size()));
	}

	SvgParse ExportParsed()
	{
		fText = Export();
		SvgParse parse = ParseSvgText(fText);
		EXPECT_TRUE(parse.wellFormed) << fText;
		return parse;
	}

	KovoDoc fDocument;
	std::string fText;
};

} // namespace

TEST_F(MeshLayerSvgTest, SingleLayerIsNotWrappedAndTwoLayersAreEach)
{
	MeshLayer* first = AddVectorLayer("First");
	AddSquare(*first, true, false);
	SvgParse parse = ExportParsed();
	EXPECT_TRUE(parse.Named("g").empty()) << fText;
	ASSERT_EQ(parse.Named("path").size(), 1u);
	const SvgElement& path = *parse.Named("path")[0];
	EXPECT_EQ(path.Attribute("fill"), "#ff0000");
	EXPECT_EQ(path.Attribute("fill-rule"), "evenodd");
	EXPECT_EQ(path.Attribute("stroke"), "none");
	EXPECT_FALSE(path.Has("id"));
	// The frame spans -1 .. 1 vertically with y down: the square's first corner (-0.5, -0.5)
	// lands a quarter of the height from the bottom, left of the centre.
	EXPECT_EQ(path.Attribute("d").rfind("M 314.500 364.500 C ", 0), 0u) << path.Attribute("d");
	EXPECT_EQ(path.Attribute("d").back(), 'Z');

	MeshLayer* second = AddVectorLayer("Second");
	AddSquare(*second, true, false);
	parse = ExportParsed();
	const std::vector<const SvgElement*> groups = parse.Named("g");
	ASSERT_EQ(groups.size(), 2u);
	EXPECT_EQ(groups[0]->Attribute("id"), "First");
	EXPECT_EQ(groups[1]->Attribute("id"), "Second");
	for (const SvgElement* element : parse.Named("path"))
		EXPECT_TRUE(element->Inside("g"));
}

TEST_F(MeshLayerSvgTest, NamesBecomeIdsAndStayWellFormed)
{
	const struct {
		const char* name;
		const char* id;
	} cases[] = {{"Left Arm", "Left_Arm"}, {"a<b&c", "a<b&c"}, {"say \"hi\" now", "say_hi_now"},
	    {"x > y", "x_>_y"}};
	MeshLayer* layer = AddVectorLayer("a<b&c \"layer\"");
	AddVectorLayer("other")->SetVisible(false);
	for (const auto& entry : cases) {
		while (layer->Mesh()->CountShapes() > 0)
			layer->Mesh()->DeleteShape(0);
		AddSquare(*layer, true, false)->SetName(entry.name);
		const SvgParse parse = ExportParsed();
		ASSERT_EQ(parse.Named("path").size(), 1u) << entry.name;
		EXPECT_EQ(parse.Named("path")[0]->Attribute("id"), entry.id);
		ASSERT_EQ(parse.Named("g").size(), 1u);
		EXPECT_EQ(parse.Named("g")[0]->Attribute("id"), "a<b&c_layer");
	}
}

TEST_F(MeshLayerSvgTest, SeamOnlyUnderAnOpaqueUpperShape)
{
	MeshLayer* layer = AddVectorLayer("Seams");
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh, kSvgSquare, true);
	K_Shape* lower = AddMeshShape(mesh, curve, true);
	K_Shape* upper = AddMeshShape(mesh, curve, true);
	lower->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color{0, 255, 0, 255}));
	const struct {
		uint8_t upperAlpha;
		float layerOpacity;
		int seams;
		const char* opacity;
	} cases[] = {{255, 1.0f, 4, ""}, {128, 1.0f, 0, "0.501961"}, {255, 0.995f, 4, ""},
	    {255, 0.5f, 0, "0.501961"}};
	for (const auto& entry : cases) {
		upper->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color{255, 255, 0, entry.upperAlpha}));
		layer->fAlpha.SetValue(0, entry.layerOpacity);
		layer->fAlpha.SetCurValue(entry.layerOpacity);
		const SvgParse parse = ExportParsed();
		int seams = 0;
		for (const SvgElement* path : parse.Named("path")) {
			if (path->Attribute("fill") == "none") {
				seams++;
				EXPECT_EQ(path->Attribute("stroke"), "#ffff00");
				EXPECT_EQ(path->Attribute("stroke-width"), "1");
				EXPECT_EQ(path->Attribute("stroke-linecap"), "butt");
			}
		}
		EXPECT_EQ(seams, entry.seams) << int(entry.upperAlpha) << " " << entry.layerOpacity << fText;
		const SvgElement& last = *parse.Named("path").back();
		EXPECT_EQ(last.Attribute("fill"), "#ffff00");
		EXPECT_EQ(last.Attribute("fill-opacity"), entry.opacity);
	}
}

TEST_F(MeshLayerSvgTest, SwitchedOffSegmentSplitsFillAndOutline)
{
	MeshLayer* layer = AddVectorLayer("Split");
	K_Shape* shape = AddSquare(*layer, true, true);
	SvgParse parse = ExportParsed();
	ASSERT_EQ(parse.Named("path").size(), 1u);
	EXPECT_EQ(parse.Named("path")[0]->Attribute("stroke"), "#0000ff");
	EXPECT_EQ(parse.Named("path")[0]->Attribute("fill"), "#ff0000");
	EXPECT_EQ(parse.Named("path")[0]->Attribute("stroke-width"), "4");

	int32_t curveID = 0;
	int32_t segment = 0;
	shape->GetEdge(0, curveID, segment);
	layer->Mesh()->Curve(curveID)->SetSegmentOn(1, false);
	parse = ExportParsed();
	const std::vector<const SvgElement*> paths = parse.Named("path");
	ASSERT_EQ(paths.size(), 2u) << fText;
	EXPECT_EQ(paths[0]->Attribute("stroke"), "none");
	EXPECT_EQ(SvgCountOf(paths[0]->Attribute("d"), "C "), 4);
	EXPECT_EQ(paths[1]->Attribute("fill"), "none");
	const std::string outline = paths[1]->Attribute("d");
	EXPECT_EQ(SvgCountOf(outline, "C "), 3) << outline;
	EXPECT_EQ(SvgCountOf(outline, "M "), 2) << outline;
	EXPECT_EQ(outline.find('Z'), std::string::npos);
}

TEST_F(MeshLayerSvgTest, VariableWidthsGiveOneBandPerSegment)
{
	MeshLayer* layer = AddVectorLayer("Bands");
	K_Shape* shape = AddSquare(*layer, false, true);
	layer->Mesh()->Point(0)->fWidth.SetCurValue(2.0f);
	(void)shape;
	const SvgParse parse = ExportParsed();
	int bands = 0;
	int joints = 0;
	for (const SvgElement* path : parse.Named("path")) {
		if (path->Attribute("fill") == "#0000ff") {
			bands++;
			EXPECT_FALSE(path->Has("stroke"));
			EXPECT_EQ(path->Attribute("d").back(), 'Z');
		} else if (path->Attribute("fill") == "none") {
			joints++;
		}
	}
	EXPECT_EQ(bands, 4) << fText;
	// A joint seam before every band but the first.
	EXPECT_EQ(joints, 3) << fText;
}

TEST_F(MeshLayerSvgTest, StrokeWidthsRoundHalfAwayFromZero)
{
	// A frame height of a power of two and no scale compensation keep the widths exact.
	fDocument.SetDimensions(512, 512);
	MeshLayer* layer = AddVectorLayer("Widths");
	layer->SetScaleCompensation(false);
	K_Shape* shape = AddSquare(*layer, false, true);
	const struct {
		float pixels;
		const char* written;
	} cases[] = {{0.5f, "1"}, {0.0f, "0"}, {2.25f, "2"}, {2.5f, "3"}};
	for (const auto& entry : cases) {
		shape->fMyStyle.fLineWidth = entry.pixels / 512.0f;
		const SvgParse parse = ExportParsed();
		ASSERT_EQ(parse.Named("path").size(), 1u);
		EXPECT_EQ(parse.Named("path")[0]->Attribute("stroke-width"), entry.written) << entry.pixels;
	}
}

TEST_F(MeshLayerSvgTest, HideAllGroupClipsItsLayersWithItsMaskLayer)
{
	GroupLayer* group = AddTopLayer<GroupLayer>(fDocument);
	group->SetName("Masked");
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	MeshLayer* a = AddChildLayer<MeshLayer>(*group);
	MeshLayer* b = AddChildLayer<MeshLayer>(*group);
	AddSquare(*a, true, false);
	AddSquare(*b, true, false);
	group->FullDepthSort(nullptr);
	auto* mask = static_cast<MeshLayer*>(group->LayerByDepth(0));
	MeshLayer* sibling = mask == a ? b : a;
	mask->Mesh()->Shape(0)->SetName("MaskShape");
	sibling->Mesh()->Shape(0)->SetName("Sibling");
	const std::string url = std::string("url(#") + group->UUID() + ")";

	const struct {
		int32_t mode;
		int insideClip;
		int visibleMask;
	} cases[] = {{MM_ADD_MASK_INVIS, 1, 0}, {MM_ADD_MASK, 1, 1}, {MM_MASKED, 0, 1}};
	for (const auto& entry : cases) {
		mask->SetMaskingMode(entry.mode);
		const SvgParse parse = ExportParsed();
		int insideClip = 0;
		int visibleMask = 0;
		for (const SvgElement* path : parse.Named("path")) {
			if (path->Attribute("id") == "MaskShape") {
				EXPECT_FALSE(path->Has("clip-path"));
				(path->Inside("clipPath") ? insideClip : visibleMask)++;
			} else {
				ASSERT_EQ(path->Attribute("id"), "Sibling");
				EXPECT_FALSE(path->Inside("clipPath"));
				if (entry.mode == MM_MASKED)
					EXPECT_FALSE(path->Has("clip-path"));
				else
					EXPECT_EQ(path->Attribute("clip-path"), url);
			}
		}
		EXPECT_EQ(insideClip, entry.insideClip) << entry.mode;
		EXPECT_EQ(visibleMask, entry.visibleMask) << entry.mode;
		if (entry.insideClip > 0) {
			ASSERT_EQ(parse.Named("clipPath").size(), 1u);
			EXPECT_EQ(parse.Named("clipPath")[0]->Attribute("id"), group->UUID());
		}
	}
}

TEST_F(MeshLayerSvgTest, GradientsAreDefinedForFillsOnly)
{
	MeshLayer* layer = AddVectorLayer("Gradient");
	K_Shape* shape = AddSquare(*layer, true, true);
	auto owned = std::make_unique<SS_Gradient2>();
	SS_Gradient2* gradient = owned.get();
	shape->fMyStyle.SetFillEffect(std::move(owned));
	const std::string id = std::string(layer->UUID()) + "_0";
	const struct {
		int32_t type;
		const char* element;
	} cases[] = {{SS_Gradient2::kLinear, "linearGradient"}, {SS_Gradient2::kRadial, "radialGradient"},
	    {SS_Gradient2::kReflected, "linearGradient"}, {SS_Gradient2::kAngular, "radialGradient"}};
	for (const auto& entry : cases) {
		gradient->fGradientType = entry.type;
		const SvgParse parse = ExportParsed();
		ASSERT_EQ(parse.Named(entry.element).size(), 1u) << entry.type << fText;
		EXPECT_EQ(parse.Named(entry.element)[0]->Attribute("id"), id);
		const std::vector<const SvgElement*> stops = parse.Named("stop");
		ASSERT_EQ(stops.size(), size_t(gradient->CountStops()));
		EXPECT_EQ(stops.front()->Attribute("offset"), "0.00%");
		EXPECT_EQ(stops.back()->Attribute("offset"), "100.00%");
		EXPECT_EQ(stops.front()->Attribute("style"), "stop-color:rgb(255,255,255);stop-opacity:1.00");
		// The fill and stroke share one element whose fill names the gradient.
		ASSERT_EQ(parse.Named("path").size(), 1u);
		EXPECT_EQ(parse.Named("path")[0]->Attribute("fill"), "url(#" + id + ")");
	}
	// A translucent stop is mixed into the fill colour and takes the fill's opacity.
	gradient->Stop(0)->fColor.SetCurValue(AnimColor::FromRGB(rgb_color{0, 0, 255, 0}));
	SvgParse parse = ExportParsed();
	ASSERT_FALSE(parse.Named("stop").empty());
	EXPECT_EQ(parse.Named("stop")[0]->Attribute("style"), "stop-color:rgb(255,0,0);stop-opacity:1.00");
	gradient->fThroughAlpha = true;
	parse = ExportParsed();
	EXPECT_EQ(parse.Named("stop")[0]->Attribute("style"), "stop-color:rgb(0,0,255);stop-opacity:0.00");
	// An outline alone never gets one.
	shape->fHasFill = false;
	parse = ExportParsed();
	EXPECT_TRUE(parse.Named("linearGradient").empty());
	EXPECT_TRUE(parse.Named("radialGradient").empty());
}

TEST_F(MeshLayerSvgTest, HiddenEditOnlyAndEmptyLayersWriteNothing)
{
	AddSquare(*AddVectorLayer("Hidden"), true, false)->SetName("one");
	fDocument.Layer(0)->fVisibility.SetCurValue(false);
	MeshLayer* editOnly = AddVectorLayer("EditOnly");
	AddSquare(*editOnly, true, false);
	editOnly->SetEditOnly(true);
	AddVectorLayer("Empty");
	const SvgParse parse = ExportParsed();
	EXPECT_TRUE(parse.Named("path").empty()) << fText;
	EXPECT_TRUE(parse.Named("g").empty()) << fText;
}
