#include "lib_kovo/document/vd_documentreader.h"

#include <string>
#include <utility>

VD_DocumentReader::BadHeader::BadHeader(const char* text)
    : fText(text != nullptr ? text : "")
{
}

const char* VD_DocumentReader::BadHeader::what() const noexcept
{
	return fText.c_str();
}

const char* VD_DocumentReader::MajorVersionMismatch::what() const noexcept
{
	return "major version mismatch";
}

VD_DocumentReader::VersionMismatch::VersionMismatch(int32_t fileVersion, int32_t supportedVersion)
    : fFileVersion(fileVersion)
    , fSupportedVersion(supportedVersion)
    , fText("version " + std::to_string(fileVersion) + " is newer than "
          + std::to_string(supportedVersion))
{
}

const char* VD_DocumentReader::VersionMismatch::what() const noexcept
{
	return fText.c_str();
}

VD_DocumentReader::InvalidDocument::InvalidDocument(const char* text)
    : fText(text != nullptr ? text : "")
{
}

const char* VD_DocumentReader::InvalidDocument::what() const noexcept
{
	return fText.c_str();
}

VD_DocumentReader::~VD_DocumentReader() = default;

bool VD_DocumentReader::Parse(const char*, size_t, VD_Error**)
{
	return false;
}

bool VD_DocumentReader::GetString(const char*, const char*&, bool)
{
	return false;
}

bool VD_DocumentReader::GetDouble(const char*, double&, bool)
{
	return false;
}

bool VD_DocumentReader::GetFloat(const char*, float&, bool)
{
	return false;
}

bool VD_DocumentReader::GetUInt(const char*, uint32_t&, bool)
{
	return false;
}

bool VD_DocumentReader::GetInt(const char*, int32_t&, bool)
{
	return false;
}

bool VD_DocumentReader::GetUInt8(const char*, uint8_t&, bool)
{
	return false;
}

bool VD_DocumentReader::GetBool(const char*, bool&, bool)
{
	return false;
}

bool VD_DocumentReader::CurrentString(const char*&)
{
	return false;
}

bool VD_DocumentReader::CurrentDouble(double&)
{
	return false;
}

bool VD_DocumentReader::CurrentUInt(uint32_t&)
{
	return false;
}

bool VD_DocumentReader::CurrentInt8(int8_t&)
{
	return false;
}

bool VD_DocumentReader::ReadObject(const char*, bool, ObjectCallback)
{
	return false;
}

bool VD_DocumentReader::ReadCurrentObject(ObjectCallback)
{
	return false;
}

uint32_t VD_DocumentReader::ArraySize(const char*)
{
	return 0;
}

bool VD_DocumentReader::ReadArray(const char*, bool, ElementCallback)
{
	return false;
}
