#include "vd_guibase/dragdrop/windropsource.h"

#include <new>

vdp::HRESULT WinDropSource::CreateDropSource(vdp::IDropSource** source)
{
	if (source == nullptr)
		return vdp::E_INVALIDARG;
	auto* created = new (std::nothrow) WinDropSource;
	*source = created;
	return created != nullptr ? vdp::S_OK : vdp::E_OUTOFMEMORY;
}

vdp::HRESULT WinDropSource::QueryContinueDrag(bool escapePressed, uint32_t keyState)
{
	if (escapePressed)
		return vdp::DRAGDROP_S_CANCEL;
	if ((keyState & vdp::MK_LBUTTON) != 0)
		return vdp::S_OK;
	return vdp::DRAGDROP_S_DROP;
}

vdp::HRESULT WinDropSource::GiveFeedback(uint32_t)
{
	return vdp::DRAGDROP_S_USEDEFAULTCURSORS;
}
