#include "lib_kovo/channels/animsplitchannel.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/channels/animchannelio_p.h"
#include "lib_kovo/channels/animval.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

float Component(const VD_Vector2& value, int32_t d)
{
	return d == 0 ? value.x : value.y;
}

float Component(const VD_Vector3& value, int32_t d)
{
	return d == 0 ? value.x : (d == 1 ? value.y : value.z);
}

void SetComponent(VD_Vector2& value, int32_t d, float component)
{
	(d == 0 ? value.x : value.y) = component;
}

void SetComponent(VD_Vector3& value, int32_t d, float component)
{
	(d == 0 ? value.x : (d == 1 ? value.y : value.z)) = component;
}

// The record a dimension channel keeps: the vector key's, with the handles of that dimension
// moved to dimension 0.
InterpSetting DimensionRecord(const InterpSetting& source, int32_t d)
{
	InterpSetting record = source;
	const int32_t k = std::min(d, 2);
	for (int32_t i = 0; i < 3; i++) {
		record.bezierOutAngle[i] = 0.0f;
		record.bezierInAngle[i] = 0.0f;
		record.bezierOutPercentage[i] = InterpSetting::kDefaultBezierPercentage;
		record.bezierInPercentage[i] = InterpSetting::kDefaultBezierPercentage;
	}
	record.SetBezierOutAngle(0, source.bezierOutAngle[k]);
	record.SetBezierInAngle(0, source.bezierInAngle[k]);
	record.SetBezierOutPercentage(0, source.bezierOutPercentage[k]);
	record.SetBezierInPercentage(0, source.bezierInPercentage[k]);
	return record;
}

} // namespace

template <typename T, int N> AnimSplitChannel<T, N>::AnimSplitChannel() = default;

template <typename T, int N> AnimSplitChannel<T, N>::~AnimSplitChannel() = default;

template <typename T, int N> bool AnimSplitChannel<T, N>::AreDimensionsSplit() const
{
	return static_cast<const AnimSplitChannel*>(this->Innermost())->fDims != nullptr;
}

template <typename T, int N>
AnimVal* AnimSplitChannel<T, N>::DimensionChannel(int32_t dimension) const
{
	const auto* inner = static_cast<const AnimSplitChannel*>(this->Innermost());
	if (inner->fDims == nullptr || dimension < 0 || dimension >= N)
		return nullptr;
	return (*inner->fDims)[dimension].get();
}

template <typename T, int N> void AnimSplitChannel<T, N>::SplitDimensions(bool split)
{
	auto* inner = static_cast<AnimSplitChannel*>(this->Innermost());
	if ((inner->fDims != nullptr) == split)
		return;
	if (!split) {
		inner->SyncSplitDimensionsBack();
		inner->fDims.reset();
		inner->_InvalidateCache();
		this->_InvalidateCache();
		return;
	}
	auto dims = std::make_unique<Dimensions>();
	for (int32_t d = 0; d < N; d++) {
		auto dim = std::make_unique<AnimVal>();
		const std::span<const int32_t> frames = inner->_When();
		dim->_EditWhen().assign(frames.begin(), frames.end());
		InterpList& records = dim->_EditInterp();
		records.clear();
		std::vector<float> values;
		for (size_t i = 0; i < frames.size(); i++) {
			records.push_back(DimensionRecord(inner->_Interp()[i], d));
			values.push_back(Component(inner->_Values()[i], d));
		}
		dim->_AssignValues(values);
		dim->_CompactKeys();
		dim->fMuted = inner->fMuted;
		dim->fLayerChannel = inner->fLayerChannel;
		dim->fCurFrame = inner->fCurFrame;
		dim->fValue = Component(inner->fValue, d);
		(*dims)[d] = std::move(dim);
	}
	inner->fDims = std::move(dims);
	inner->_InvalidateCache();
	this->_InvalidateCache();
}

template <typename T, int N> void AnimSplitChannel<T, N>::SyncSplitDimensionsBack()
{
	if (fDims == nullptr)
		return;
	std::vector<int32_t> frames;
	for (const std::unique_ptr<AnimVal>& dim : *fDims) {
		const std::span<const int32_t> own = dim->_When();
		frames.insert(frames.end(), own.begin(), own.end());
	}
	std::sort(frames.begin(), frames.end());
	frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
	std::vector<InterpSetting> records;
	std::vector<T> values;
	for (int32_t frame : frames) {
		InterpSetting record;
		record.interpMode = InterpSetting::EffectiveDefaultInterp();
		bool haveRecord = false;
		T value;
		for (int32_t d = 0; d < N; d++) {
			const AnimVal& dim = *(*fDims)[d];
			SetComponent(value, d, dim._OwnValueAt(frame));
			const int32_t index = dim._ExactKey(frame);
			if (index < 0)
				continue;
			const InterpSetting& own = dim._Interp()[index];
			if (!haveRecord) {
				record = own;
				haveRecord = true;
			}
			if (d < 3) {
				record.bezierOutAngle[d] = own.bezierOutAngle[0];
				record.bezierInAngle[d] = own.bezierInAngle[0];
				record.bezierOutPercentage[d] = own.bezierOutPercentage[0];
				record.bezierInPercentage[d] = own.bezierInPercentage[0];
			}
		}
		records.push_back(record);
		values.push_back(value);
	}
	this->_EditWhen().assign(frames.begin(), frames.end());
	this->_EditInterp().assign(records.begin(), records.end());
	this->_CompactKeys();
	this->_AssignValues(values);
	bool allMuted = true;
	bool allLayer = true;
	for (const std::unique_ptr<AnimVal>& dim : *fDims) {
		allMuted = allMuted && dim->fMuted;
		allLayer = allLayer && dim->fLayerChannel;
	}
	this->fMuted = allMuted;
	this->fLayerChannel = allLayer;
	this->_InvalidateCache();
}

template <typename T, int N>
bool AnimSplitChannel<T, N>::_SplitValueAt(double frame, T& value) const
{
	if (fDims == nullptr)
		return false;
	for (int32_t d = 0; d < N; d++)
		SetComponent(value, d, (*fDims)[d]->_OwnValueAt(frame));
	return true;
}

template <typename T, int N>
bool AnimSplitChannel<T, N>::_SplitSetValue(int32_t frame, const T& value)
{
	if (fDims == nullptr)
		return false;
	for (int32_t d = 0; d < N; d++)
		(*fDims)[d]->_SetOwnKey(frame, Component(value, d));
	SyncSplitDimensionsBack();
	return true;
}

template <typename T, int N>
bool AnimSplitChannel<T, N>::_ApplyToDimensions(const std::function<void(AnimChannel&)>& op)
{
	if (fDims == nullptr)
		return false;
	for (std::unique_ptr<AnimVal>& dim : *fDims)
		op(*dim);
	SyncSplitDimensionsBack();
	return true;
}

template <typename T, int N>
void AnimSplitChannel<T, N>::_WriteJsonExtra(VD_JSONWriter& writer) const
{
	if (fDims == nullptr)
		return;
	writer.Bool("split", true);
	writer.StartArray("dims");
	for (const std::unique_ptr<AnimVal>& dim : *fDims)
		dim->WriteJSON(writer, false, false);
	writer.EndArray();
}

template <typename T, int N> void AnimSplitChannel<T, N>::_ReadJsonExtra(VD_JSONReader& reader)
{
	bool split = false;
	reader.GetBool("split", split, false);
	auto dims = std::make_unique<Dimensions>();
	int32_t read = 0;
	if (split) {
		reader.ForEachInArray("dims", [&](int32_t index) {
			if (index >= N)
				return false;
			auto dim = std::make_unique<AnimVal>();
			bool good = false;
			reader.WithObject([&] {
				good = dim->ReadJSON(reader, false, false);
				return true;
			});
			if (!good)
				return false;
			(*dims)[index] = std::move(dim);
			read++;
			return true;
		});
	}
	if (!split || read != N) {
		fDims.reset();
		return;
	}
	fDims = std::move(dims);
	SyncSplitDimensionsBack();
}

template <typename T, int N>
void AnimSplitChannel<T, N>::_WriteLegacyExtra(VD_IoStream& stream) const
{
	if (fDims == nullptr)
		return;
	stream.WriteIndent();
	stream.WriteText("split");
	stream.WriteNewline();
	for (const std::unique_ptr<AnimVal>& dim : *fDims)
		dim->WriteLegacy(stream, false, false);
}

template <typename T, int N>
bool AnimSplitChannel<T, N>::_ReadLegacyExtra(VD_IoStream& stream, const VD_String& keyword)
{
	if (!keyword.Equals("split"))
		return AnimTypedChannel<T>::_ReadLegacyExtra(stream, keyword);
	auto dims = std::make_unique<Dimensions>();
	for (std::unique_ptr<AnimVal>& dim : *dims) {
		dim = std::make_unique<AnimVal>();
		if (!dim->ReadLegacy(stream, false, false))
			return false;
	}
	fDims = std::move(dims);
	SyncSplitDimensionsBack();
	return true;
}

template <typename T, int N> void AnimSplitChannel<T, N>::_CopyExtraFrom(const AnimChannel& other)
{
	const auto& source = static_cast<const AnimSplitChannel&>(other);
	if (source.fDims == nullptr) {
		fDims.reset();
		return;
	}
	auto dims = std::make_unique<Dimensions>();
	for (int32_t d = 0; d < N; d++) {
		(*dims)[d] = std::make_unique<AnimVal>();
		(*dims)[d]->Assign(*(*source.fDims)[d]);
	}
	fDims = std::move(dims);
}

template class AnimSplitChannel<VD_Vector2, 2>;
template class AnimSplitChannel<VD_Vector3, 3>;
