// Motion tracking by exhaustive block matching: each step compares the (2R + 1)² window around
// the point in the previous frame with every candidate window within the search radius in the
// new one, by the mean absolute colour difference. Candidates that turn away from the last
// motion pay up to half again, so a feature keeps its direction through look-alike texture.
// The comparison is the hot loop: windows that lie wholly inside both pictures run over whole
// rows without bounds checks; only windows at the edges test each pixel.
#include "lib_kovo/image/trackingpoint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_objectgone.h"

namespace {

// Shorter displacements and motions have no direction.
constexpr float kNoLength = 1e-6f;
// A point that leaves the picture is keyed this many frames later, still drifting.
constexpr int32_t kDriftFrames = 1000;
// The drift is measured over this many frames.
constexpr int32_t kDriftWindow = 4;

int32_t TrackingpointRoundHalfAway(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

float Length(float x, float y)
{
	return std::sqrt(x * x + y * y);
}

void WriteItem(VD_IoStream& stream, int32_t value)
{
	stream.WriteText(" ");
	stream.WriteInt(value);
}

void WriteItem(VD_IoStream& stream, bool value)
{
	stream.WriteText(value ? " true" : " false");
}

void WriteItem(VD_IoStream& stream, const VD_Point& point)
{
	WriteItem(stream, point.x);
	WriteItem(stream, point.y);
}

bool ReadItem(VD_IoStream& stream, VD_Point& point)
{
	return stream.ReadLong(point.x) && stream.ReadLong(point.y);
}

} // namespace

TrackingPoint::TrackingPoint(int32_t startFrame)
    : fLastFrame(startFrame + kOpenEnd)
    , fStartFrame(startFrame)
{
	fAnimPos.SetValue(startFrame, VD_Vector2(0.0f, 0.0f));
}

TrackingPoint::~TrackingPoint()
{
	NotifyObjectGone(this, sizeof(*this));
}

void TrackingPoint::SetName(const char* name)
{
	fName.Set(name != nullptr ? name : "");
	fName.RemoveChar('"');
}

void TrackingPoint::BeginTracking(int32_t frame)
{
	fTracking = true;
	fLastTrackedFrame = frame;
	fLastUpdateFrame = frame;
	fAnimPos.AddKey(frame);
	fAnimPos.SetKeyInterp(frame, INTERP_LINEAR, -1.0f, -1.0f);

	const VD_Vector2 start = fAnimPos.GetValue(frame);
	fStartPoint = VD_Point(TrackingpointRoundHalfAway(start.x), TrackingpointRoundHalfAway(start.y));
	fCurrentPoint = fStartPoint;
	fReferencePoint = fStartPoint;
	fMotion = VD_Vector2(0.0f, 0.0f);
	fLost = false;
	fLastError = -1.0f;

	// The keys of an earlier run go, up to the linear key where a run started.
	for (;;) {
		const int32_t next = fAnimPos.KeyAfter(frame);
		if (next < 0)
			break;
		const int32_t when = fAnimPos.GetKeyWhen(next);
		if (when <= frame || fAnimPos.GetKeyInterpModeByID(next) == INTERP_LINEAR)
			break;
		fAnimPos.DeleteKeyByID(next);
	}
}

float TrackingPoint::CompareWindows(VD_BaseImage& a, int32_t left, int32_t top, int32_t right,
    int32_t bottom, VD_BaseImage& b, int32_t bLeft, int32_t bTop)
{
	if (!a.HasPixels() || !b.HasPixels() || a.BytesPerPixel() != 4 || b.BytesPerPixel() != 4
	    || right < left || bottom < top)
		return kNoOverlapError;
	const VD_PixelBuffer& pa = *a.Buffer();
	const VD_PixelBuffer& pb = *b.Buffer();
	const int32_t dx = bLeft - left;
	const int32_t dy = bTop - top;
	// The part of the window whose pixels lie inside both pictures.
	const int32_t x0 = std::max({left, 0, -dx});
	const int32_t y0 = std::max({top, 0, -dy});
	const int32_t x1 = std::min({right, pa.width - 1, pb.width - 1 - dx});
	const int32_t y1 = std::min({bottom, pa.height - 1, pb.height - 1 - dy});
	if (x1 < x0 || y1 < y0)
		return kNoOverlapError;
	uint64_t sum = 0;
	for (int32_t y = y0; y <= y1; y++) {
		const uint8_t* rowA = pa.data + ptrdiff_t(y) * pa.rowBytes + ptrdiff_t(x0) * 4;
		const uint8_t* rowB = pb.data + ptrdiff_t(y + dy) * pb.rowBytes + ptrdiff_t(x0 + dx) * 4;
		uint32_t rowSum = 0;
		for (int32_t i = 0; i <= x1 - x0; i++) {
			rowSum += uint32_t(std::abs(int32_t(rowA[0]) - int32_t(rowB[0])))
			    + uint32_t(std::abs(int32_t(rowA[1]) - int32_t(rowB[1])))
			    + uint32_t(std::abs(int32_t(rowA[2]) - int32_t(rowB[2])));
			rowA += 4;
			rowB += 4;
		}
		sum += rowSum;
	}
	const uint64_t count = uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1) * 3;
	return float(double(sum) / double(count));
}

void TrackingPoint::Track(int32_t frame, VD_BaseImage& image, VD_BaseImage& previous)
{
	if (!fTracking || frame != fLastTrackedFrame + 1 || frame > fLastFrame || fLost)
		return;

	VD_Point position;
	float error = 0.0f;
	const bool keyed = fAnimPos.HasKey(frame)
	    || (fAnimPos.HasKey(frame - 1) && fAnimPos.HasKey(frame + 1));
	if (keyed) {
		const VD_Vector2 value = fAnimPos.GetValue(frame);
		position = VD_Point(int32_t(value.x), int32_t(value.y));
	} else {
		const int32_t r = std::max(fCompareRadius, 0);
		const int32_t s = std::max(fSearchRadius, 0);
		const int32_t refLeft = fReferencePoint.x - r;
		const int32_t refTop = fReferencePoint.y - r;
		const int32_t refRight = fReferencePoint.x + r;
		const int32_t refBottom = fReferencePoint.y + r;

		position = fCurrentPoint;
		error = CompareWindows(previous, refLeft, refTop, refRight, refBottom, image,
		    fCurrentPoint.x - r, fCurrentPoint.y - r);

		const float motionLength = Length(fMotion.x, fMotion.y);
		const float mx = motionLength < kNoLength ? 0.0f : fMotion.x / motionLength;
		const float my = motionLength < kNoLength ? 1.0f : fMotion.y / motionLength;
		for (int32_t y = fCurrentPoint.y - s; y <= fCurrentPoint.y + s - 1; y++) {
			for (int32_t x = fCurrentPoint.x - s; x <= fCurrentPoint.x + s - 1; x++) {
				float candidate = CompareWindows(
				    previous, refLeft, refTop, refRight, refBottom, image, x - r, y - r);
				const float ddx = float(x - fReferencePoint.x);
				const float ddy = float(y - fReferencePoint.y);
				const float length = Length(ddx, ddy);
				const float ux = length < kNoLength ? 0.0f : ddx / length;
				const float uy = length < kNoLength ? 1.0f : ddy / length;
				const float cosine = ux * mx + uy * my;
				candidate *= 1.0f + (1.0f - cosine) / 4.0f;
				if (candidate < error) {
					error = candidate;
					position = VD_Point(x, y);
				}
			}
		}

		if (motionLength > kNoLength) {
			const float dx = float(position.x - fCurrentPoint.x);
			const float dy = float(position.y - fCurrentPoint.y);
			const float d = Length(dx, dy);
			const bool backwards = dx * fMotion.x + dy * fMotion.y < 0.0f;
			if (d > 5.0f * motionLength || (backwards && d > motionLength && d > 10.0f)) {
				fLost = true;
				return;
			}
		}
	}

	_Advance(frame, position, keyed);

	if (fCurrentPoint.x < 0 || fCurrentPoint.y < 0 || fCurrentPoint.x >= image.Width()
	    || fCurrentPoint.y >= image.Height()) {
		fLost = true;
		const VD_Vector2 now = fAnimPos.GetValue(frame);
		const VD_Vector2 before = fAnimPos.GetValue(frame - kDriftWindow);
		const float scale = float(kDriftFrames) / float(kDriftWindow);
		fAnimPos.SetValue(frame + kDriftFrames,
		    VD_Vector2(now.x + scale * (now.x - before.x), now.y + scale * (now.y - before.y)));
		return;
	}
	fLost = false;
	fLastError = error;
}

void TrackingPoint::_Advance(int32_t frame, const VD_Point& position, bool keyed)
{
	fMotion = VD_Vector2(float(position.x - fCurrentPoint.x), float(position.y - fCurrentPoint.y));
	fLastTrackedFrame = frame;
	fCurrentPoint = position;
	if (!keyed)
		fAnimPos.SetValue(frame, VD_Vector2(float(position.x), float(position.y)));
	if (frame >= fLastUpdateFrame + 1) {
		fLastUpdateFrame = frame;
		fReferencePoint = fCurrentPoint;
	}
}

void TrackingPoint::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("type", "TrackingPoint");
	writer.WriteString("name", fName.Buffer());
	writer.WriteInt("compare_radius", fCompareRadius);
	writer.WriteInt("search_radius", fSearchRadius);
	writer.WriteInt("last_frame", fLastFrame);
	writer.WriteBool("selected", fSelected);
	writer.WriteBool("is_tracking", fTracking);
	writer.WriteInt("last_tracked_frame", fLastTrackedFrame);
	writer.WriteInt("start_frame", fStartFrame);
	writer.WriteInt("last_update_frame", fLastUpdateFrame);
	writer.WritePoint("start_point", fStartPoint);
	writer.WritePoint("current_point", fCurrentPoint);
	writer.WritePoint("last_point", fReferencePoint);
	writer.Key("point");
	fAnimPos.WriteJSON(writer, true, false);
	writer.EndObject();
}

void TrackingPoint::ReadJSON(KovoDocReader& reader)
{
	VD_String name;
	if (reader.GetString("name", name, false))
		SetName(name.Buffer());
	reader.GetInt("compare_radius", fCompareRadius, false);
	reader.GetInt("search_radius", fSearchRadius, false);
	reader.GetInt("last_frame", fLastFrame, false);
	reader.GetBool("selected", fSelected, false);
	reader.GetBool("is_tracking", fTracking, false);
	reader.GetInt("last_tracked_frame", fLastTrackedFrame, false);
	reader.GetInt("start_frame", fStartFrame, false);
	reader.GetInt("last_update_frame", fLastUpdateFrame, false);
	(void)reader.ReadPoint("start_point", fStartPoint);
	(void)reader.ReadPoint("current_point", fCurrentPoint);
	(void)reader.ReadPoint("last_point", fReferencePoint);
	reader.ReadObject("point", false, [&]() { (void)fAnimPos.ReadJSON(reader, false, false); });
}

void TrackingPoint::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteIndent();
	stream.WriteQuotedString(fName.Buffer());
	WriteItem(stream, fCompareRadius);
	WriteItem(stream, fSearchRadius);
	WriteItem(stream, fLastFrame);
	WriteItem(stream, fSelected);
	WriteItem(stream, fCompareRadius);
	WriteItem(stream, fTracking);
	WriteItem(stream, fLastTrackedFrame);
	WriteItem(stream, fStartFrame);
	WriteItem(stream, fLastUpdateFrame);
	WriteItem(stream, fStartPoint);
	WriteItem(stream, fCurrentPoint);
	WriteItem(stream, fReferencePoint);
	stream.WriteNewline();
	fAnimPos.WriteLegacy(stream, true, false);
}

bool TrackingPoint::ReadLegacy(VD_IoStream& stream)
{
	VD_String name;
	if (!stream.ReadString(name))
		return false;
	SetName(name.Buffer());
	// The second compare radius is the one kept.
	return stream.ReadLong(fCompareRadius) && stream.ReadLong(fSearchRadius)
	    && stream.ReadLong(fLastFrame) && stream.ReadBool(fSelected)
	    && stream.ReadLong(fCompareRadius) && stream.ReadBool(fTracking)
	    && stream.ReadLong(fLastTrackedFrame) && stream.ReadLong(fStartFrame)
	    && stream.ReadLong(fLastUpdateFrame) && ReadItem(stream, fStartPoint)
	    && ReadItem(stream, fCurrentPoint) && ReadItem(stream, fReferencePoint)
	    && fAnimPos.ReadLegacy(stream, true, false);
}
