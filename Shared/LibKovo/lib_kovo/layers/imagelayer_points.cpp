// The masking and tracking point records of an image layer as the document formats carry
// them. The document readers and writers reach the point lists only through these functions.
#include "lib_kovo/layers/imagelayer.h"

#include <memory>
#include <vector>

#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_point.h"

struct ImageLayer::PointRecords {
	struct Masking {
		VD_Vector2 seed;
		int32_t tolerance;
		bool reverse;
	};

	// A tracking point's settings and state as they are stored.
	struct Tracking {
		// How far past its start a new point may track.
		static constexpr int32_t kTrackingSpan = 1000000;

		explicit Tracking(int32_t frame)
		    : startFrame(frame)
		    , lastFrame(frame + kTrackingSpan)
		{
		}

		// One line of settings, then the position channel.
		void WriteLegacy(VD_IoStream& stream) const
		{
			stream.WriteIndent();
			stream.WriteQuotedString(name.Buffer());
			for (const int32_t value : {compareRadius, searchRadius, lastFrame}) {
				stream.WriteSpace();
				stream.WriteInt(value);
			}
			stream.WriteSpace();
			stream.WriteBool(selected);
			stream.WriteSpace();
			stream.WriteInt(compareRadius);
			stream.WriteSpace();
			stream.WriteBool(tracking);
			for (const int32_t value : {lastTrackedFrame, startFrame, lastUpdateFrame}) {
				stream.WriteSpace();
				stream.WriteInt(value);
			}
			for (const VD_Point* at : {&startPoint, &currentPoint, &referencePoint}) {
				stream.WriteSpace();
				stream.WritePoint(*at);
			}
			stream.WriteNewline();
			position.WriteLegacy(stream, true, false);
		}

		// The same items in the same order; the second compare radius is the one kept.
		bool ReadLegacy(VD_IoStream& stream)
		{
			return stream.ReadString(name) && stream.ReadLong(compareRadius)
			    && stream.ReadLong(searchRadius) && stream.ReadLong(lastFrame)
			    && stream.ReadBool(selected) && stream.ReadLong(compareRadius)
			    && stream.ReadBool(tracking) && stream.ReadLong(lastTrackedFrame)
			    && stream.ReadLong(startFrame) && stream.ReadLong(lastUpdateFrame)
			    && stream.ReadPoint(startPoint) && stream.ReadPoint(currentPoint)
			    && stream.ReadPoint(referencePoint) && position.ReadLegacy(stream, true, false);
		}

		VD_String name;
		AnimVec2 position;
		int32_t compareRadius = 8;
		int32_t searchRadius = 16;
		int32_t startFrame;
		int32_t lastFrame;
		bool selected = false;
		bool tracking = false;
		int32_t lastTrackedFrame = -1000000;
		int32_t lastUpdateFrame = 0;
		VD_Point startPoint;
		VD_Point currentPoint;
		VD_Point referencePoint;
	};

	std::vector<Masking> masking;
	std::vector<std::unique_ptr<Tracking>> tracking;
};

void ImageLayer::PointRecordsDeleter::operator()(PointRecords* records) const
{
	delete records;
}

int32_t ImageLayer::_CountMaskingRecords() const
{
	return fPointRecords != nullptr ? static_cast<int32_t>(fPointRecords->masking.size()) : 0;
}

void ImageLayer::_MaskingRecord(
    int32_t index, VD_Vector2& seed, int32_t& tolerance, bool& reverse) const
{
	const PointRecords::Masking& record = fPointRecords->masking.at(size_t(index));
	seed = record.seed;
	tolerance = record.tolerance;
	reverse = record.reverse;
}

void ImageLayer::_AddMaskingRecord(const VD_Vector2& seed, int32_t tolerance, bool reverse)
{
	if (fPointRecords == nullptr)
		fPointRecords.reset(new PointRecords);
	fPointRecords->masking.push_back({seed, tolerance, reverse});
}

int32_t ImageLayer::_CountTrackingRecords() const
{
	return fPointRecords != nullptr ? static_cast<int32_t>(fPointRecords->tracking.size()) : 0;
}

void ImageLayer::_WriteTrackingRecordJSON(int32_t index, KovoDocWriter& writer) const
{
	const PointRecords::Tracking& point = *fPointRecords->tracking.at(size_t(index));
	writer.WriteString("type", "TrackingPoint");
	writer.WriteString("name", point.name.Buffer());
	writer.WriteInt("compare_radius", point.compareRadius);
	writer.WriteInt("search_radius", point.searchRadius);
	writer.WriteInt("last_frame", point.lastFrame);
	writer.WriteBool("selected", point.selected);
	writer.WriteBool("is_tracking", point.tracking);
	writer.WriteInt("last_tracked_frame", point.lastTrackedFrame);
	writer.WriteInt("start_frame", point.startFrame);
	writer.WriteInt("last_update_frame", point.lastUpdateFrame);
	writer.WritePoint("start_point", point.startPoint);
	writer.WritePoint("current_point", point.currentPoint);
	writer.WritePoint("last_point", point.referencePoint);
	writer.Key("point");
	point.position.WriteJSON(writer, true, false);
}

void ImageLayer::_ReadTrackingRecordJSON(KovoDocReader& reader)
{
	auto point = std::make_unique<PointRecords::Tracking>(fCurFrame);
	(void)reader.GetString("name", point->name);
	(void)reader.GetInt("compare_radius", point->compareRadius, false);
	(void)reader.GetInt("search_radius", point->searchRadius, false);
	(void)reader.GetInt("last_frame", point->lastFrame, false);
	(void)reader.GetBool("selected", point->selected, false);
	(void)reader.GetBool("is_tracking", point->tracking, false);
	(void)reader.GetInt("last_tracked_frame", point->lastTrackedFrame, false);
	(void)reader.GetInt("start_frame", point->startFrame, false);
	(void)reader.GetInt("last_update_frame", point->lastUpdateFrame, false);
	(void)reader.ReadPoint("start_point", point->startPoint);
	(void)reader.ReadPoint("current_point", point->currentPoint);
	(void)reader.ReadPoint("last_point", point->referencePoint);
	AnimVec2& position = point->position;
	(void)reader.ReadObject(
	    "point", false, [&]() { (void)position.ReadJSON(reader, false, false); });
	if (fPointRecords == nullptr)
		fPointRecords.reset(new PointRecords);
	fPointRecords->tracking.push_back(std::move(point));
}

void ImageLayer::_WriteTrackingRecordLegacy(int32_t index, VD_IoStream& stream) const
{
	fPointRecords->tracking.at(size_t(index))->WriteLegacy(stream);
}

bool ImageLayer::_ReadTrackingRecordLegacy(VD_IoStream& stream)
{
	auto point = std::make_unique<PointRecords::Tracking>(fCurFrame);
	if (!point->ReadLegacy(stream))
		return false;
	if (fPointRecords == nullptr)
		fPointRecords.reset(new PointRecords);
	fPointRecords->tracking.push_back(std::move(point));
	return true;
}

AnimChannel* ImageLayer::_TrackingRecordChannel(int32_t index)
{
	if (index < 0 || index >= _CountTrackingRecords())
		return nullptr;
	return &fPointRecords->tracking[size_t(index)]->position;
}

bool ImageLayer::_TrackingRecordSelected(int32_t index) const
{
	if (index < 0 || index >= _CountTrackingRecords())
		return false;
	return fPointRecords->tracking[size_t(index)]->selected;
}

void ImageLayer::_ClearPointRecords()
{
	fPointRecords.reset();
}
