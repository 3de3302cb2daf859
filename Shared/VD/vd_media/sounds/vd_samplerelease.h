#pragma once

#include <cstdint>
#include <memory>

#include "vd_platform/memory/vdp_sharedblock.h"

// Frees a decoded sample array: one made with new[], or a mapping a decode handed back (its size
// in bytes set), which is unmapped. An array made with new[] converts from the standard owner.
template <typename Sample>
struct VD_SampleRelease {
	VD_SampleRelease() = default;
	// Not explicit: arrays made with new[] take it as they are.
	VD_SampleRelease(std::default_delete<Sample[]> /*unused*/) {}
	explicit VD_SampleRelease(uint64_t mappedBytes)
	    : fMappedBytes(mappedBytes)
	{
	}

	void operator()(Sample* samples) const
	{
		if (fMappedBytes > 0)
			vdp::SharedBlock::ReleaseMapping(samples, fMappedBytes);
		else
			delete[] samples;
	}

	// 0 for an array made with new[].
	uint64_t fMappedBytes = 0;
};

// An owned array of interleaved samples.
template <typename Sample>
using VD_Samples = std::unique_ptr<Sample[], VD_SampleRelease<Sample>>;
