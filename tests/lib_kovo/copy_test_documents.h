#pragma once

// Documents whose in-memory copies the document and render tests check: built here with the
// features a copy must carry (groups and masks, same-document references, styles, layer comps,
// camera animation, notes, pictures, text) or read from the repository's files.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/text_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace copytest {

constexpr int32_t kLastFrame = 12;

// A square of the given half size, filled and outlined.
inline std::unique_ptr<MeshLayer> Square(float half, const rgb_color& fill)
{
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve
	    = AddMeshPolygon(mesh, {{-half, -half}, {half, -half}, {half, half}, {-half, half}}, true);
	K_Shape* shape = AddMeshShape(mesh, curve, true);
	shape->fHasOutline = true;
	shape->fMyStyle.fLineWidth = 0.02f;
	shape->fMyStyle.fFillCol.SetValue(0, fill);
	shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(fill));
	return layer;
}

// A 16 x 16 picture of four colours in the folder; its path.
inline std::string WritePicture(const std::filesystem::path& folder)
{
	VD_BaseImage image;
	if (image.Allocate(16, 16, 32) != 0)
		return {};
	uint8_t* pixels = image.Pixels();
	for (int32_t y = 0; y < 16; y++) {
		for (int32_t x = 0; x < 16; x++) {
			uint8_t* p = pixels + (size_t(y) * 16 + size_t(x)) * 4;
			p[0] = x < 8 ? 250 : 20;
			p[1] = y < 8 ? 200 : 60;
			p[2] = uint8_t(x * 16);
			p[3] = 255;
		}
	}
	const std::string path = (folder / "picture.png").string();
	return SaveImageFile(path.c_str(), &image) == 0 ? path : std::string();
}

// Every feature of a plain document a copy must carry, moving over frames 1 to kLastFrame:
// a group masking its child by a mask layer, a same-document reference, a shape drawn in a
// document style, a layer comp, an animated camera, a note, a sound layer and a picture from the
// folder.
inline void BuildLayered(KovoDoc& document, int32_t width, int32_t height,
    const std::filesystem::path& folder)
{
	document.SetDimensions(width, height);
	document.SetStartFrame(1);
	document.SetEndFrame(kLastFrame);
	document.SetBackCol(rgb_color {230, 240, 250, 255});

	auto style = std::make_unique<K_Style>();
	style->fName.Set("Teal");
	style->fDefineFillCol = true;
	style->fFillCol.SetValue(0, rgb_color {20, 160, 150, 255});
	style->fFillCol.SetValue(kLastFrame, rgb_color {160, 20, 150, 255});
	const std::string styleUuid = style->fUUID.Buffer();
	document.AddStyle(std::move(style));

	std::unique_ptr<MeshLayer> moving = Square(0.25f, rgb_color {200, 40, 30, 255});
	moving->SetName("moving");
	moving->fTranslation.SetValue(1, VD_Vector3(-0.8f, 0.2f, 0.0f));
	moving->fTranslation.SetValue(kLastFrame, VD_Vector3(0.8f, -0.2f, 0.0f));
	moving->fRotationZ.SetValue(kLastFrame, 2.0f);
	moving->Mesh()->Shape(0)->fInheritedStyleName.Set(styleUuid.c_str());
	MeshLayer* source = moving.get();
	document.AddLayer(std::move(moving));

	auto group = std::make_unique<GroupLayer>();
	group->SetName("masked group");
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	std::unique_ptr<MeshLayer> mask = Square(0.3f, rgb_color {0, 0, 0, 255});
	mask->SetMaskingMode(MM_ADD_MASK_INVIS);
	mask->fScale.SetValue(kLastFrame, VD_Vector3(1.8f, 0.6f, 1.0f));
	std::unique_ptr<MeshLayer> inside = Square(0.5f, rgb_color {40, 90, 220, 255});
	inside->fRotationZ.SetValue(kLastFrame, -1.5f);
	group->AddLayer(std::move(inside), false);
	group->AddLayer(std::move(mask), false);
	group->fTranslation.SetValue(kLastFrame, VD_Vector3(0.2f, 0.3f, 0.0f));
	GroupLayer* grouped = group.get();
	document.AddLayer(std::move(group));

	std::unique_ptr<KovoLayer> reference = source->DuplicateAsReference();
	reference->SetName("reference");
	reference->fTranslation.SetValue(1, VD_Vector3(0.0f, -0.5f, 0.0f));
	document.AddLayer(std::move(reference));

	auto note = std::make_unique<NoteLayer>();
	note->SetNoteText("a note the copy keeps");
	document.AddLayer(std::move(note));

	const std::string picture = WritePicture(folder);
	if (!picture.empty()) {
		auto image = std::make_unique<ImageLayer>();
		image->SetName("picture");
		image->SetSourceImage(picture.c_str());
		// Sized as an import sizes it: a picture first sized by its first draw draws at another
		// size once its file is decoded already.
		image->SetImageSize(0.6f, 0.6f);
		image->fTranslation.SetValue(kLastFrame, VD_Vector3(-0.4f, 0.4f, 0.0f));
		document.AddLayer(std::move(image));
	}

	// A sound layer whose file is not there: it keeps its settings all the same.
	auto sound = std::make_unique<AudioLayer>();
	sound->SetName("sound");
	sound->fAudioLevel.SetValue(kLastFrame, 0.5f);
	document.AddLayer(std::move(sound));

	LayerComp* comp = document.AddLayerCompWithName("both");
	comp->AddLayer(source);
	comp->AddLayer(grouped);

	document.fCameraTrack.SetValue(kLastFrame, VD_Vector3(0.3f, 0.1f, 6.0f));
	document.fCameraRoll.SetValue(kLastFrame, 0.4f);
	document.RelinkStyles(nullptr, false, false);
	document.Refresh(0, false, true);
}

// A text layer in DejaVu Sans over a square; false without the font.
inline bool BuildText(KovoDoc& document, int32_t width, int32_t height)
{
	const std::string face = TextTestDejaVuFace();
	if (face.empty())
		return false;
	document.SetDimensions(width, height);
	document.SetStartFrame(1);
	document.SetEndFrame(kLastFrame);
	document.AddLayer(Square(0.6f, rgb_color {250, 220, 120, 255}));
	auto text = std::make_unique<TextLayer>();
	InsertTextParams params = text->GetTextSettings();
	params.FontName.Set(face.c_str());
	params.Text.Set("Copy");
	params.Fill = true;
	params.FillCol = {30, 30, 160, 255};
	text->SetTextParams(&params);
	text->fRotationZ.SetValue(kLastFrame, 1.0f);
	TextLayer* added = text.get();
	document.AddLayer(std::move(text));
	added->BuildTextMesh();
	document.Refresh(0, false, true);
	return true;
}

// The document's JSON as a render's copies are compared by: exact numbers, the snapshot's
// version.
inline std::string ExactJson(KovoDoc& document, int32_t version)
{
	KovoDocWriter writer;
	writer.SetExactNumbers(true);
	(void)document.WriteJson(writer, nullptr, false, nullptr, version);
	std::string text;
	writer.WithOutput([&](const char* data, size_t length) { text.assign(data, length); });
	// A document never saved is dated as it is written, and a same-document reference by its
	// last update: the clock may turn between two writes.
	for (const char* key : {"\"created_date\":\"", "\"modified_date\":\"", "\"layer_ref_mod_date\":"}) {
		for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
			const size_t from = at + std::strlen(key);
			const size_t to = text.find_first_of("\",}", from);
			if (to != std::string::npos)
				text.erase(from, to - from);
		}
	}
	return text;
}

// Where two texts part, with some of each around it; empty when they are equal.
inline std::string Difference(const std::string& a, const std::string& b)
{
	if (a == b)
		return {};
	size_t at = 0;
	while (at < a.size() && at < b.size() && a[at] == b[at])
		at++;
	const size_t from = at > 120 ? at - 120 : 0;
	return "they part at " + std::to_string(at) + ":\n  " + a.substr(from, 240) + "\n  "
	    + b.substr(from, 240);
}

} // namespace copytest
