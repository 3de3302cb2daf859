#include "lib_kovo/shapeeffects/ss_splotchy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_splotchydlog.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// Areas from this many pixels on are shared out among threads (a 256 x 256 square and up).
constexpr int64_t kThreadedPixels = 256 * 256;
constexpr unsigned kMaxThreads = 4;

} // namespace

K_ShapeStyle* SS_Splotchy::Clone() const
{
	return new SS_Splotchy(*this);
}

void SS_Splotchy::FilterPixels(
    VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer, KovoDoc* document, float scale)
{
	if (region.data == nullptr || region.depth != 32 || document == nullptr || fAmp == 0)
		return;
	// A blotch size of 0 (from files or scripts only) would make the frequency infinite: the
	// shape is left as it is.
	const float v = float(document->Height()) * fScale * scale;
	if (!(v > 1e-6f))
		return;
	VD_PixelBuffer part;
	if (region.SubBuffer(area, part, true) != 0)
		return;
	part.EnsureRowBytes();
	// Rows are independent and the noise table is only read, so a large area is shared out
	// among a few threads; a render of one frame otherwise waits on this effect alone.
	const int64_t pixels = int64_t(part.width) * part.height;
	const int32_t threads = pixels < kThreadedPixels
	    ? 1
	    : int32_t(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, kMaxThreads));
	if (threads == 1) {
		SplotchyRowsReference(part, 0, part.height, v, fAmp, fMono);
		return;
	}
	std::vector<std::thread> workers;
	const int32_t band = (part.height + threads - 1) / threads;
	for (int32_t t = 1; t < threads; t++) {
		workers.emplace_back([&, t] {
			SplotchyRowsReference(part, t * band, (t + 1) * band, v, fAmp, fMono);
		});
	}
	SplotchyRowsReference(part, 0, band, v, fAmp, fMono);
	for (std::thread& worker : workers)
		worker.join();
}

void SS_Splotchy::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Splotchy");
	writer.Int("amp", fAmp);
	writer.Float("scale", fScale);
	writer.Bool("mono", fMono);
	writer.EndObject();
}

bool SS_Splotchy::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext&)
{
	reader.GetInt("amp", fAmp, false);
	reader.GetFloat("scale", fScale, false);
	reader.GetBool("mono", fMono, false);
	return true;
}

void SS_Splotchy::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	stream.WriteInt(fAmp);
	stream.WriteSpace();
	stream.WriteFloat(fScale);
	stream.WriteSpace();
	stream.WriteBool(fMono);
	stream.WriteSpace();
}

bool SS_Splotchy::ReadLegacy(VD_IoStream& stream, const K_EffectContext&)
{
	int32_t amp = 0;
	float scale = 0.0f;
	bool mono = false;
	if (!stream.ReadLong(amp) || !stream.ReadFloat(scale) || !stream.ReadBool(mono))
		return false;
	fAmp = amp;
	fScale = scale;
	fMono = mono;
	return true;
}

void SS_Splotchy::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_SplotchyDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterSplotchyEffect()
{
	SetShapeEffectCreator(SS_Splotchy::kTypeID, []() -> K_ShapeStyle* { return new SS_Splotchy(); });
}
