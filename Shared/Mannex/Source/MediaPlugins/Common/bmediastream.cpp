#include "MediaPlugins/Common/bmediastream.h"

BMediaStream::~BMediaStream() = default;

int32_t BMediaStream::Activate()
{
	return 0;
}

int32_t BMediaStream::Deactivate()
{
	return 0;
}

void BMediaStream::Start(double)
{
}

int32_t BMediaStream::State() const
{
	return fState;
}

int32_t BMediaStream::Flags() const
{
	return fFlags;
}
