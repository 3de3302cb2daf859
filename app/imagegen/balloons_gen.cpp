// Writes the stock word balloons Insert Text offers: a speech balloon, a thought balloon and a
// shout, each a document whose first layer is a vector layer holding the outline, a "Text Region"
// point group and its poses (one-frame actions that move the tail), built with the program's own
// document model. Also writes the interface click a script's Click() plays. The output is kept in
// the source tree:
//
//   kovo_balloons_gen <share/kovo/Word Balloons folder> <Resources/Audio folder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// The document kind ".kovo" names.
constexpr int32_t kBalloonDocument = 1;
constexpr float kSmooth = 0.3f;
constexpr float kLineWidth = 4.0f / 480.0f;
constexpr rgb_color kBalloonFill {255, 255, 255, 255};
constexpr rgb_color kBalloonLine {0, 0, 0, 255};

struct OutlinePoint {
	VD_Vector2 position;
	bool smooth;
};

// Appends a point at the position (frame 0 and current); its index.
int32_t AddPoint(K_Mesh& mesh, VD_Vector2 position)
{
	auto point = std::make_unique<K_Point>(0);
	point->SetPos(position, 0);
	point->fPos = position;
	point->fTempPos = position;
	mesh.AddPointObject(std::move(point));
	return mesh.CountPoints() - 1;
}

// One closed, filled and outlined curve through the points; the indices of its points.
std::vector<int32_t> AddOutline(K_Mesh& mesh, const std::vector<OutlinePoint>& outline)
{
	std::vector<int32_t> ids;
	const int32_t curveIndex = mesh.CountCurves();
	auto curve = std::make_unique<K_Curve>(0);
	for (const OutlinePoint& p : outline) {
		ids.push_back(AddPoint(mesh, p.position));
		curve->AppendPoint(ids.back(), 0, p.smooth ? kSmooth : 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < static_cast<int32_t>(outline.size()); s++)
		shape->AddEdge(curveIndex, s);
	shape->fHasFill = true;
	shape->fHasOutline = true;
	shape->fMyStyle.fFillCol.SetValue(0, kBalloonFill);
	shape->fMyStyle.fLineCol.SetValue(0, kBalloonLine);
	shape->fMyStyle.fLineWidth = kLineWidth;
	shape->SetCurFrame(0, false, true);
	return ids;
}

VD_Vector2 OnEllipse(VD_Vector2 radii, float degrees)
{
	const float angle = degrees * std::numbers::pi_v<float> / 180.0f;
	return {radii.x * std::cos(angle), radii.y * std::sin(angle)};
}

// A ring of points around the origin, smooth or sharp, with the tail's base and tip put in after
// the point at the base angle (degrees, counter-clockwise from +x).
std::vector<OutlinePoint> Ring(int32_t count, VD_Vector2 radii, float spikeDepth, bool smooth)
{
	std::vector<OutlinePoint> ring;
	for (int32_t i = 0; i < count; i++) {
		const float degrees = 360.0f * float(i) / float(count);
		const float scale = (spikeDepth != 0.0f && i % 2 == 1) ? 1.0f - spikeDepth : 1.0f;
		const VD_Vector2 at = OnEllipse(radii, degrees);
		ring.push_back({{at.x * scale, at.y * scale}, smooth});
	}
	return ring;
}

// The "Text Region" group: two opposite corners of the area the text fills.
void AddTextRegion(K_Mesh& mesh, VD_Vector2 low, VD_Vector2 high)
{
	mesh.SelectNone();
	for (const VD_Vector2& corner : {low, high})
		mesh.Point(AddPoint(mesh, corner))->fSelected = true;
	mesh.AddGroup("Text Region");
	mesh.SelectNone();
}

struct Pose {
	const char* name;
	// Where each moving point goes in this pose, by index.
	std::vector<std::pair<int32_t, VD_Vector2>> moves;
};

// Each pose is a one-frame action keying the moved points at its frame 1.
void AddPoses(MeshLayer& layer, const std::vector<Pose>& poses)
{
	K_Mesh& mesh = *layer.Mesh();
	for (const Pose& pose : poses) {
		layer.ActivateAction(pose.name);
		for (const auto& [index, position] : pose.moves)
			mesh.Point(index)->SetPos(position, 1);
		layer.ActivateAction(nullptr);
	}
}

// The speech balloon: an oval with a pointed tail below, to the left at rest.
std::unique_ptr<MeshLayer> Speech()
{
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	const VD_Vector2 radii {1.0f, 0.6f};
	std::vector<OutlinePoint> outline;
	for (const OutlinePoint& p : Ring(12, radii, 0.0f, true)) {
		outline.push_back(p);
		// The tail sits between the points at 240 and 270 degrees.
		if (outline.size() == 9) {
			outline.push_back({OnEllipse(radii, 248.0f), false});
			outline.push_back({{-0.75f, -1.05f}, false});
			outline.push_back({OnEllipse(radii, 262.0f), false});
		}
	}
	const std::vector<int32_t> ids = AddOutline(mesh, outline);
	const int32_t tip = ids[10];
	const VD_Vector2 baseLeft = OnEllipse(radii, 248.0f);
	const VD_Vector2 baseRight = OnEllipse(radii, 262.0f);
	AddTextRegion(mesh, {-0.68f, -0.38f}, {0.68f, 0.38f});
	AddPoses(*layer,
	    {{"No Tail", {{tip, {(baseLeft.x + baseRight.x) * 0.5f, (baseLeft.y + baseRight.y) * 0.5f}}}},
	        {"Straight", {{tip, {-0.25f, -1.15f}}}}});
	return layer;
}

// The thought balloon: a cloud with two small bubbles trailing down and to the left.
std::unique_ptr<MeshLayer> Thought()
{
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	(void)AddOutline(mesh, Ring(16, {1.0f, 0.65f}, 0.12f, true));
	struct Bubble {
		VD_Vector2 centre;
		float radius;
	};
	const Bubble bubbles[] = {{{-0.55f, -0.8f}, 0.11f}, {{-0.8f, -1.0f}, 0.06f}};
	std::vector<std::vector<int32_t>> bubbleIds;
	for (const Bubble& b : bubbles) {
		std::vector<OutlinePoint> ring = Ring(4, {b.radius, b.radius}, 0.0f, true);
		for (OutlinePoint& p : ring)
			p.position = {p.position.x + b.centre.x, p.position.y + b.centre.y};
		bubbleIds.push_back(AddOutline(mesh, ring));
	}
	AddTextRegion(mesh, {-0.62f, -0.36f}, {0.62f, 0.36f});
	// "No Tail" shrinks each bubble onto its centre; "Straight" hangs them below the cloud.
	Pose none {"No Tail", {}};
	Pose straight {"Straight", {}};
	const VD_Vector2 hanging[] = {{0.0f, -0.85f}, {0.0f, -1.08f}};
	for (size_t b = 0; b < bubbleIds.size(); b++) {
		std::vector<OutlinePoint> ring = Ring(4, {bubbles[b].radius, bubbles[b].radius}, 0.0f, true);
		for (size_t i = 0; i < bubbleIds[b].size(); i++) {
			none.moves.push_back({bubbleIds[b][i], bubbles[b].centre});
			straight.moves.push_back({bubbleIds[b][i],
			    {ring[i].position.x + hanging[b].x, ring[i].position.y + hanging[b].y}});
		}
	}
	AddPoses(*layer, {none, straight});
	return layer;
}

// The shout: a spiky burst with one longer spike as its tail.
std::unique_ptr<MeshLayer> Shout()
{
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	std::vector<OutlinePoint> outline = Ring(24, {1.0f, 0.7f}, 0.22f, false);
	// The spike at 240 degrees (index 16) reaches further out.
	const int32_t tailIndex = 16;
	const VD_Vector2 rest = outline[tailIndex].position;
	outline[tailIndex].position = {rest.x * 1.6f, rest.y * 1.6f};
	const std::vector<int32_t> ids = AddOutline(mesh, outline);
	AddTextRegion(mesh, {-0.55f, -0.3f}, {0.55f, 0.3f});
	AddPoses(*layer, {{"No Tail", {{ids[tailIndex], rest}}}});
	return layer;
}

bool WriteBalloon(const std::string& folder, const char* name, std::unique_ptr<MeshLayer> layer)
{
	KovoDoc document;
	document.AddLayer(std::move(layer));
	const std::string path = folder + "/" + name + ".kovo";
	if (document.SaveToFile(path.c_str(), kBalloonDocument, "", false, nullptr, 0, false) != 0) {
		std::fprintf(stderr, "kovo_balloons_gen: cannot write %s\n", path.c_str());
		return false;
	}
	return true;
}

bool WriteStyles(const std::string& folder)
{
	const std::string path = folder + "/Styles.txt";
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	const char text[] = "# The display names of the balloons in this folder\n"
	                    "Speech=Speech Balloon\n"
	                    "Thought=Thought Balloon\n"
	                    "Shout=Shout\n";
	const bool written = std::fwrite(text, 1, sizeof(text) - 1, file) == sizeof(text) - 1;
	return std::fclose(file) == 0 && written;
}

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int32_t size)
{
	for (int32_t i = 0; i < size; i++)
		bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A short tick: a 2 kHz tone with a fast decay, 25 ms of 16-bit mono PCM at 44.1 kHz.
bool WriteClick(const std::string& folder)
{
	constexpr uint32_t kRate = 44100;
	constexpr uint32_t kFrames = kRate / 40;
	std::vector<uint8_t> samples;
	for (uint32_t i = 0; i < kFrames; i++) {
		const double t = double(i) / double(kRate);
		const double value = std::sin(2.0 * std::numbers::pi * 2000.0 * t) * std::exp(-t * 250.0);
		PutLittleEndian(samples, static_cast<uint16_t>(static_cast<int16_t>(value * 20000.0)), 2);
	}
	std::vector<uint8_t> wav {'R', 'I', 'F', 'F'};
	PutLittleEndian(wav, uint32_t(36 + samples.size()), 4);
	for (char c : std::string("WAVEfmt "))
		wav.push_back(uint8_t(c));
	PutLittleEndian(wav, 16, 4);
	PutLittleEndian(wav, 1, 2); // PCM
	PutLittleEndian(wav, 1, 2); // mono
	PutLittleEndian(wav, kRate, 4);
	PutLittleEndian(wav, kRate * 2, 4);
	PutLittleEndian(wav, 2, 2);
	PutLittleEndian(wav, 16, 2);
	for (char c : std::string("data"))
		wav.push_back(uint8_t(c));
	PutLittleEndian(wav, uint32_t(samples.size()), 4);
	wav.insert(wav.end(), samples.begin(), samples.end());
	const std::string path = folder + "/click.wav";
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
	return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr,
		    "usage: kovo_balloons_gen <Word Balloons folder> <audio folder>\n");
		return 2;
	}
	const std::string balloons = argv[1];
	const bool written = WriteBalloon(balloons, "Speech", Speech())
	    && WriteBalloon(balloons, "Thought", Thought()) && WriteBalloon(balloons, "Shout", Shout())
	    && WriteStyles(balloons);
	if (!written || !WriteClick(argv[2])) {
		std::fprintf(stderr, "kovo_balloons_gen: the stock content was not written\n");
		return 1;
	}
	return 0;
}
