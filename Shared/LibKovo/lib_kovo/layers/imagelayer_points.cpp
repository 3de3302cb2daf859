// The masking and tracking point records of an image layer as the document formats carry
// them. The document readers and writers reach the point lists only through these functions.
#include "lib_kovo/layers/imagelayer.h"

#include <memory>

#include "lib_kovo/layers/trackingpoint.h"
#include "vd_base/drawing/vd_baseimage.h"

int32_t ImageLayer::_CountMaskingRecords() const
{
	return CountMaskingPoints();
}

void ImageLayer::_MaskingRecord(
    int32_t index, VD_Vector2& seed, int32_t& tolerance, bool& reverse) const
{
	const MaskingPoint& record = fMaskingPoints.at(size_t(index));
	seed = record.seed;
	tolerance = record.tolerance;
	reverse = record.reverse;
}

void ImageLayer::_AddMaskingRecord(const VD_Vector2& seed, int32_t tolerance, bool reverse)
{
	// Read points only join the list: the next load fills from them in order.
	fMaskingPoints.push_back(MaskingPoint {seed, tolerance, reverse});
}

int32_t ImageLayer::_CountTrackingRecords() const
{
	return CountTrackingPoints();
}

void ImageLayer::_WriteTrackingRecordJSON(int32_t index, KovoDocWriter& writer) const
{
	fTrackingPoints.at(size_t(index))->WriteJSON(writer);
}

void ImageLayer::_ReadTrackingRecordJSON(KovoDocReader& reader)
{
	auto point = std::make_unique<TrackingPoint>(fCurFrame);
	point->ReadJSON(reader);
	AdoptTrackingPoint(std::move(point));
}

void ImageLayer::_WriteTrackingRecordLegacy(int32_t index, VD_IoStream& stream) const
{
	fTrackingPoints.at(size_t(index))->WriteLegacy(stream);
}

bool ImageLayer::_ReadTrackingRecordLegacy(VD_IoStream& stream)
{
	auto point = std::make_unique<TrackingPoint>(fCurFrame);
	if (!point->ReadLegacy(stream))
		return false;
	AdoptTrackingPoint(std::move(point));
	return true;
}

AnimChannel* ImageLayer::_TrackingRecordChannel(int32_t index)
{
	if (index < 0 || index >= CountTrackingPoints())
		return nullptr;
	return &fTrackingPoints[size_t(index)]->fAnimPos;
}

bool ImageLayer::_TrackingRecordSelected(int32_t index) const
{
	if (index < 0 || index >= CountTrackingPoints())
		return false;
	return fTrackingPoints[size_t(index)]->fSelected;
}

void ImageLayer::_ClearPointRecords()
{
	fTrackingPoints.clear();
	fPreviousFrame.reset();
	fMaskingPoints.clear();
	fCurrentMaskingPoint = -1;
	fMaskingSource.reset();
}
