#include "lib_kovo/note/notelayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_labelcolors.h"

namespace {

constexpr char kDefaultNote[] = "/Layers/NoteLayer/EmptyNote=Empty note.";
constexpr const char* kNotelayerSourcePath = "Shared/LibKovo/lib_kovo/notelayer";
enum : int32_t { kNoteCheckNoWord = 36, kCheckNoteText = 50 };
// The interface's large regular font plus one pixel, with the default metrics.
constexpr int32_t kNotePixels = 12;
// The face asked for when the interface fonts are not system faces.
constexpr char kNoteFace[] = "Sans";

// The note drawn into a buffer of the box's size: the tinted box at half opacity, then the
// text and the frame in the text colour, each composited onto the destination at (x, y).
void DrawNote(VD_Font& font, const char* text, int32_t w, int32_t h, int32_t boxWidth,
    int32_t boxHeight, rgb_color boxColor, rgb_color textColor, rgb_color frameColor,
    VD_PixelBuffer& destination, int32_t x, int32_t y)
{
	VD_BaseImage image;
	if (image.Allocate(boxWidth, boxHeight, 32) != 0)
		return;
	VD_PixelBuffer& pixels = *image.Buffer();
	pixels.EnsureRowBytes();
	image.Fill(rgb_color {boxColor.r, boxColor.g, boxColor.b, 128});
	pixels.CompositeOnto(destination, x, y, false);

	image.Fill(rgb_color {0, 0, 0, 0});
	const int32_t left = (boxWidth - w) / 2;
	const int32_t baseline = (boxHeight - h) / 2 + font.Ascent();
	font.DrawString(pixels, text, left, baseline, rgb_color {255, 255, 255, 255});
	for (int32_t row = 0; row < boxHeight; row++) {
		uint8_t* p = pixels.data + row * pixels.rowBytes;
		for (int32_t column = 0; column < boxWidth; column++, p += 4) {
			const bool frame
			    = row == 0 || column == 0 || row == boxHeight - 1 || column == boxWidth - 1;
			const rgb_color c = frame ? frameColor : textColor;
			const uint8_t alpha = frame ? 255 : p[2];
			p[0] = c.b;
			p[1] = c.g;
			p[2] = c.r;
			p[3] = alpha;
		}
	}
	pixels.CompositeOnto(destination, x, y, false);
}

} // namespace

NoteLayer::NoteLayer()
    : fNoteText(Localize(kDefaultNote))
{
	SetEditOnly(true);
}

NoteLayer::NoteLayer(const NoteLayer& other)
    : KovoLayer(other)
    , fNoteText(other.fNoteText)
{
}

NoteLayer::~NoteLayer() = default;

const char* NoteLayer::ClassName() const
{
	return "NoteLayer";
}

bool NoteLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "NoteLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> NoteLayer::Clone() const
{
	return std::make_unique<NoteLayer>(*this);
}

int32_t NoteLayer::LayerType() const
{
	return LT_NOTE;
}

void NoteLayer::SetNoteText(const char* text)
{
	fNoteText.Set(text);
	fNoteText.RemoveChar('"');
}

const char* NoteLayer::Name() const
{
	return fNoteText.Buffer();
}

void NoteLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	RunLayerScript(fDocument);
}

void NoteLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto node = [this](const char* type) {
		auto message = std::make_unique<VD_Message>();
		message->Set("NodeType", type);
		message->Set("LayerType", "7");
		message->Set("BranchName", fNoteText.Buffer());
		return message;
	};
	tree.push_back(node("LStart"));
	KovoLayer::AddToLayerTree(tree);
	tree.push_back(node("LEnd"));
}

int32_t NoteLayer::NotePixelSize(float scale, bool forRender)
{
	int32_t pixels = kNotePixels;
	if (KovoModelState::Instance().enableNoteLayerScaling && std::isfinite(scale)) {
		const float scaled = forRender ? float(pixels) * std::trunc(scale) : float(pixels) * scale;
		pixels = int32_t(std::clamp(scaled, -1.0e6f, 1.0e6f));
	}
	return std::max(pixels, 1);
}

void NoteLayer::NoteBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& right, int32_t& bottom)
{
	right = x + w + h + 1;
	bottom = y + h + (h + 1) / 2;
}

VD_Font* NoteLayer::_NoteFont(int32_t pixels)
{
	if (fNoteFont != nullptr && fNoteFontSize != pixels)
		fNoteFont.reset();
	if (fNoteFont == nullptr) {
		VD_String face(kNoteFace);
		if (LargeRegularFont != nullptr && LargeRegularFont->IsSystemFont())
			face = LargeRegularFont->SystemFaceName();
		fNoteFont = CreateSystemFont(face.Buffer(), pixels, 0, false);
		fNoteFontSize = pixels;
	}
	return fNoteFont.get();
}

void NoteLayer::_ApplyTransform(KovoDoc* document, VD_Graphics& graphics)
{
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	VD_Matrix transform;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), transform, document);
	graphics.ApplyMatrix(transform);
}

int32_t NoteLayer::CountDrawPasses() const
{
	return 1;
}

void NoteLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage&, int32_t, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (target.data == nullptr || target.depth != 32)
		return;
	graphics.Push();
	_ApplyTransform(document, graphics);
	VD_Font* font = _NoteFont(NotePixelSize(graphics.CurrentScale(false, VD_Vector2()), true));
	VD_Point origin;
	const bool placed = graphics.WorldToScreen(VD_Vector2(0.0f, 0.0f), origin);
	graphics.Pop();
	if (font == nullptr || !placed)
		return;
	// Drawn into a buffer of its own: the renderer's target may be the frame itself, whose
	// background must stay around the box.
	const int32_t w = font->StringWidth(fNoteText.Buffer());
	const int32_t h = font->Height();
	int32_t right = 0, bottom = 0;
	NoteBox(origin.x, origin.y, w, h, right, bottom);
	const bool sameSize = graphics.Width() == target.width && graphics.Height() == target.height;
	const int32_t offset = sameSize ? 0 : settings.bufferPadding;
	DrawNote(*font, fNoteText.Buffer(), w, h, right - origin.x + 1, bottom - origin.y + 1,
	    LabelColors::Get().ColorOf(LabelColor()), VD_ThemeColors::Text, VD_ThemeColors::Text,
	    target, origin.x - offset, origin.y - offset);
}

void NoteLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t&, const ExportSettings*)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (mode == 8 || mode == 9)
		return;
	RunLayerScript(document);
	graphics.Push();
	_ApplyTransform(document, graphics);
	if (mode != 2) {
		VD_Font* font = _NoteFont(NotePixelSize(graphics.CurrentScale(false, VD_Vector2()), false));
		VD_Point origin;
		if (font != nullptr && buffer.data != nullptr && buffer.depth == 32
		    && graphics.WorldToScreen(VD_Vector2(0.0f, 0.0f), origin)) {
			const int32_t w = font->StringWidth(fNoteText.Buffer());
			const int32_t h = font->Height();
			int32_t right = 0, bottom = 0;
			NoteBox(origin.x, origin.y, w, h, right, bottom);
			DrawNote(*font, fNoteText.Buffer(), w, h, right - origin.x + 1, bottom - origin.y + 1,
			    LabelColors::Get().ColorOf(LabelColor()), VD_ThemeColors::EditableText,
			    VD_ThemeColors::WidgetOutline, buffer, origin.x, origin.y);
		}
	} else if (currentLayer == this && ConstructionCurvesOn(currentLayer)) {
		const bool smoothing = graphics.Smoothing();
		graphics.SetSmoothing(true);
		const uint8_t* colour = KovoModelState::Instance().inactiveColor;
		graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
		graphics.DrawAxisArrows(0.0f, 0.0f);
		graphics.SetSmoothing(smoothing);
	}
	graphics.Pop();
}

void NoteLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	writer.WriteString("text", fNoteText.Buffer());
}

bool NoteLayer::ReadJSON(KovoDocReader& reader)
{
	reader.GetString("text", fNoteText);
	return true;
}

void NoteLayer::WriteLegacy(VD_IoStream& stream)
{
	stream.WriteIndent();
	stream.WriteText("{");
	stream.WriteNewline();
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteText("### note layer values");
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteText("note_text ");
	stream.WriteQuotedString(fNoteText.Buffer());
	stream.WriteNewline();
	stream.DecreaseIndent();
	stream.WriteIndent();
	stream.WriteText("}");
	stream.WriteNewline();
}

bool NoteLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	ClearActions();
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kNotelayerSourcePath, kNoteCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			return true;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "note_text") == 0) {
			if (!stream.ReadString(fNoteText))
				return SetReadError(stream, kNotelayerSourcePath, kCheckNoteText);
		} else if (!ReadLegacyProperty(stream, word)) {
			return false;
		}
	}
}
